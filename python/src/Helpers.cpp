#include "Helpers.h"

#include "Arrays.h"

#include <Quenlor/NetworkFile.h>
#include <Quenlor/OutputFile.h>

#include <pybind11/eval.h>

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

Quenlor::TStart StartOf(const py::object& Start) {
    if (Start.is_none())
        return Quenlor::TStart::Rule();
    if (!py::isinstance<Quenlor::TStart>(Start))
        throw py::type_error("start must be a quenlor.Start or None, not " +
                             std::string(py::str(Start.get_type().attr("__name__"))));
    return Start.cast<Quenlor::TStart>();
}

py::list RecordList(const std::vector<Quenlor::TGenerationRecord>& Record) {
    py::list Out;
    for (const Quenlor::TGenerationRecord& R : Record) {
        py::dict Line;
        Line["generation"] = R.Generation;
        Line["best"] = R.Best;
        Line["mean"] = R.Mean;
        Line["spread"] = R.Spread;
        Line["worst"] = R.Worst;
        Line["evaluations"] = R.Evaluations;
        Line["seconds"] = R.Seconds;
        Out.append(Line);
    }
    return Out;
}

py::list HallOfFameList(const std::vector<Quenlor::TFameEntry>& Hall) {
    py::list Out;
    for (const Quenlor::TFameEntry& E : Hall) {
        py::dict Entry;
        Entry["score"] = E.Score;
        Entry["generation"] = E.Generation;
        Entry["member"] = E.Member;
        Entry["genes"] = VectorArray(E.Genes);
        Out.append(Entry);
    }
    return Out;
}

void CheckSignals() {
    if (PyErr_CheckSignals() != 0)
        throw py::error_already_set();
}

} // namespace QuenlorPython
