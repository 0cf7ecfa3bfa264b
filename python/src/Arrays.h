#pragma once

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <cstddef>
#include <initializer_list>
#include <span>
#include <string>

// Every conversion between numpy arrays and the library's spans of doubles, and the checks of
// the arrays a script hands in, so that each binding says only what shape it wants.
namespace QuenlorPython {

namespace py = pybind11;

// An array of float64 as a script hands it in: numpy converts lists, other dtypes and
// non-contiguous arrays to a C-ordered copy.
using TInArray = py::array_t<double, py::array::c_style | py::array::forcecast>;

// AnyLength is a dimension of any length in HasShape's list.
inline constexpr py::ssize_t AnyLength = -1;

// Whether A has as many dimensions as Shape and each the length given (or AnyLength).
bool HasShape(const py::array& A, std::initializer_list<py::ssize_t> Shape);

// A's shape as numpy writes it: "(3,)", "(2, 4)".
std::string ShapeText(const py::array& A);

// Given as a float64 array, or a null array (ensure's) when numpy cannot convert it; the
// conversion's error is cleared, so that the caller says what was wrong.
TInArray ArrayOf(const py::handle& Given);

// The values of A in C order.
std::span<const double> Values(const TInArray& A);

// New arrays holding a copy of Values: 1-D, and 2-D of Rows x Columns in C order.
py::array_t<double> VectorArray(std::span<const double> Values);
py::array_t<double> MatrixArray(std::span<const double> Values, std::size_t Rows,
                                std::size_t Columns);

// A new 2-D array of Rows x Columns for a writer to fill in C order, and the span it writes.
py::array_t<double> NewMatrix(std::size_t Rows, std::size_t Columns);
py::array_t<double> NewVector(std::size_t Count);
std::span<double> Writable(py::array_t<double>& A);

} // namespace QuenlorPython
