#include "window/FitnessChart.h"

#include "window/MainUnit.h"

#include <QChart>
#include <QChartView>
#include <QLineSeries>
#include <QPainter>
#include <QPen>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>

namespace MainUnit {

namespace {

// A network is perfect when it guessed every one of the four colours.
constexpr int PerfectFitness = 4;

} // namespace

TFitnessChart::TFitnessChart(int Population, QWidget* Parent) : QWidget(Parent) {
    setObjectName("FitnessChart");
    setWindowTitle("Fitness per generation");
    resize(520, 360);

    Chart = new QChart();
    Chart->setTitle("Fitness per generation");
    Chart->legend()->setAlignment(Qt::AlignBottom);

    // The two lines measure different things, so each gets its own colour and its own axis in
    // that colour: the total score of all networks, and the networks that got all four right.
    const QColor TotalColor(0x1f, 0x4e, 0x8c), PerfectColor(0xc0, 0x50, 0x4d);
    Total = new QLineSeries(Chart);
    Total->setName(QString("Total fitness (0 to %1)").arg(Population * PerfectFitness));
    Total->setPen(QPen(TotalColor, 2));
    Perfect = new QLineSeries(Chart);
    Perfect->setName(QString("Perfect networks (0 to %1)").arg(Population));
    Perfect->setPen(QPen(PerfectColor, 2, Qt::DashLine));
    Chart->addSeries(Total);
    Chart->addSeries(Perfect);

    XAxis = new QValueAxis(Chart);
    XAxis->setTitleText("Generation");
    XAxis->setLabelFormat("%d");
    XAxis->setRange(0, Span);
    TotalY = new QValueAxis(Chart);
    TotalY->setTitleText("Total fitness");
    TotalY->setRange(0, Population * PerfectFitness);
    TotalY->setLabelFormat("%d");
    TotalY->setLinePenColor(TotalColor);
    TotalY->setLabelsColor(TotalColor);
    PerfectY = new QValueAxis(Chart);
    PerfectY->setTitleText("Perfect networks");
    PerfectY->setRange(0, Population);
    PerfectY->setLabelFormat("%d");
    PerfectY->setLinePenColor(PerfectColor);
    PerfectY->setLabelsColor(PerfectColor);
    Chart->addAxis(XAxis, Qt::AlignBottom);
    Chart->addAxis(TotalY, Qt::AlignLeft);
    Chart->addAxis(PerfectY, Qt::AlignRight);
    Total->attachAxis(XAxis);
    Total->attachAxis(TotalY);
    Perfect->attachAxis(XAxis);
    Perfect->attachAxis(PerfectY);

    auto* View = new QChartView(Chart, this);
    View->setRenderHint(QPainter::Antialiasing);
    auto* Layout = new QVBoxLayout(this);
    Layout->setContentsMargins(0, 0, 0, 0);
    Layout->addWidget(View);
}

void TFitnessChart::AddGeneration(int Generation, int TotalFitness, int PerfectNetworks) {
    Total->append(Generation, TotalFitness);
    Perfect->append(Generation, PerfectNetworks);
    // Points that have scrolled out of view are dropped, so a long run stays light.
    for (QLineSeries* Series : {Total, Perfect})
        if (Series->count() > Span + 1)
            Series->removePoints(0, Series->count() - (Span + 1));
    XAxis->setRange(std::max(0, Generation - Span), std::max(Generation, Span));
}

void TFitnessChart::NetworkScored(int Fitness) {
    PerfectSoFar += Fitness >= PerfectFitness;
}

void TFitnessChart::TurnedOver(int Generation, int TotalFitness) {
    AddGeneration(Generation, TotalFitness, PerfectSoFar);
    PerfectSoFar = 0;
}

std::unique_ptr<TFitnessChart> OpenFitnessChart(TMain& Main) {
    auto Chart = std::make_unique<TFitnessChart>(
        Main.Cycle() != nullptr ? Main.Cycle()->Settings.Population : PopulationSize);
    Chart->setAttribute(Qt::WA_QuitOnClose, false);
    // A turnover is announced inside its tick, before the tick scores the new generation's
    // first network: each network is counted in its own generation.
    QObject::connect(&Main, &TMain::TurnedOver, Chart.get(), &TFitnessChart::TurnedOver);
    TFitnessChart* Shown = Chart.get();
    QObject::connect(&Main, &TMain::Ticked, Shown, [&Main, Shown] {
        if (const TEvaluationCycle* Cycle = Main.Cycle(); Cycle != nullptr)
            Shown->NetworkScored(Cycle->Nets[static_cast<std::size_t>(Cycle->Tag)].Fitness);
    });
    QObject::connect(&Main, &TMain::Closing, Chart.get(), &QWidget::close);
    Chart->move(Main.frameGeometry().right() + 8, Main.frameGeometry().top());
    Chart->show();
    return Chart;
}

} // namespace MainUnit
