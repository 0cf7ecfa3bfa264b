#pragma once

#include <QWidget>

#include <memory>

class QChart;
class QLineSeries;
class QValueAxis;

namespace MainUnit {

// A live chart of each generation's total fitness and of how many of its networks were perfect
// (guessed all four colours), each on an axis of its own, scrolling so that the latest
// generations stay in view.
class TFitnessChart : public QWidget {
    Q_OBJECT

  public:
    // How many generations stay in view.
    static constexpr int Span = 200;

    // Population: the networks per generation, the most that can be perfect.
    explicit TFitnessChart(int Population = 20, QWidget* Parent = nullptr);

    // Adds the statistics of one generation turnover.
    void AddGeneration(int Generation, int TotalFitness, int PerfectNetworks);

    // A network of the current generation was scored Fitness.
    void NetworkScored(int Fitness);
    // The generation turned over: adds it with the perfect networks scored since the last one.
    void TurnedOver(int Generation, int TotalFitness);

    QLineSeries* TotalSeries() const { return Total; }
    QLineSeries* PerfectSeries() const { return Perfect; }
    QValueAxis* GenerationAxis() const { return XAxis; }
    QValueAxis* TotalAxis() const { return TotalY; }
    QValueAxis* PerfectAxis() const { return PerfectY; }

  private:
    QChart* Chart;
    QLineSeries* Total;
    QLineSeries* Perfect;
    QValueAxis* XAxis;
    QValueAxis* TotalY;
    QValueAxis* PerfectY;
    int PerfectSoFar = 0; // perfect networks of the generation under way
};

class TMain;

// Opens a chart beside Main that follows its ticks and turnovers and closes when Main closes;
// closing the chart alone leaves the program running.
std::unique_ptr<TFitnessChart> OpenFitnessChart(TMain& Main);

} // namespace MainUnit
