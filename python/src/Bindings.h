#pragma once

#include <pybind11/pybind11.h>

// The parts of the module, each binding one area of the C++ code into the module M; Module.cpp
// calls them in this order.
namespace QuenlorPython {

namespace py = pybind11;

void BindLibrary(py::module_& M);
// The correctly rounded elementary functions (Math.cpp).
void BindMath(py::module_& M);
// The genetic operators (Operators.cpp), the population (Population.cpp) and evolve
// (Evolve.cpp). Interleaved as Module.cpp calls them: the module's attributes stand in the order
// they are bound, and a signature's docstring names a class only when it is bound before it.
void BindOperatorEnums(py::module_& M);
void BindStopReason(py::module_& M);
void BindOperators(py::module_& M);
void BindGenerationReport(py::module_& M);
void BindPopulation(py::module_& M);
void BindEvolve(py::module_& M);
void BindRuns(py::module_& M);
void BindRecord(py::module_& M);

} // namespace QuenlorPython
