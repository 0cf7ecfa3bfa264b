/*
 * Draws the fitness of each generation as two lines in a window of its own, fed by signals from
 * the main window. The constructor builds the series and axes once; from then on each turnover
 * appends one point to both series, trims the old ones and moves the horizontal range along. The
 * opening function does the wiring and hands the window to its caller, who owns it.
 */
#include "FitnessChart.h"

#include "MainUnit.h"

#include <QChart>
#include <QChartView>
#include <QLineSeries>
#include <QPainter>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>

namespace MainUnit {

TFitnessChart::TFitnessChart(QWidget* Parent) : QWidget(Parent) {
    setObjectName("FitnessChart");
    setWindowTitle("Fitness per generation");
    resize(520, 360);

    // Has no parent yet; the QChartView made below takes ownership of it.
    Chart = new QChart();
    Chart->setTitle("Fitness per generation");
    Chart->legend()->setAlignment(Qt::AlignBottom);

    Total = new QLineSeries(Chart);
    Total->setName("Total fitness (0 to 80)");
    Average = new QLineSeries(Chart);
    Average->setName("Average fitness (0 to 4)");
    Chart->addSeries(Total);
    Chart->addSeries(Average);

    XAxis = new QValueAxis(Chart);
    XAxis->setTitleText("Generation");
    XAxis->setLabelFormat("%d");
    XAxis->setRange(0, Span);
    auto* TotalAxis = new QValueAxis(Chart);
    TotalAxis->setTitleText("Total");
    TotalAxis->setRange(0, 80);
    TotalAxis->setLabelFormat("%d");
    auto* AverageAxis = new QValueAxis(Chart);
    AverageAxis->setTitleText("Average");
    AverageAxis->setRange(0, 4);
    AverageAxis->setLabelFormat("%.1f");
    Chart->addAxis(XAxis, Qt::AlignBottom);
    Chart->addAxis(TotalAxis, Qt::AlignLeft);
    Chart->addAxis(AverageAxis, Qt::AlignRight);
    // A series can attach only to an axis its chart already holds, so this follows addSeries and
    // addAxis.
    Total->attachAxis(XAxis);
    Total->attachAxis(TotalAxis);
    Average->attachAxis(XAxis);
    Average->attachAxis(AverageAxis);

    auto* View = new QChartView(Chart, this);
    View->setRenderHint(QPainter::Antialiasing);
    auto* Layout = new QVBoxLayout(this);
    Layout->setContentsMargins(0, 0, 0, 0);
    Layout->addWidget(View);
}

void TFitnessChart::AddGeneration(int Generation, int TotalFitness) {
    Total->append(Generation, TotalFitness);
    // Dividing by 20 maps the total's range of 0 to 80 onto the average axis, 0 to 4: a total of
    // 50 plots as 2.5.
    Average->append(Generation, TotalFitness / 20.0);
    // Points that have scrolled out of view are dropped, so a long run stays light.
    for (QLineSeries* Series : {Total, Average})
        if (Series->count() > Span + 1)
            Series->removePoints(0, Series->count() - (Span + 1));
    // The range stays at 0 to 200 until generation 200, then slides: generation 250 shows 50 to
    // 250, which is Span + 1 points.
    XAxis->setRange(std::max(0, Generation - Span), std::max(Generation, Span));
}

std::unique_ptr<TFitnessChart> OpenFitnessChart(TMain& Main) {
    auto Chart = std::make_unique<TFitnessChart>();
    // Qt then leaves this window out when it decides whether the last one has closed.
    Chart->setAttribute(Qt::WA_QuitOnClose, false);
    // Qt drops both connections when either object is destroyed, so the caller may release the
    // chart before Main.
    QObject::connect(&Main, &TMain::TurnedOver, Chart.get(), &TFitnessChart::AddGeneration);
    QObject::connect(&Main, &TMain::Closing, Chart.get(), &QWidget::close);
    Chart->move(Main.frameGeometry().right() + 8, Main.frameGeometry().top());
    Chart->show();
    return Chart;
}

} // namespace MainUnit
