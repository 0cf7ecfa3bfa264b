/*
 * Times the evaluation cycle a generation per iteration, with and without formatting trace lines
 * in memory, so the two results differ by the cost of the trace.
 */
#include "MainUnit/EvaluationCycle.h"
#include "formats/Trace.h"

#include <benchmark/benchmark.h>

using namespace Headless::Formats;
using namespace MainUnit;

namespace {

// One full generation: 20 ticks, one of them the turnover. "Perfect only" keeps the run going.
void Generation(benchmark::State& State, bool Trace) {
    TEvaluationCycle Cycle(1);
    Cycle.ChosenColors = {clRed, clBlue, clGreen, clOlive};
    TFixedOptions Options;
    Options.PerfectOnly = true;
    std::string Out;
    std::uint64_t N = 0;
    for (auto _ : State) {
        for (int I = 0; I < PopulationSize; ++I) {
            const TTickReport R = Cycle.Tick(Options);
            if (Trace) {
                if (R.TurnedOver)
                    AppendTurnoverLine(Out, Cycle, false);
                AppendTickLine(Out, ++N, R, Cycle);
            }
        }
        benchmark::DoNotOptimize(Out.data());
        // Keeps the text from growing across iterations; the string's capacity normally stays, so
        // later rounds seldom allocate.
        Out.clear();
    }
    // kIsRate divides by the measured time: 1000 iterations of 20 ticks in 0.5 s show as 40000.
    State.counters["ticks/s"] = benchmark::Counter(
        static_cast<double>(State.iterations()) * PopulationSize, benchmark::Counter::kIsRate);
}

} // namespace

BENCHMARK_CAPTURE(Generation, plain, false);
BENCHMARK_CAPTURE(Generation, trace, true);
