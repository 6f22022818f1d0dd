/*
 * Builds the terrain-mesh conversion dialog in code and keeps its two mesh choices apart. The even
 * grid is limited by the polygon budget and described by the information panels; the adaptive mesh
 * is limited by a maximum error. Settings and SetSettings move the exaggeration, budget, base flag
 * and base height between the controls and a TTerrainSettings. SetGrid, the budget spin box and
 * the base check box recompute the panel texts through MeshInformation. SetErrorUnits supplies a
 * default error only until the user edits it, and SetAdaptiveResult reports the last adaptive mesh
 * in the working units.
 */
#include "app/KVMeshOps.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace kv {

TTrnMeshDlg::TTrnMeshDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TrnMeshDlg"));
    setWindowTitle(QStringLiteral("Terrain Mesh Conversion Settings"));

    auto* mesh = new QGroupBox(QStringLiteral("Mesh"), this);
    auto* meshLayout = new QFormLayout(mesh);
    EvenRadio_ = new QRadioButton(QStringLiteral("Even grid"), mesh);
    EvenRadio_->setObjectName(QStringLiteral("EvenGridRadio"));
    AdaptiveRadio_ = new QRadioButton(QStringLiteral("Adaptive"), mesh);
    AdaptiveRadio_->setObjectName(QStringLiteral("AdaptiveRadio"));
    auto* choice = new QButtonGroup(this);
    choice->addButton(EvenRadio_);
    choice->addButton(AdaptiveRadio_);
    // The even grid is the default choice. This check happens before `toggled` is connected, so
    // the RefreshChoice call at the end of the constructor applies the enabling for it.
    EvenRadio_->setChecked(true);
    meshLayout->addRow(EvenRadio_);
    meshLayout->addRow(AdaptiveRadio_);
    MaxErrorSpin_ = new QDoubleSpinBox(mesh);
    MaxErrorSpin_->setObjectName(QStringLiteral("MaxErrorSpin"));
    // The lower bound keeps the maximum error above zero.
    MaxErrorSpin_->setRange(0.01, 100000.0);
    MaxErrorSpin_->setDecimals(2);
    MaxErrorSpin_->setSingleStep(0.5);
    // This default is set before valueChanged is connected, so it does not count as the user's
    // choice, and a later SetErrorUnits may still replace it.
    MaxErrorSpin_->setValue(0.5);
    meshLayout->addRow(QStringLiteral("Maximum Error"), MaxErrorSpin_);
    AdaptiveResult_ = new QLabel(mesh);
    AdaptiveResult_->setObjectName(QStringLiteral("AdaptiveResultDis"));
    AdaptiveResult_->setFrameShape(QFrame::StyledPanel);
    meshLayout->addRow(QStringLiteral("Last Adaptive Mesh"), AdaptiveResult_);

    auto* settings = new QFormLayout;
    MagSpin_ = new QDoubleSpinBox(this);
    MagSpin_->setObjectName(QStringLiteral("MagSpin"));
    MagSpin_->setRange(TerrainExaggerationMin, TerrainExaggerationMax);
    MagSpin_->setSingleStep(0.5);
    MagSpin_->setDecimals(2);
    settings->addRow(QStringLiteral("Vertical Exageration"), MagSpin_);
    SqrLimitSpin_ = new QSpinBox(this);
    SqrLimitSpin_->setObjectName(QStringLiteral("SqrLimitSpin"));
    SqrLimitSpin_->setRange(TerrainBudgetMinK, TerrainBudgetMaxK);
    SqrLimitSpin_->setSuffix(QStringLiteral(" K."));
    settings->addRow(QStringLiteral("Maximum Polygons"), SqrLimitSpin_);
    DrawBaseChk_ = new QCheckBox(QStringLiteral("Draw Base"), this);
    DrawBaseChk_->setObjectName(QStringLiteral("DrawBaseChk"));
    settings->addRow(DrawBaseChk_);
    HeightSpin_ = new QSpinBox(this);
    HeightSpin_->setObjectName(QStringLiteral("HeightSpin"));
    HeightSpin_->setRange(0, 100);
    HeightSpin_->setSuffix(QStringLiteral(" %"));
    settings->addRow(QStringLiteral("Base Height (%)"), HeightSpin_);

    auto* panels = new QGroupBox(QStringLiteral("Mesh Information"), this);
    // Kept so that RefreshChoice can enable or disable the whole group at once.
    Panels_ = panels;
    auto* info = new QFormLayout(panels);
    // Each panel label is found again by its object name in RefreshInformation, so the names given
    // here must match the names used there.
    const auto panel = [&](const char* name, const char* label) {
        auto* value = new QLabel(panels);
        value->setObjectName(QLatin1String(name));
        value->setFrameShape(QFrame::StyledPanel);
        info->addRow(QLatin1String(label), value);
    };
    panel("ArraySizeDis", "Size");
    panel("FacesDis", "Faces");
    panel("VertexDis", "Vertices");
    panel("NormalsDis", "Normals");
    panel("MeshSizeDis", "Memory Required");
    panel("MemSizeDis", "Available Memory");
    panel("ResolutionDis", "Resolution");
    // MessDis_ shows MeshInformation's message in red. It is updated by name, like the panels.
    MessDis_ = new QLabel(this);
    MessDis_->setObjectName(QStringLiteral("MessDis"));
    MessDis_->setStyleSheet(QStringLiteral("color: red"));
    MessDis_->setWordWrap(true);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(QStringLiteral("Process File"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("OKBtn"));
    ok->setDefault(true);
    QPushButton* cancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("CancelBtn"));
    QPushButton* help = buttons->addButton(QDialogButtonBox::Help);
    help->setObjectName(QStringLiteral("HelpBtn"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(help, &QPushButton::clicked, this, &TTrnMeshDlg::HelpClicked);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(mesh);
    layout->addLayout(settings);
    layout->addWidget(panels);
    layout->addWidget(MessDis_);
    layout->addWidget(buttons);

    // Fills the controls from a default TTerrainSettings and computes the panels once. The
    // connections below are made afterwards, so this fill triggers none of them.
    SetSettings({});
    // The budget and the base change what is built; the exaggeration and the height do not.
    connect(SqrLimitSpin_, &QSpinBox::valueChanged, this, [this] { RefreshInformation(); });
    // `clicked` fires only on user clicks, not on setChecked. SetSettings therefore calls
    // RefreshInformation itself rather than relying on this connection.
    connect(DrawBaseChk_, &QCheckBox::clicked, this, [this] { RefreshInformation(); });
    connect(AdaptiveRadio_, &QRadioButton::toggled, this, [this] { RefreshChoice(); });
    // SettingMaxError_ tells SetErrorUnits' own setValue apart from a user edit. Only a user edit
    // sets MaxErrorChosen_, after which SetErrorUnits stops replacing the value.
    connect(MaxErrorSpin_, &QDoubleSpinBox::valueChanged, this, [this] {
        if (!SettingMaxError_)
            MaxErrorChosen_ = true;
    });
    // Applies the enabling for the even-grid choice made before `toggled` was connected.
    RefreshChoice();
}

bool TTrnMeshDlg::Adaptive() const
{
    return AdaptiveRadio_->isChecked();
}

// The two radios share a QButtonGroup, which is exclusive by default, so checking one unchecks the
// other. The resulting `toggled` signal runs RefreshChoice.
void TTrnMeshDlg::SetAdaptive(bool adaptive)
{
    (adaptive ? AdaptiveRadio_ : EvenRadio_)->setChecked(true);
}

double TTrnMeshDlg::MaxError() const
{
    return MaxErrorSpin_->value();
}

// The suffix always follows the units. For example, with MaxErrorChosen_ false and defaultError
// 1.5, the box shows 1.5 and stays unchosen; once the user has typed 2.0, later calls change only
// the suffix.
void TTrnMeshDlg::SetErrorUnits(const TUnits& units, double defaultError)
{
    MaxErrorSpin_->setSuffix(QStringLiteral(" ") + QLatin1String(units.UnitSuffix()));
    if (!MaxErrorChosen_) {
        SettingMaxError_ = true;
        MaxErrorSpin_->setValue(defaultError);
        SettingMaxError_ = false;
    }
}

void TTrnMeshDlg::SetAdaptiveResult(const TAdaptiveTerrainResult& result, const TUnits& units)
{
    const QLocale locale;
    const QString suffix = QLatin1String(units.UnitSuffix());
    // QString::arg fills the lowest-numbered marker first, so the fourth arg fills both %4 markers
    // with the suffix. The errors are multiplied by UnitFactor to show them in the working units,
    // with three decimals. The triangle count is grouped by the locale, for example 12345 becomes
    // "12,345" in an English locale.
    AdaptiveResult_->setText(QStringLiteral("%1 triangles, max error %2 %4, RMS %3 %4")
                                 .arg(locale.toString(qlonglong(result.Triangles)))
                                 .arg(result.Error.MaxError * units.UnitFactor(), 0, 'f', 3)
                                 .arg(result.Error.RMSError * units.UnitFactor(), 0, 'f', 3)
                                 .arg(suffix));
}

void TTrnMeshDlg::RefreshChoice()
{
    const bool adaptive = Adaptive();
    MaxErrorSpin_->setEnabled(adaptive);
    // The polygon budget limits only the even grid, so it is disabled while adaptive is chosen,
    // and the maximum error is disabled while the even grid is chosen.
    SqrLimitSpin_->setEnabled(!adaptive);
    // The panels describe the even grid's mesh.
    Panels_->setEnabled(!adaptive);
}

// Stores the grid size and available memory, then recomputes the panels, since MeshInformation
// depends on all three values.
void TTrnMeshDlg::SetGrid(int32_t cols, int32_t rows, double availableBytes)
{
    Cols_ = cols;
    Rows_ = rows;
    AvailableBytes_ = availableBytes;
    RefreshInformation();
}

TTerrainSettings TTrnMeshDlg::Settings() const
{
    TTerrainSettings settings;
    settings.Exaggeration = MagSpin_->value();
    // BudgetK is in thousands of polygons, as the " K." suffix shows.
    settings.BudgetK = SqrLimitSpin_->value();
    settings.DrawBase = DrawBaseChk_->isChecked();
    settings.BaseHeightPercent = HeightSpin_->value();
    return settings;
}

void TTrnMeshDlg::SetSettings(const TTerrainSettings& settings)
{
    MagSpin_->setValue(settings.Exaggeration);
    SqrLimitSpin_->setValue(settings.BudgetK);
    DrawBaseChk_->setChecked(settings.DrawBase);
    HeightSpin_->setValue(int(settings.BaseHeightPercent));
    RefreshInformation();
}

void TTrnMeshDlg::RefreshInformation()
{
    // Recomputed from the stored grid, the current budget and the available memory, and kept in
    // Information_.
    Information_ = MeshInformation(Cols_, Rows_, SqrLimitSpin_->value(), AvailableBytes_);
    const auto set = [this](const char* name, const std::string& text) {
        // A name with no matching label is skipped rather than dereferenced.
        if (auto* label = findChild<QLabel*>(QLatin1String(name)))
            label->setText(QString::fromStdString(text));
    };
    set("ArraySizeDis", Information_.ArraySizeText);
    set("FacesDis", Information_.FacesText);
    set("VertexDis", Information_.VertexText);
    set("NormalsDis", Information_.NormalsText);
    set("MeshSizeDis", Information_.MeshSizeText);
    set("MemSizeDis", Information_.MemSizeText);
    set("ResolutionDis", Information_.ResolutionText);
    set("MessDis", Information_.Message);
}

} // namespace kv
