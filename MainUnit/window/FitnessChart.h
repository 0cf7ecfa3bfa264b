#pragma once

#include <QWidget>

#include <memory>

class QChart;
class QLineSeries;
class QValueAxis;

namespace MainUnit {

// A live line chart of the total and average fitness per generation, scrolling so that the
// latest generations stay in view.
class TFitnessChart : public QWidget {
    Q_OBJECT

  public:
    // How many generations stay in view.
    static constexpr int Span = 200;

    explicit TFitnessChart(QWidget* Parent = nullptr);

    // Adds the statistics of one generation turnover.
    void AddGeneration(int Generation, int TotalFitness);

    QLineSeries* TotalSeries() const { return Total; }
    QLineSeries* AverageSeries() const { return Average; }
    QValueAxis* GenerationAxis() const { return XAxis; }

  private:
    QChart* Chart;
    QLineSeries* Total;
    QLineSeries* Average;
    QValueAxis* XAxis;
};

class TMain;

// Opens a chart beside Main that follows its turnovers and closes when Main closes; closing
// the chart alone leaves the program running.
std::unique_ptr<TFitnessChart> OpenFitnessChart(TMain& Main);

} // namespace MainUnit
