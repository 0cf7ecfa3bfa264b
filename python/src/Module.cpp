#include "Bindings.h"

#include <Quenlor/Errors.h>
#include <Quenlor/NetworkFile.h>

#include <pybind11/numpy.h>

#include <Python.h>

namespace QuenlorPython {

std::string PathText(const py::object& Path) {
    // As open() takes paths: str (surrogate escapes of undecodable bytes included), bytes or a
    // path-like object, encoded as the file system wants them.
    const py::bytes Encoded = py::module_::import("os").attr("fsencode")(Path);
    std::string Text = Encoded;
    // The C library would stop at the first NUL and open another file than the one named.
    if (Text.find('\0') != std::string::npos)
        throw py::value_error("embedded null byte");
    return Text;
}

std::uint32_t SeedOf(const py::handle& Seed) {
    if (PyBool_Check(Seed.ptr()) || PyIndex_Check(Seed.ptr()) == 0)
        throw py::type_error("seed must be an int, not " +
                             std::string(py::str(Seed.get_type().attr("__name__"))));
    const auto Index = py::reinterpret_steal<py::object>(PyNumber_Index(Seed.ptr()));
    if (!Index)
        throw py::error_already_set();
    // Python's ints have no end; the overflow flag covers those beyond 64 bits.
    int Overflow = 0;
    const long long N = PyLong_AsLongLongAndOverflow(Index.ptr(), &Overflow);
    if (Overflow != 0 || N < 0 || N > 4294967295LL)
        throw py::value_error("seed: " + std::string(py::str(Index)) +
                              " is not a whole number from 0 to 4294967295");
    return static_cast<std::uint32_t>(N);
}

} // namespace QuenlorPython

PYBIND11_MODULE(_quenlor, M) {
    namespace py = pybind11;
    M.doc() = "The C++ core of the quenlor package; import quenlor instead.";
    M.attr("__version__") = QUENLOR_VERSION;

    // Damaged or unwritable files get an exception of their own, so that a script tells a bad
    // file from a bad call. The library's argument errors are std::invalid_argument, which
    // pybind11 raises as ValueError by itself; a size mismatch is one too.
    auto& Error = py::register_exception<Quenlor::EFileError>(M, "Error", PyExc_Exception);
    Error.doc() = "A file that cannot be read or written: the message names the file and the "
                  "problem.";
    py::register_exception_translator([](std::exception_ptr Thrown) {
        try {
            if (Thrown)
                std::rethrow_exception(Thrown);
        } catch (const Quenlor::ESizeMismatch& E) {
            PyErr_SetString(PyExc_ValueError, E.what());
        }
    });

    // pybind11 looks numpy's C API up on first use, inside a function-local static. Looked up
    // first on a worker thread, that initialisation imports numpy and may give up the GIL
    // midway, while the thread that takes the GIL then waits on the same static: a deadlock.
    // Looked up here, the GIL held and no other thread of ours running, it never happens later.
    py::detail::npy_api::get();

    QuenlorPython::BindLibrary(M);
    QuenlorPython::BindEvolution(M);
    QuenlorPython::BindRuns(M);
    QuenlorPython::BindRecord(M);
}
