/*
 * Builds the plotting options dialog. It has check boxes for colour, shading and contours, whose
 * clicks ClickPlotMode resolves together; a contour interval with an Auto switch; eight
 * light-direction buttons that report through OnLight_ at once; and a contrast spin box with
 * sample pictures made up front. LoadOptions fills the controls from a TPlotOptions, converting
 * metres to the working units, and StoreOptions writes the modes, contrast and interval back. So a
 * caller loads, runs the dialog, then stores.
 */
#include "app/KVPlotOptsDlg.h"

#include "mapview/DEMImage.h"
#include "platform/Units.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <cmath>

namespace kv {

namespace {

struct TLightButton {
    const char* Name;
    uint8_t Direction;
    int Row;
    int Column;
};

// Grid positions form a 3×3 compass. The centre cell (1,1) is left for DirectDis_.
constexpr std::array LightButtons{
    TLightButton{"NorthBtn", ldN, 0, 1},  TLightButton{"SouthBtn", ldS, 2, 1},  TLightButton{"EastBtn", ldE, 1, 2},
    TLightButton{"WestBtn", ldW, 1, 0},   TLightButton{"NEastBtn", ldNE, 0, 2}, TLightButton{"NWestBtn", ldNW, 0, 0},
    TLightButton{"SEastBtn", ldSE, 2, 2}, TLightButton{"SWestBtn", ldSW, 2, 0},
};

} // namespace

// Draws a 50×50 Gaussian hill peaking at 60 at (25,25) and shades each pixel lit from the
// north-west with the given contrast. At a distance of 10, r² is 100, so the height is
// 60·e^(−0.625) ≈ 32. Neighbours outside the image come from the formula, so the edges need no
// special case.
QImage TPlotOptsDlg::ContrastSample(int32_t contrast)
{
    constexpr int size = 50;
    const auto height = [](int x, int y) {
        const double r2 = (x - 25.0) * (x - 25.0) + (y - 25.0) * (y - 25.0);
        return static_cast<int64_t>(std::lround(60.0 * std::exp(-r2 / 160.0)));
    };
    QImage image(size, size, QImage::Format_RGB32);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const int64_t difference = ShadeDifference(ldNW, height(x, y), height(x, y + 1), height(x - 1, y),
                                                       height(x - 1, y - 1), height(x - 1, y + 1));
            const int grey = ShadeGrey(contrast, difference);
            image.setPixel(x, y, qRgb(grey, grey, grey));
        }
    return image;
}

TPlotOptsDlg::TPlotOptsDlg(QWidget* parent, std::function<void(uint8_t direction)> onLight)
    : QDialog(parent), OnLight_(std::move(onLight))
{
    setObjectName(QStringLiteral("PlotOptsDlg"));
    setWindowTitle(QStringLiteral("Plotting Options"));

    auto* modes = new QGroupBox(QStringLiteral("Plot"), this);
    modes->setObjectName(QStringLiteral("PlotGroup"));
    auto* modesLayout = new QVBoxLayout(modes);
    const auto check = [&](const char* name, const char* caption, TPlotModeBox box) {
        auto* chk = new QCheckBox(QLatin1String(caption), modes);
        chk->setObjectName(QLatin1String(name));
        connect(chk, &QCheckBox::clicked, this, [this, box] { ModeClicked(box); });
        modesLayout->addWidget(chk);
        return chk;
    };
    ColoredChk_ = check("ColoredChk", "Color By Elevation", mbColored);
    ShadedChk_ = check("ShadedChk", "Shaded Relief", mbShaded);
    ContourChk_ = check("ContourChk", "Contour Elevations", mbContoured);
    // The interval: "Auto" (the default) lets every drawing choose it from the elevation range
    // and shows the last one; unchecked, the value entered is drawn.
    auto* intervalRow = new QHBoxLayout;
    intervalRow->addWidget(new QLabel(QStringLiteral("Contour Interval"), modes));
    IntervalSpin_ = new QDoubleSpinBox(modes);
    IntervalSpin_->setObjectName(QStringLiteral("IntervalSpin"));
    IntervalSpin_->setRange(0.01, 1000000.0);
    IntervalSpin_->setDecimals(2);
    IntervalSpin_->setSingleStep(10.0);
    intervalRow->addWidget(IntervalSpin_);
    AutoIntervalChk_ = new QCheckBox(QStringLiteral("Auto"), modes);
    AutoIntervalChk_->setObjectName(QStringLiteral("AutoIntervalChk"));
    AutoIntervalChk_->setToolTip(QStringLiteral("Each drawing chooses the interval from the elevation range."));
    intervalRow->addWidget(AutoIntervalChk_);
    modesLayout->addLayout(intervalRow);
    // Turning Auto on shows the last automatic interval and locks the field. Turning it off leaves
    // that value as the starting point.
    connect(AutoIntervalChk_, &QCheckBox::toggled, this, [this](bool automatic) {
        IntervalSpin_->setEnabled(!automatic);
        if (automatic)
            IntervalSpin_->setValue(AutoInterval_);
    });

    auto* light = new QGroupBox(QStringLiteral("Light Direction"), this);
    light->setObjectName(QStringLiteral("LightGroup"));
    auto* lightLayout = new QGridLayout(light);
    for (const TLightButton& item : LightButtons) {
        auto* button = new QPushButton(QLatin1String(LightDirectionName(item.Direction)), light);
        button->setObjectName(QLatin1String(item.Name));
        button->setFixedWidth(36);
        const uint8_t direction = item.Direction;
        connect(button, &QPushButton::clicked, this, [this, direction] { SetLight(direction); });
        lightLayout->addWidget(button, item.Row, item.Column);
    }
    DirectDis_ = new QLabel(light);
    DirectDis_->setObjectName(QStringLiteral("DirectDis"));
    DirectDis_->setAlignment(Qt::AlignCenter);
    lightLayout->addWidget(DirectDis_, 1, 1);

    auto* contrast = new QGroupBox(QStringLiteral("Contrast"), this);
    contrast->setObjectName(QStringLiteral("ContrastGroup"));
    auto* contrastLayout = new QGridLayout(contrast);
    ContrastSpin_ = new QSpinBox(contrast);
    ContrastSpin_->setObjectName(QStringLiteral("ContrastSpin"));
    // The range 0 to 6 matches the seven sample labels ConImg_[0..6].
    ContrastSpin_->setRange(0, 6);
    ConDisplay_ = new QLabel(contrast);
    ConDisplay_->setObjectName(QStringLiteral("ConDisplay"));
    ConDisplay_->setMinimumWidth(90);
    ConImage_ = new QLabel(contrast);
    ConImage_->setObjectName(QStringLiteral("ConImage"));
    ConImage_->setFixedSize(50, 50);
    // The samples are built once into hidden labels; ShowContrast copies their pixmaps into
    // ConImage_.
    for (int i = 0; i < 7; ++i) {
        ConImg_[i] = new QLabel(contrast);
        ConImg_[i]->setObjectName(QStringLiteral("ConImg%1").arg(i + 1));
        ConImg_[i]->setPixmap(QPixmap::fromImage(ContrastSample(i)));
        ConImg_[i]->hide();
    }
    contrastLayout->addWidget(ContrastSpin_, 0, 0);
    contrastLayout->addWidget(ConDisplay_, 1, 0);
    contrastLayout->addWidget(ConImage_, 0, 1, 2, 1);
    connect(ContrastSpin_, &QSpinBox::valueChanged, this, &TPlotOptsDlg::ShowContrast);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("OKBtn"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("CancelBtn"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* top = new QHBoxLayout;
    top->addWidget(modes);
    top->addWidget(light);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(contrast);
    layout->addWidget(buttons);
    // Fills the controls from default options so the dialog is consistent before any caller loads
    // its own.
    LoadOptions(TPlotOptions{});
}

void TPlotOptsDlg::LoadOptions(const TPlotOptions& options, const TUnits& units, double metresPerCell)
{
    Units_ = units;
    const double f = units.UnitFactor();
    // The interval is ImageContourInterval × metresPerCell × unit factor, rounded to the spin
    // box's two decimals. For example, 2.5 × 30 × 1 gives 75.00.
    AutoInterval_ = std::round(options.ImageContourInterval * metresPerCell * f * 100.0) / 100.0;
    // Zero, a negative value or NaN all mean automatic, since !(x > 0) is true for each of them.
    const bool automatic = !(options.ContourIntervalMetres > 0.0);
    IntervalSpin_->setSuffix(QLatin1Char(' ') + QLatin1String(units.UnitSuffix()));
    AutoIntervalChk_->setChecked(automatic);
    IntervalSpin_->setEnabled(!automatic);
    IntervalSpin_->setValue(automatic ? AutoInterval_ : std::round(options.ContourIntervalMetres * f * 100.0) / 100.0);
    ColoredChk_->setChecked(options.Colored);
    ShadedChk_->setChecked(options.Shaded);
    ContourChk_->setChecked(options.Contoured);
    LightDirection_ = options.LightDirection;
    DirectDis_->setText(QLatin1String(LightDirectionName(LightDirection_)));
    // A contrast the spin box cannot show (a damaged settings file) shows as its stand-in.
    const int contrast = EffectiveContrast(options.Contrast);
    ContrastSpin_->setValue(contrast);
    ShowContrast(contrast);
}

void TPlotOptsDlg::StoreOptions(TPlotOptions& options) const
{
    const TPlotModes modes = Modes();
    options.Colored = modes.Colored;
    options.Shaded = modes.Shaded;
    options.Contoured = modes.Contoured;
    options.Contrast = ContrastSpin_->value();
    // Auto is stored as 0, which the next LoadOptions reads as automatic. An entered value is
    // divided back to metres; for example, 100 ft / 3.28084 ≈ 30.48 m.
    options.ContourIntervalMetres = AutoIntervalChk_->isChecked() ? 0.0 : IntervalSpin_->value() / Units_.UnitFactor();
}

TPlotModes TPlotOptsDlg::Modes() const
{
    return {ColoredChk_->isChecked(), ShadedChk_->isChecked(), ContourChk_->isChecked()};
}

void TPlotOptsDlg::ModeClicked(TPlotModeBox box)
{
    // ClickPlotMode decides all three boxes from their current states and which box was clicked.
    // setChecked does not emit clicked, so this does not loop.
    const TPlotModes modes = ClickPlotMode(Modes(), box);
    ColoredChk_->setChecked(modes.Colored);
    ShadedChk_->setChecked(modes.Shaded);
    ContourChk_->setChecked(modes.Contoured);
}

void TPlotOptsDlg::SetLight(uint8_t direction)
{
    LightDirection_ = direction;
    DirectDis_->setText(QLatin1String(LightDirectionName(direction)));
    // The callback lets the caller redraw with the new light at once, before the dialog closes.
    if (OnLight_)
        OnLight_(direction);
}

void TPlotOptsDlg::ShowContrast(int contrast)
{
    ConDisplay_->setText(QLatin1String(ContrastName(contrast)));
    // The sample is picked through EffectiveContrast, the same mapping LoadOptions applies to
    // stored values.
    ConImage_->setPixmap(ConImg_[EffectiveContrast(contrast)]->pixmap());
}

} // namespace kv
