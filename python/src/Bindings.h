#pragma once

#include <pybind11/pybind11.h>

#include <string>

// The parts of the module, each binding one area of the C++ code into the module M.
namespace QuenlorPython {

namespace py = pybind11;

void BindLibrary(py::module_& M);
void BindEvolution(py::module_& M);
void BindRuns(py::module_& M);

// The text of a path given as str or os.PathLike.
std::string PathText(const py::object& Path);

} // namespace QuenlorPython
