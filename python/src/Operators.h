#pragma once

#include <Quenlor/Operators.h>

#include <pybind11/pybind11.h>

namespace QuenlorPython {

namespace py = pybind11;

// The operators evolve breeds with: `operators`, and in their place any old keyword in Old,
// through Operators itself, with a DeprecationWarning naming the replacement. Any other
// keyword is refused as Python refuses an unknown one.
Quenlor::TOperators EvolveOperators(const py::object& Operators, const py::kwargs& Old);

} // namespace QuenlorPython
