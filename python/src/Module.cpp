#include "Bindings.h"

#include <Quenlor/Errors.h>
#include <Quenlor/NetworkFile.h>

#include <pybind11/numpy.h>

#include <Python.h>

#include <exception>

// The module only wires: its exceptions, then each part (Bindings.h), whose shared helpers are in
// Helpers.h.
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
    QuenlorPython::BindOperatorEnums(M);
    QuenlorPython::BindStopReason(M);
    QuenlorPython::BindOperators(M);
    QuenlorPython::BindGenerationReport(M);
    QuenlorPython::BindPopulation(M);
    QuenlorPython::BindEvolve(M);
    QuenlorPython::BindRuns(M);
    QuenlorPython::BindRecord(M);
    QuenlorPython::BindMath(M);
}
