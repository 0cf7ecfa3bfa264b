#pragma once

#include <Quenlor/Population.h>

#include <pybind11/pybind11.h>

#include <Python.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

// What the parts of the module share: reading Python's arguments, giving the library's values
// back as Python's, writing files, and calling into Python from a thread that gave up the GIL.
namespace QuenlorPython {

namespace py = pybind11;

// The name of Value's type, as Python's own messages give it ("float32", "NoneType").
std::string TypeName(py::handle Value);

// Value as T, or TypeError saying that What must be Expected ("an int") and what it is instead:
// pybind11's own message names neither.
template <typename T> T ValueAs(py::handle Value, const std::string& What, const char* Expected) {
    try {
        return Value.cast<T>();
    } catch (const py::cast_error&) {
    } catch (py::error_already_set& E) {
        // A list or tuple is made by Python's own conversion, which raises TypeError.
        if (!E.matches(PyExc_TypeError))
            throw;
    }
    throw py::type_error(What + " must be " + Expected + ", not " + TypeName(Value));
}

// A seed given as Python's int (numpy's integers too): a whole number from 0 to 4294967295,
// else ValueError naming that range (TypeError for what is not an integer, a bool included).
std::uint32_t SeedOf(const py::handle& Seed);

// The start that a Python argument names (None: the rule); TypeError for anything else.
Quenlor::TStart StartOf(const py::object& Start);

// The bytes of a path given as str, bytes or os.PathLike, as open() takes it.
std::string PathText(const py::object& Path);

// A population's record as a list of dicts, a line each: generation, best, mean, spread, worst,
// evaluations, seconds.
py::list RecordList(const std::vector<Quenlor::TGenerationRecord>& Record);

// A hall of fame as a list of dicts, best first: score, generation, member, genes.
py::list HallOfFameList(const std::vector<Quenlor::TFameEntry>& Hall);

// Writes Text at Path as the library's writers do (quenlor.Error naming the file when it
// cannot), without the GIL: a FIFO read by another thread of this process then gets its bytes,
// and a Ctrl-C while a reader keeps the write waiting gives up the write and is raised.
void WriteOutput(const std::string& Path, std::string_view Text);

// Makes Class's __setstate__ (pybind11's, which takes a call on an object already made for a
// second __init__ and does nothing) raise TypeError on such an object. Unpickling is left as it
// was.
void RefuseSetStateWhenLive(py::object Class);

// A pending Ctrl-C (or an error its handler raised) becomes an exception here, on the thread
// that holds the GIL; only the main thread sees signals, so the others find nothing.
void CheckSignals();

// Calls into Python from library code that runs without the GIL (a fitness, a callback, an
// executor's batch): takes the GIL, runs Call (the call and the conversion of its answer, either
// of which may raise), then raises a Ctrl-C that came meanwhile. These calls are the only
// moments a long evolve sees Python, so each one looks for the signal.
template <typename TCall> std::invoke_result_t<TCall&> CallPython(TCall&& Call) {
    py::gil_scoped_acquire Held;
    if constexpr (std::is_void_v<std::invoke_result_t<TCall&>>) {
        Call();
        CheckSignals();
    } else {
        auto Answer = Call();
        CheckSignals();
        return Answer;
    }
}

} // namespace QuenlorPython
