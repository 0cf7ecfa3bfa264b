#include "Bindings.h"

#include <Quenlor/Errors.h>
#include <Quenlor/NetworkFile.h>
#include <Quenlor/OutputFile.h>

#include <pybind11/eval.h>
#include <pybind11/numpy.h>

#include <Python.h>

#include <optional>
#include <utility>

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

std::string TypeName(py::handle Value) {
    return py::str(Value.get_type().attr("__name__"));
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

void WriteOutput(const std::string& Path, std::string_view Text) {
    std::string Error;
    bool Written = false;
    std::optional<py::error_already_set> Raised;
    {
        py::gil_scoped_release Free;
        const Quenlor::TWriteInterruptCheck SeeSignals([&Raised] {
            py::gil_scoped_acquire Held;
            if (PyErr_CheckSignals() == 0)
                return false;
            Raised.emplace();
            return true;
        });
        Written = Quenlor::WriteFileAtomically(Path, Text, Error);
    }
    if (Raised)
        throw std::move(*Raised);
    if (!Written)
        throw Quenlor::EFileError(Path + ": " + Error);
}

void RefuseSetStateWhenLive(py::object Class) {
    const py::object Unpickle = Class.attr("__dict__")["__setstate__"];
    const std::string Name = py::str(Class.attr("__name__"));
    py::dict Scope;
    Scope["__builtins__"] = py::module_::import("builtins");
    Scope["_unpickle"] = Unpickle;
    // Whether an object of Class holds its value: unpickling gets one that does not yet.
    Scope["_live"] = py::cpp_function([Class](py::handle Self) {
        if (!py::isinstance(Self, Class))
            return false; // for pybind11 to refuse as it refuses any other self
        auto* Instance = reinterpret_cast<py::detail::instance*>(Self.ptr());
        return Instance->get_value_and_holder().holder_constructed();
    });
    Scope["_refusal"] = Name + ".__setstate__ is for unpickling: this " + Name +
                        " already holds its state (pickle.loads or copy.copy make a new one)";
    // A Python function, because pybind11 never calls a function called __setstate__ on an
    // object already made; its docstring stays pybind11's, whose signature line the stubs' test
    // reads.
    py::exec(R"(
def __setstate__(self, state, /):
    if _live(self):
        raise TypeError(_refusal)
    _unpickle(self, state)
)",
             Scope);
    py::object Replacement = Scope["__setstate__"];
    Replacement.attr("__doc__") = Unpickle.attr("__doc__");
    Replacement.attr("__qualname__") = Name + ".__setstate__";
    Replacement.attr("__module__") = Class.attr("__module__");
    py::setattr(Class, "__setstate__", Replacement);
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
