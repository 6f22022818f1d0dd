/*
 * Shows, in a modal dialog, a graph of a step-ratio profile of the topo grid along the chosen
 * direction, and smooths the grid in that direction on demand. ShowFilter binds the document only
 * for the dialog's run and clears it afterwards. While Doc_ is null, ShowProfile only clears the
 * graph and SmoothData does nothing. Smoothed_ records whether any smoothing ran during that run,
 * which is what ShowFilter returns.
 */
#include "app/KVDemFilter.h"

#include "controls/GraphBox.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>

namespace kv {

TFilterDlg::TFilterDlg(QWidget* parent, TAppServices services) : QDialog(parent), Services_(std::move(services))
{
    setObjectName(QStringLiteral("FilterDlg"));
    setWindowTitle(QStringLiteral("Filter Data"));

    auto* directionBox = new QGroupBox(QStringLiteral("Direction"), this);
    directionBox->setObjectName(QStringLiteral("DirectionRadio"));
    auto* directionLayout = new QVBoxLayout(directionBox);
    DirectionRadio_ = new QButtonGroup(this);
    // The button ids are read and set with TFilterDirection values in Direction and SetDirection,
    // so the items' order here has to match those values.
    for (int item = 0; item < 2; ++item) {
        auto* radio =
            new QRadioButton(item == 0 ? QStringLiteral("West-East") : QStringLiteral("Sourth-North"), directionBox);
        radio->setObjectName(item == 0 ? QStringLiteral("WestEastRadio") : QStringLiteral("SouthNorthRadio"));
        DirectionRadio_->addButton(radio, item);
        directionLayout->addWidget(radio);
    }
    DirectionRadio_->button(fdWestEast)->setChecked(true);
    // Changing the direction redraws the profile; outside ShowFilter this only clears the graph.
    connect(DirectionRadio_, &QButtonGroup::idClicked, this, [this] { ShowProfile(); });

    GraphBox1_ = new TGraphBox(this);
    GraphBox1_->setObjectName(QStringLiteral("GraphBox1"));
    GraphBox1_->setMinimumSize(480, 260);
    DisCursor_ = new QLabel(this);
    DisCursor_->setObjectName(QStringLiteral("DisCursor"));
    DisCursor_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    DisCursor_->setMinimumWidth(120);
    connect(GraphBox1_, &TGraphBox::GraphMouseMove, this,
            [this](double x, double y) { DisCursor_->setText(QString::fromStdString(GraphCursorText(x, y))); });

    auto* smoothBtn = new QPushButton(QStringLiteral("Smooth Data"), this);
    smoothBtn->setObjectName(QStringLiteral("SmoothBtn"));
    smoothBtn->setAutoDefault(false);
    connect(smoothBtn, &QPushButton::clicked, this,
            [this] { RunCommand(Services_.Messages, [this] { SmoothData(); }); });
    auto* closeBtn = new QPushButton(QStringLiteral("Close"), this);
    closeBtn->setObjectName(QStringLiteral("CancelBtn"));
    connect(closeBtn, &QPushButton::clicked, this, &QDialog::reject);

    auto* side = new QVBoxLayout;
    side->addWidget(directionBox);
    side->addWidget(smoothBtn);
    side->addWidget(DisCursor_);
    side->addStretch();
    side->addWidget(closeBtn);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(GraphBox1_, 1);
    layout->addLayout(side);
}

TFilterDirection TFilterDlg::Direction() const
{
    // Any id other than fdSouthNorth, including -1 when no button is checked, reads as West-East.
    return DirectionRadio_->checkedId() == fdSouthNorth ? fdSouthNorth : fdWestEast;
}

void TFilterDlg::SetDirection(TFilterDirection direction)
{
    DirectionRadio_->button(direction)->setChecked(true);
    ShowProfile();
}

bool TFilterDlg::ShowFilter(TTopoDocument& doc)
{
    if (!TopoTerrainLoaded(doc)) {
        Services_.Messages.Error(QLatin1String(NoTerrainLoadedMessage));
        return false;
    }
    // The document is held only for the modal run. Smoothed_ starts false each time, so the result
    // covers this run alone.
    Doc_ = &doc;
    Smoothed_ = false;
    ShowProfile();
    Services_.RunDialog(*this);
    // Doc_ is cleared so that a later radio change or SetDirection does not draw from a document
    // the caller may have released.
    Doc_ = nullptr;
    return Smoothed_;
}

void TFilterDlg::SmoothData()
{
    if (!Doc_)
        return;
    // Each click smooths the grid again, so repeated clicks add up.
    SmoothTopo(Doc_->Grid, Direction());
    Smoothed_ = true;
    ShowProfile();
}

void TFilterDlg::ShowProfile()
{
    // The graph is cleared first, so with no document it is left empty.
    GraphBox1_->Clear();
    if (!Doc_)
        return;
    const TStepRatioGraph graph = StepRatioGraph(Doc_->Grid, Direction());
    GraphBox1_->SetXAxis(0.0, graph.XMax, graph.XGridLines);
    // The range runs up to the highest entry too, so that a stripe above the usual range still shows.
    double highest = graph.YMax;
    // With YMax 2 and a highest entry of 3.5, the axis runs up to 3.5; when there are no values it
    // stays at YMax.
    if (!graph.Values.empty())
        highest = std::max(highest, double(*std::max_element(graph.Values.begin(), graph.Values.end())));
    GraphBox1_->FitYAxis(graph.YMin, highest);
    TGraphSeries series;
    series.Color = QColor(255, 0, 0);
    series.LineWidth = 1;
    series.Points.reserve(graph.Values.size());
    for (size_t i = 0; i < graph.Values.size(); ++i)
        series.Points.emplace_back(double(i), double(graph.Values[i]));
    GraphBox1_->AddSeries(std::move(series));
}

} // namespace kv
