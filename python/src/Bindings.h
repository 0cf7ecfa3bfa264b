#pragma once

#include <Quenlor/Population.h>

#include <pybind11/pybind11.h>

#include <string>

// The parts of the module, each binding one area of the C++ code into the module M.
namespace QuenlorPython {

namespace py = pybind11;

void BindLibrary(py::module_& M);
void BindEvolution(py::module_& M);
void BindRuns(py::module_& M);

// The start that a Python argument names (None: the rule); TypeError for anything else.
Quenlor::TStart StartOf(const py::object& Start);

// The bytes of a path given as str, bytes or os.PathLike, as open() takes it.
std::string PathText(const py::object& Path);

} // namespace QuenlorPython
