#include "Bindings.h"
#include "Helpers.h"

#include "MainUnit/Colors.h"
#include "runs/Run.h"
#include "runs/SelfTest.h"
#include "runs/SettingsRules.h"
#include "runs/Study.h"
#include "runs/Sweep.h"

#include <pybind11/stl.h>

#include <Python.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace QuenlorPython {

using namespace MainUnit;

namespace {

namespace Rules = Headless::Runs;

// Whether Value is an integer as Python's own functions take one (numpy's too), but not a bool.
bool IsInteger(const py::handle Value) {
    return !PyBool_Check(Value.ptr()) && PyIndex_Check(Value.ptr());
}

// Whether Value is a real as a rate takes one: Python's float, or numpy's floating scalars
// (float32 included, which is no float subclass).
bool IsReal(const py::handle Value) {
    if (PyFloat_Check(Value.ptr()))
        return true;
    // numpy is loaded whenever the module is; its scalar types are looked up once.
    static PyObject* const Floating =
        py::object(py::module_::import("numpy").attr("floating")).release().ptr();
    const int Is = PyObject_IsInstance(Value.ptr(), Floating);
    if (Is < 0)
        throw py::error_already_set();
    return Is == 1;
}

// The integer Value as a double, exact up to 2^53 and huge (so out of every range) beyond.
double IntegerAsDouble(const py::handle Value) {
    const auto Index = py::reinterpret_steal<py::object>(PyNumber_Index(Value.ptr()));
    if (!Index)
        throw py::error_already_set();
    const double Number = PyLong_AsDouble(Index.ptr());
    if (Number == -1.0 && PyErr_Occurred() != nullptr) {
        PyErr_Clear();
        return PyObject_RichCompareBool(Index.ptr(), py::int_(0).ptr(), Py_LT) == 1 ? -HUGE_VAL
                                                                                    : HUGE_VAL;
    }
    return Number;
}

// A whole-number setting, refused by its rule.
std::uint64_t Whole(const Rules::TWholeRule& Rule, const py::handle Value) {
    if (!IsInteger(Value))
        throw py::type_error(Rules::ArgumentName(Rule.Setting) + " must be an int, not " +
                             TypeName(Value));
    const auto Index = py::reinterpret_steal<py::object>(PyNumber_Index(Value.ptr()));
    if (!Index)
        throw py::error_already_set();
    int Overflow = 0;
    const long long N = PyLong_AsLongLongAndOverflow(Index.ptr(), &Overflow);
    if (Overflow != 0 || N < 0 || static_cast<std::uint64_t>(N) < Rule.Min ||
        static_cast<std::uint64_t>(N) > Rule.Max)
        throw py::value_error(
            Rules::WholeRefusal(Rule, Rules::ArgumentName, std::string(py::str(Value))));
    return static_cast<std::uint64_t>(N);
}

// A setting of the algorithm given as a number: ints for the whole ones, ints or floats for the
// rates.
void ApplySetting(const Rules::TSweepSetting& Setting, const py::handle Value,
                  MainUnit::TCycleSettings& Cycle) {
    const bool Real = IsReal(Value) && !Setting.Whole;
    if (!IsInteger(Value) && !Real)
        throw py::type_error(Rules::ArgumentName(Setting.Name) +
                             (Setting.Whole ? " must be an int, not " : " must be a float, not ") +
                             TypeName(Value));
    const double Number = Real ? PyFloat_AsDouble(Value.ptr()) : IntegerAsDouble(Value);
    if (std::string Refusal = Rules::ApplyCycleSettingNumber(Setting, Rules::ArgumentName, Number,
                                                             std::string(py::str(Value)), Cycle);
        !Refusal.empty())
        throw py::value_error(Refusal);
}

MainUnit::TColorQuad Colours(const py::handle Value) {
    std::vector<std::string> Captions;
    std::string Shown;
    if (py::isinstance<py::str>(Value) || !py::isinstance<py::sequence>(Value)) {
        Shown = py::str(Value);
    } else {
        for (const py::handle Name : Value) {
            Captions.emplace_back(py::str(Name));
            Shown += (Shown.empty() ? "" : ",") + Captions.back();
        }
    }
    MainUnit::TColorQuad Quad{};
    if (std::string Refusal = Rules::ColoursProblem(Rules::ArgumentName, Captions, Shown, Quad);
        !Refusal.empty())
        throw py::value_error(Refusal);
    return Quad;
}

// The settings that run and study share, by their Python names; anything else is refused. Plain
// gets the cycle settings given, by their own names.
Headless::Runs::TRunSettings RunSettings(const py::dict& Given,
                                         std::vector<std::string_view>* Plain = nullptr) {
    Headless::Runs::TRunSettings S;
    for (const auto& [Key, Value] : Given) {
        const std::string Name = py::str(Key);
        std::string Setting = Name;
        std::ranges::replace(Setting, '_', '-');
        const Rules::TSweepSetting* Cycle =
            Name.find('-') == std::string::npos ? Rules::FindSweepSetting(Setting) : nullptr;
        if (Name == "ticks") {
            S.Ticks = Whole(Rules::TicksRule, Value);
        } else if (Name == "colors") {
            S.Colors = Colours(Value);
        } else if (Name == "randomize_every") {
            const auto K = Whole(Rules::RandomizeEveryOrNeverRule, Value);
            S.RandomizeEvery = K == 0 ? std::nullopt : std::optional(static_cast<std::int32_t>(K));
        } else if (Name == "perfect_only") {
            if (!PyBool_Check(Value.ptr()))
                throw py::type_error("perfect_only must be a bool, not " + TypeName(Value));
            S.PerfectOnly = Value.ptr() == Py_True;
        } else if (Cycle != nullptr) {
            ApplySetting(*Cycle, Value, S.Cycle);
            if (Plain != nullptr)
                Plain->push_back(Cycle->Name);
        } else {
            throw py::type_error("unexpected keyword argument '" + Name + "'");
        }
    }
    return S;
}

[[noreturn]] void RaiseQuenlorError(const std::string& Message) {
    const py::object Error = py::module_::import("quenlor._quenlor").attr("Error");
    PyErr_SetString(Error.ptr(), Message.c_str());
    throw py::error_already_set();
}

py::object RunOne(const py::handle Seed, const py::handle Ticks, const py::handle Colors,
                  const py::handle RandomizeEvery, const py::handle PerfectOnly,
                  const py::handle Population, const py::handle Hidden,
                  const py::handle CrossoverRate, const py::handle MutationRate) {
    py::dict Given;
    Given["ticks"] = Ticks;
    Given["colors"] = Colors;
    Given["randomize_every"] = RandomizeEvery;
    Given["perfect_only"] = PerfectOnly;
    Given["population"] = Population;
    Given["hidden"] = Hidden;
    Given["crossover_rate"] = CrossoverRate;
    Given["mutation_rate"] = MutationRate;
    Headless::Runs::TRunSettings Settings = RunSettings(Given);
    Settings.Seed = static_cast<std::uint32_t>(Whole(Rules::SeedRule, Seed));
    Headless::Runs::TRunResult Result;
    // Thrown out of the run when a signal's handler raised: the error stays pending on this
    // thread, to be raised once the GIL is back.
    struct TInterrupted {};
    try {
        py::gil_scoped_release Free;
        Quenlor::TRandom Source; // the run's own, so that other threads' draws never mix in
        // Told every 65536 ticks, a few hundredths of a second: the moments to look for Ctrl-C.
        const Headless::Runs::TTickProgress SeeSignals = [](std::uint64_t, std::uint64_t) {
            py::gil_scoped_acquire Held;
            if (PyErr_CheckSignals() != 0)
                throw TInterrupted{};
        };
        Result = Headless::Runs::Run(Settings, nullptr, nullptr, &Source, nullptr, SeeSignals);
    } catch (const TInterrupted&) {
        throw py::error_already_set();
    }
    if (Result.LimitError)
        RaiseQuenlorError(*Result.LimitError);
    // The keys and values of the runner's summary line.
    py::dict Summary;
    Summary["seed"] = Result.Seed;
    Summary["ticks"] = Result.Ticks;
    Summary["generations"] = Result.Generations;
    Summary["total"] = Result.TotalFitness;
    Summary["stop"] = Result.StopMessage ? py::cast(*Result.StopMessage) : py::none();
    return Summary;
}

// A value of a vary list: a number, or text as --vary takes it.
Headless::Runs::TSweepValue SweepValue(const Rules::TSweepSetting& Setting,
                                       const py::handle Value) {
    std::string Error;
    std::optional<Headless::Runs::TSweepValue> Taken;
    if (py::isinstance<py::str>(Value))
        Taken = Rules::ParseSweepValue(Setting, Value.cast<std::string>(), Error);
    else if (IsInteger(Value))
        Taken = Rules::SweepNumber(Setting, IntegerAsDouble(Value), Error);
    else if (IsReal(Value))
        Taken = Rules::SweepNumber(Setting, PyFloat_AsDouble(Value.ptr()), Error);
    else
        throw py::type_error("vary: " + std::string(Setting.Name) + ": a value must be a number");
    if (!Taken)
        throw py::value_error("vary: " + Error);
    return std::move(*Taken);
}

Headless::Runs::TSweepGrid Grid(const py::handle Vary) {
    Headless::Runs::TSweepGrid Out;
    if (Vary.is_none())
        return Out;
    if (!py::isinstance<py::dict>(Vary))
        throw py::type_error("vary must be a dict of a setting to a list of values");
    for (const auto& [Key, Values] : Vary.cast<py::dict>()) {
        std::string Name = py::str(Key);
        std::ranges::replace(Name, '_', '-');
        if (py::isinstance<py::str>(Values) || !py::isinstance<py::sequence>(Values))
            throw py::type_error("vary: " + Name + ": the values must be a list");
        std::string Error;
        if (!Out.Fits(Name, py::len(Values), Error))
            throw py::value_error("vary: " + Error);
        std::vector<Headless::Runs::TSweepValue> Taken;
        if (const Rules::TSweepSetting* Setting = Rules::FindSweepSetting(Name))
            for (const py::handle V : Values)
                Taken.push_back(SweepValue(*Setting, V));
        auto Axis = Rules::SweepAxisOf(Name, Taken, Error);
        if (!Axis || !Out.AddAxis(std::move(*Axis), Error))
            throw py::value_error("vary: " + Error);
    }
    return Out;
}

py::list Study(const py::handle Runs, const py::handle SeedFrom, const py::handle Jobs,
               const py::handle Vary, const py::handle Progress, const py::kwargs& Settings) {
    Headless::Runs::TStudySettings S;
    std::vector<std::string_view> Plain;
    S.Base = RunSettings(Settings, &Plain);
    S.Runs = Whole(Rules::StudyRule, Runs);
    S.SeedFrom = static_cast<std::uint32_t>(Whole(Rules::SeedFromRule, SeedFrom));
    S.Jobs = Jobs.is_none() ? std::max(1u, std::thread::hardware_concurrency())
                            : static_cast<unsigned>(Whole(Rules::JobsRule, Jobs));
    S.Grid = Grid(Vary);
    if (std::string Refusal = Rules::StudyProblem(S, Rules::ArgumentName, Plain); !Refusal.empty())
        throw py::value_error(Refusal);
    const std::uint64_t Total = Headless::Runs::SweepUnitCount(S.Runs, S.Grid.CellCount());
    if (const std::string Refusal =
            Headless::Runs::StudyMemoryRefusal(S, "jobs", "population", "hidden");
        !Refusal.empty()) {
        PyErr_SetString(PyExc_MemoryError, ("study: " + Refusal).c_str());
        throw py::error_already_set();
    }

    std::vector<Headless::Runs::TStudyRun> Done;
    Done.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(Total, 1u << 20)));
    // Ctrl-C or an error in progress asks the study to stop: the runs under way end within a few
    // thousand ticks, and the seeds already whole are still handed on.
    Headless::Runs::TStudyStop Stop;
    S.Stop = &Stop;
    std::optional<py::error_already_set> Raised;
    Headless::Runs::TStudyOutcome Outcome;
    {
        py::gil_scoped_release Free;
        Outcome = Headless::Runs::RunStudy(
            S, [&](const Headless::Runs::TStudyRun& Run) { Done.push_back(Run); },
            // Called on this thread between the workers' runs: the place to see Ctrl-C and to
            // call the user's progress.
            [&](std::uint64_t Count) {
                if (Stop.Requested())
                    return;
                py::gil_scoped_acquire Held;
                try {
                    if (!Progress.is_none())
                        Progress(Count, Total);
                    if (PyErr_CheckSignals() != 0)
                        throw py::error_already_set();
                } catch (py::error_already_set& E) {
                    Raised.emplace(std::move(E));
                    Stop.Request();
                }
            });
    }

    py::list Rows;
    const auto& Axes = S.Grid.Axes();
    for (const Headless::Runs::TStudyRun& Run : Done) {
        py::dict Row;
        Row["seed"] = Run.Result.Seed;
        for (std::size_t A = 0; A < Axes.size(); ++A) {
            std::string Column(Axes[A].Setting->Name);
            for (char& C : Column)
                if (C == '-')
                    C = '_';
            const double Value = Axes[A].Values[S.Grid.ValueIndex(Run.Cell, A)].Number;
            if (Axes[A].Setting->Whole)
                Row[Column.c_str()] = static_cast<std::int64_t>(Value);
            else
                Row[Column.c_str()] = Value;
        }
        Row["solved"] = Run.Result.StopMessage.has_value();
        Row["generations"] = Run.Result.Generations;
        Row["ticks"] = Run.Result.Ticks;
        Row["stop"] = Run.Result.StopMessage ? py::cast(*Run.Result.StopMessage) : py::none();
        Rows.append(std::move(Row));
    }
    if (Raised) {
        // The whole seeds' rows go with the exception, with the seed to go on from: Ctrl-C
        // raises StudyInterrupted, any other error is raised as it came, carrying them too when
        // its type takes attributes.
        const auto NextSeed = static_cast<std::uint64_t>(S.SeedFrom) + Outcome.Seeds;
        if (!Raised->matches(PyExc_KeyboardInterrupt)) {
            if (PyObject_SetAttrString(Raised->value().ptr(), "rows", Rows.ptr()) != 0 ||
                PyObject_SetAttrString(Raised->value().ptr(), "next_seed",
                                       py::int_(NextSeed).ptr()) != 0)
                PyErr_Clear();
            throw std::move(*Raised);
        }
        const py::object Interrupted =
            py::module_::import("quenlor._quenlor").attr("StudyInterrupted");
        py::object E = Interrupted("the study was interrupted; its whole seeds are in rows");
        E.attr("rows") = Rows;
        E.attr("next_seed") = NextSeed;
        PyErr_SetObject(Interrupted.ptr(), E.ptr());
        throw py::error_already_set();
    }
    return Rows;
}

// The self-test, printing what quenlor-run --self-test prints unless Quiet. Fault names a
// family to break on purpose (tests only).
bool SelfTest(bool Quiet, const std::string& Fault) {
    std::vector<Headless::Runs::TSelfTestDifference> Differences;
    {
        py::gil_scoped_release Free;
        Differences = Headless::Runs::SelfTestDifferences({Fault});
    }
    if (!Quiet)
        py::print(Headless::Runs::SelfTestReport(Differences), py::arg("end") = "",
                  py::arg("flush") = true);
    return Differences.empty();
}

// Stands for the Python exception type StudyInterrupted; never thrown in C++.
struct TStopRequested {};

} // namespace

void BindRuns(py::module_& M) {
    M.def("run", &RunOne, py::arg("seed"), py::arg("ticks") = 1000000,
          py::arg("colors") = py::make_tuple("Red", "Red", "Red", "Red"),
          py::arg("randomize_every") = 0, py::arg("perfect_only") = false,
          py::arg("population") = 20, py::arg("hidden") = 1, py::arg("crossover_rate") = 0.7,
          py::arg("mutation_rate") = 0.05,
          R"doc(One run of the colour game without a window, as quenlor-run --seed SEED runs it.

Returns the summary line as a dict: seed, ticks, generations, total, and stop (the message, or
None when the tick limit came first). colors are four names (Red, Violet, Blue, Green, Yellow,
Olive, in any letter case); randomize_every=K picks new colours every K generations (0: never).
The run holds no GIL and draws from a random source of its own.)doc");

    M.def(
        "study", &Study, py::arg("runs"), py::arg("seed_from") = 1, py::arg("jobs") = py::none(),
        py::arg("vary") = py::none(), py::arg("progress") = py::none(),
        R"doc(runs runs with the seeds seed_from, seed_from + 1, ..., as quenlor-run --study runs them.

Returns one dict per run, the rows of quenlor-run --study ... --csv in the same order: seed,
each varied setting (by its name with underscores), solved, generations, ticks and stop (None
when unsolved). vary maps a setting (crossover_rate, mutation_rate, hidden, population) to a
list of values; the runs then go through every combination, seed by seed. The other keyword
arguments are run's settings (ticks, colors, randomize_every, perfect_only, population,
hidden, crossover_rate, mutation_rate).

The runs go on jobs threads (None: one per core) without the GIL; progress(done, total), when
given, is called about five times a second on the calling thread. Ctrl-C (or an error raised by
progress) stops the study within a few thousand ticks of each run under way. Ctrl-C raises
StudyInterrupted (a KeyboardInterrupt) whose rows are those of the seeds finished in every cell,
seed_from to next_seed - 1, as a whole study of them would give; an error raised by progress is
raised as it came, with the same rows and next_seed attributes when its type takes them.)doc");
    M.def(
        "self_test", [](bool Quiet) { return SelfTest(Quiet, {}); }, py::arg("quiet") = false,
        R"doc(Whether this machine gives Quenlor's results, as quenlor-run --self-test checks it.

Computes a fixed set of families of cases (networks of several shapes, the logistic's hard
cases, breedings with every operator, evolutions and runs of the colour game) and compares a
digest of each with the one recorded with this version. Prints "this machine gives Quenlor's
results", or a line per family that differs with the digest expected and the one got, unless
quiet; returns True when every family agrees, else False. Run it on every machine before a
study is spread over several: a machine that gives False would not reproduce the others' runs.
Takes a few seconds, without the GIL.)doc");
    // The same with one family broken on purpose: how the tests see a failure reported.
    M.def("_self_test_with_fault", &SelfTest, py::arg("quiet"), py::arg("family"));

    static py::exception<TStopRequested> Interrupted(M, "StudyInterrupted",
                                                     PyExc_KeyboardInterrupt);
}

} // namespace QuenlorPython
