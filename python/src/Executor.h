#pragma once

#include <Quenlor/Evolution.h>
#include <Quenlor/Population.h>

#include <pybind11/pybind11.h>

#include <cstdint>

namespace QuenlorPython {

namespace py = pybind11;

// Scores each generation on a concurrent.futures.Executor: quenlor.executor sends the members'
// genes in batches to workers that rebuild the networks, and gives the scores back by member
// index. Breeding and the population's source stay on this thread, so the run is the one that
// scoring here would give.
Quenlor::TEvolutionResult EvolveOnExecutor(Quenlor::TPopulation& P, const py::function& Fitness,
                                           bool Vectorized, std::int32_t Threads,
                                           const py::object& Executor,
                                           const Quenlor::TEvolutionSettings& S,
                                           const Quenlor::TGenerationCallback& Report);

} // namespace QuenlorPython
