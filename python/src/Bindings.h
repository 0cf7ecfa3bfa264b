#pragma once

#include <pybind11/pybind11.h>

// The parts of the module, each binding one area of the C++ code into the module M; Module.cpp
// calls them in this order.
namespace QuenlorPython {

namespace py = pybind11;

void BindLibrary(py::module_& M);
void BindEvolution(py::module_& M);
void BindRuns(py::module_& M);
void BindRecord(py::module_& M);

} // namespace QuenlorPython
