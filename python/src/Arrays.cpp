/*
 * Checks the shapes of numpy arrays and moves doubles between them and C++ spans, copying into the
 * arrays it builds and merely viewing those it is handed. A span from Values or Writable owns
 * nothing, so the array must outlive it.
 */
#include "Arrays.h"

#include <algorithm>

namespace QuenlorPython {

bool HasShape(const py::array& A, std::initializer_list<py::ssize_t> Shape) {
    // The number of dimensions is compared first, since asking A for a dimension it lacks throws.
    if (A.ndim() != static_cast<py::ssize_t>(Shape.size()))
        return false;
    py::ssize_t D = 0;
    for (const py::ssize_t Length : Shape) {
        if (Length != AnyLength && A.shape(D) != Length)
            return false;
        ++D;
    }
    return true;
}

std::string ShapeText(const py::array& A) {
    std::string Out = "(";
    for (py::ssize_t D = 0; D < A.ndim(); ++D)
        Out += (D > 0 ? ", " : "") + std::to_string(A.shape(D));
    // One dimension of length 3 gives "(3,)" with numpy's trailing comma; no dimensions give "()".
    return Out + (A.ndim() == 1 ? ",)" : ")");
}

TInArray ArrayOf(const py::handle& Given) {
    return TInArray::ensure(Given);
}

std::span<const double> Values(const TInArray& A) {
    return {A.data(), static_cast<std::size_t>(A.size())};
}

py::array_t<double> NewVector(std::size_t Count) {
    return py::array_t<double>(static_cast<py::ssize_t>(Count));
}

py::array_t<double> NewMatrix(std::size_t Rows, std::size_t Columns) {
    return py::array_t<double>({static_cast<py::ssize_t>(Rows), static_cast<py::ssize_t>(Columns)});
}

std::span<double> Writable(py::array_t<double>& A) {
    return {A.mutable_data(), static_cast<std::size_t>(A.size())};
}

py::array_t<double> VectorArray(std::span<const double> Values) {
    py::array_t<double> Out = NewVector(Values.size());
    std::copy(Values.begin(), Values.end(), Out.mutable_data());
    return Out;
}

py::array_t<double> MatrixArray(std::span<const double> Values, std::size_t Rows,
                                std::size_t Columns) {
    py::array_t<double> Out = NewMatrix(Rows, Columns);
    // Values must hold exactly Rows * Columns numbers: more would run past the new array, fewer
    // would leave its tail unset.
    std::copy(Values.begin(), Values.end(), Out.mutable_data());
    return Out;
}

} // namespace QuenlorPython
