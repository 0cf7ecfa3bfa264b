/*
 * Runs the library's evolve loop with the scoring handed to a Python executor. It checks the
 * arguments, builds one Scorer from quenlor.executor with the GIL held, then releases the GIL for
 * the loop. Each generation's genes go to that Scorer as a matrix, and its answer is copied into
 * the loop's score buffer.
 */
#include "Executor.h"

#include "Arrays.h"
#include "Helpers.h"

#include <pybind11/stl.h>

#include <algorithm>
#include <span>
#include <stdexcept>
#include <string>

namespace QuenlorPython {

using Quenlor::TPopulation;

Quenlor::TEvolutionResult EvolveOnExecutor(TPopulation& P, const py::function& Fitness,
                                           bool Vectorized, std::int32_t Threads,
                                           const py::object& Executor,
                                           const Quenlor::TEvolutionSettings& S,
                                           const Quenlor::TGenerationCallback& Report) {
    if (Vectorized)
        throw py::value_error("executor scores members one by one: it takes a fitness of one "
                              "network, not vectorized=True");
    if (Threads != 1)
        throw py::value_error("executor scores members in its own workers: threads must be 1 "
                              "with it, got " +
                              std::to_string(Threads));
    // A duck test: any object with a submit attribute passes, so executors that share no base
    // class work.
    if (!py::hasattr(Executor, "submit"))
        throw py::type_error("executor must be a concurrent.futures.Executor, not " +
                             std::string(py::str(Executor.get_type().attr("__name__"))));
    // One scorer for the whole evolve, so that the fitness travels to each worker once rather
    // than with every batch.
    const py::object ScorePopulation =
        py::module_::import("quenlor.executor")
            .attr("Scorer")(Executor, Fitness, P.NumInputs(), P.LayerSizes(), P.BinaryOutput());
    const Quenlor::TPopulationFitness Scores = [&](std::span<const double> Genes,
                                                   std::int32_t Count, std::span<double> Out) {
        CallPython([&] {
            const TInArray Answer = ArrayOf(
                ScorePopulation(MatrixArray(Genes, Out.size(), static_cast<std::size_t>(Count))));
            // A logic_error, as the answer comes from the package's own Scorer and not straight
            // from the user's fitness.
            if (!Answer || !HasShape(Answer, {static_cast<py::ssize_t>(Out.size())}))
                throw std::logic_error("quenlor.executor.Scorer gave no score per member");
            std::ranges::copy(Values(Answer), Out.begin());
        });
    };
    // Declared last, so the GIL is taken back before ScorePopulation is destroyed, which drops a
    // Python reference.
    py::gil_scoped_release Free;
    return Quenlor::Evolve(P, Scores, S, Report);
}

} // namespace QuenlorPython
