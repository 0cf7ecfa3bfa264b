/*
 * Runs an evolution for Python: it turns evolve's arguments into the library's settings, wraps the
 * Python fitness and callback as C++ functions, and gives the outcome back as a dict. Arguments
 * are read with the GIL held; the library's loop then runs without it, and each wrapper takes it
 * back through CallPython for one call. The fitness goes one of three ways: to an executor, to one
 * call over the whole gene matrix, or to one call per member. The binding functions at the end
 * must run before evolve is used, as it relies on the enumeration and the report class they
 * register.
 */
#include "Arrays.h"
#include "Bindings.h"
#include "Enums.h"
#include "Executor.h"
#include "Helpers.h"
#include "Network.h"
#include "Operators.h"
#include "Population.h"

#include <Quenlor/Evolution.h>

#include <pybind11/stl.h>

#include <Python.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace QuenlorPython {

using Quenlor::TPopulation;

namespace {

// A generation's report as Python keeps it: the scores copied, since the loop's span is valid
// during the callback only.
struct TPyReport {
    // ReportOf fills the fields by position, so their order here must match its braces.
    std::int64_t Generation = 0;
    double BestScore = 0.0;
    std::int32_t BestMember = 0;
    double MeanScore = 0.0;
    py::array_t<double> Scores;
};

// Makes a numpy array, so it needs the GIL: Evolve calls it inside CallPython for that reason.
TPyReport ReportOf(const Quenlor::TGenerationReport& R) {
    return {R.Generation, R.BestScore, R.BestMember, R.MeanScore, VectorArray(R.Scores)};
}

// What a fitness function returned for Member as its score: a number as float() takes it (a
// numpy scalar or 0-d array too), or TypeError naming the fitness and the member.
double ScoreOf(const py::handle Answer, std::size_t Member) {
    // Text is turned away before any conversion is tried, so a fitness that returns "12" gets the
    // message below and never counts as 12.
    const bool Text = PyUnicode_Check(Answer.ptr()) || PyBytes_Check(Answer.ptr()) ||
                      PyByteArray_Check(Answer.ptr());
    if (!Text) {
        const double Value = PyFloat_AsDouble(Answer.ptr());
        // PyFloat_AsDouble gives -1.0 on failure, but -1.0 is a possible score too: it means
        // failure only with an error pending. A fitness that returns -1 leaves here as -1.0.
        if (Value != -1.0 || PyErr_Occurred() == nullptr)
            return Value;
        // Only a TypeError, the sign of an answer that is no number, gives way to the message
        // below. Another error, such as a ValueError from the answer's own __float__, reaches the
        // caller unchanged.
        if (!PyErr_ExceptionMatches(PyExc_TypeError))
            throw py::error_already_set();
        // The pending error has to go first: the attribute lookup and the text conversions below
        // must not run with one set.
        PyErr_Clear();
    }
    // An array is named by its shape, since its type alone would hide the cause: three scores give
    // "an array of shape (3,)", while a list gives "list".
    const py::object Shape = py::getattr(Answer, "shape", py::none());
    const std::string What = Shape.is_none()
                                 ? TypeName(Answer)
                                 : "an array of shape " + std::string(py::str(py::tuple(Shape)));
    throw py::type_error("the fitness function returned " + What + " for member " +
                         std::to_string(Member) + ": it must return one number");
}

// The module's enumeration of evolve's outcomes, made when the module is.
std::optional<TPyEnum<Quenlor::TStopReason>> StopReasons;

// threads= before 1.0: a count of threads that never scored anything in Python (a Python
// fitness holds the GIL, a vectorized one is one call, an executor has workers of its own). Given,
// it warns and names what does use the cores; it is still checked as before (at least 1, and 1
// with an executor). None: not given.
std::int32_t EvolveThreads(const py::object& Threads) {
    if (Threads.is_none())
        return 1;
    const char* Message =
        "evolve: threads= will be removed in 1.0 and changes nothing: a Python fitness holds the "
        "GIL, so members are scored one after the other on the calling thread; pass "
        "vectorized=True (numpy over the whole population) or executor= to use the cores";
    // A nonzero result means that the warning filters turned the warning into an exception, which
    // is then pending and has to be thrown. Stack level 1 places the warning at the Python line
    // that called evolve.
    if (PyErr_WarnEx(PyExc_DeprecationWarning, Message, 1) != 0)
        throw py::error_already_set();
    return ValueAs<std::int32_t>(Threads, "threads", "an int");
}

// Works in three stages: reads the settings into S and wraps the callback, runs the loop in the
// way chosen, then builds the dict from Result. The wrappers capture Fitness and Callback by
// reference, which holds because the loop ends before this function returns.
py::dict Evolve(TPopulation& P, const py::function& Fitness, bool Vectorized,
                std::int64_t Generations, const py::object& Target, const py::object& Threads,
                const py::object& Callback, const py::object& Operators, std::int32_t HallOfFame,
                bool Progress, std::optional<std::int64_t> MaxEvaluations,
                const py::object& Executor, const py::kwargs& Old) {
    using namespace Quenlor;
    TEvolutionSettings S;
    S.Threads = EvolveThreads(Threads);
    S.MaxGenerations = Generations;
    if (!Target.is_none()) {
        // A bool is a number to Python, so without its own test target=True would run as a target
        // of 1.0.
        if (PyBool_Check(Target.ptr()) || PyNumber_Check(Target.ptr()) == 0 ||
            PyUnicode_Check(Target.ptr()))
            throw py::type_error("target must be a number or None, not " +
                                 std::string(py::str(Target.get_type().attr("__name__"))));
        S.TargetScore = PyFloat_AsDouble(Target.ptr());
        // As in ScoreOf, -1.0 alone is no failure: target=-1 is accepted. A complex number passes
        // the tests above, fails in the conversion and is thrown here.
        if (S.TargetScore == -1.0 && PyErr_Occurred() != nullptr)
            throw py::error_already_set();
    }
    // Old holds the keywords that match no named argument of evolve. They travel together with
    // operators= because the earlier single keywords replace parts of that set.
    S.Operators = EvolveOperators(Operators, Old);
    S.HallOfFame = HallOfFame;
    S.Progress = Progress;
    // With None the limit stays the one that TEvolutionSettings starts with.
    S.MaxEvaluations = MaxEvaluations.value_or(S.MaxEvaluations);

    TGenerationCallback Report;
    if (!Callback.is_none())
        Report = [&Callback](const TGenerationReport& R) {
            return CallPython([&] {
                const py::object Answer = Callback(ReportOf(R));
                // A callback without a return statement gives None, which has to mean going on:
                // its truth value would stop the run at the first report.
                if (Answer.is_none())
                    return true;
                // Any false value stops the run, not just False: 0 or an empty list gives Truth 0.
                // A negative Truth means that the test itself raised, as a numpy array of several
                // values does.
                const int Truth = PyObject_IsTrue(Answer.ptr());
                if (Truth < 0)
                    throw py::error_already_set();
                return Truth == 1;
            });
        };

    // Made after the checks above, so an argument refused there leaves P unmarked, and held until
    // this function returns or throws.
    const TEvolvingMark Mark(P);
    TEvolutionResult Result;
    if (!Executor.is_none()) {
        // Called with the GIL still held: it makes Python objects first and then releases the GIL
        // itself.
        Result = EvolveOnExecutor(P, Fitness, Vectorized, S.Threads, Executor, S, Report);
    } else if (Vectorized) {
        // Out has one place per member and Count is the genes per member, so 200 members of 10
        // genes arrive as 2000 values and are shown to the fitness as a 200 x 10 matrix.
        const TPopulationFitness Scores = [&Fitness](std::span<const double> Genes,
                                                     std::int32_t Count, std::span<double> Out) {
            CallPython([&] {
                const py::object Given =
                    Fitness(MatrixArray(Genes, Out.size(), static_cast<std::size_t>(Count)));
                // Tested apart from the shape, so that an answer that is no array of numbers
                // raises TypeError and a wrong count raises ValueError.
                const TInArray Answer = ArrayOf(Given);
                if (!Answer)
                    throw py::type_error(
                        "the fitness function must return one number per member (" +
                        std::to_string(Out.size()) + "), not " + TypeName(Given));
                // The answer must be one-dimensional: for 200 members (200,) passes, and a column
                // of shape (200, 1) is refused.
                if (!HasShape(Answer, {static_cast<py::ssize_t>(Out.size())}))
                    throw py::value_error(
                        "the fitness function must return one score per member (" +
                        std::to_string(Out.size()) + ")");
                std::ranges::copy(Values(Answer), Out.begin());
            });
        };
        // Other Python threads can run while the loop is between calls. Free ends with this block,
        // also when the loop throws, so the GIL is back for the dict below and for handing an
        // exception to Python.
        py::gil_scoped_release Free;
        Result = Quenlor::Evolve(P, Scores, S, Report);
    } else {
        // With one thread the loop scores the members in order, and a pass that fails ends the
        // evolve: the calls counted give the member's index for the messages.
        std::size_t Calls = 0;
        const auto Size = static_cast<std::size_t>(P.Size());
        const TFitnessFunction Score = [&Fitness, &Calls, Size](TNeuralNet& Net) {
            return CallPython([&] {
                // Calls runs on across generations: with a Size of 200, the call counted 404 (from
                // 0) is member 4 of the third generation scored.
                const std::size_t Member = Calls++ % Size;
                // The network is lent for this call only; the Python object may outlive it.
                const py::object Lent = py::cast(TPyNetwork(&Net));
                // The destructor ends the loan whether the fitness returns or raises. End is
                // declared after Lent and so destroyed before it, while the object it points into
                // still exists and the GIL is still held.
                struct TEnd {
                    TPyNetwork* Network;
                    ~TEnd() { Network->EndLoan(); }
                } End{Lent.cast<TPyNetwork*>()};
                return ScoreOf(Fitness(Lent), Member);
            });
        };
        // A Python callable runs only with the GIL held: workers would just wait for it, and
        // a Ctrl-C would wait for them. Members are scored on this thread, one after the other,
        // whatever threads= says (a count below 1 is still refused by the loop's checks).
        S.Threads = std::min(S.Threads, 1);
        py::gil_scoped_release Free;
        Result = Quenlor::Evolve(P, Score, S, Report);
    }
    py::dict Out;
    // StopReasons is dereferenced unchecked, so BindStopReason must have filled it.
    Out["stop"] = StopReasons->ToPython(Result.Stop);
    Out["generation"] = Result.Last.Generation;
    Out["best_score"] = Result.Last.BestScore;
    Out["best_member"] = Result.Last.BestMember;
    Out["mean_score"] = Result.Last.MeanScore;
    // Read from the record rather than from Result, as this is the population's running count.
    // back() needs at least one line, which a scored generation adds.
    Out["evaluations"] = P.Record.back().Evaluations;
    return Out;
}

} // namespace

// The reasons are listed by hand, so a value added to TStopReason needs a pair here as well. The
// strings are what scripts compare a result's stop with.
void BindStopReason(py::module_& M) {
    using Quenlor::TStopReason;
    StopReasons.emplace(M, "StopReason", "Why evolve stopped (its result's stop).",
                        std::vector<std::pair<TStopReason, const char*>>{
                            {TStopReason::Target, "target"},
                            {TStopReason::Callback, "callback"},
                            {TStopReason::Generations, "generations"},
                            {TStopReason::Evaluations, "evaluations"}});
}

// Without this registration pybind11 could not convert the report that Evolve hands to the
// callback, and the call would raise.
void BindGenerationReport(py::module_& M) {
    py::class_<TPyReport>(M, "GenerationReport",
                          "What one generation gave, as the callback sees it.")
        .def_readonly("generation", &TPyReport::Generation, "The generation, counted from 1.")
        .def_readonly("best_score", &TPyReport::BestScore, "The highest score.")
        .def_readonly("best_member", &TPyReport::BestMember,
                      "The member with the highest score (of several, the lowest index).")
        .def_readonly("mean_score", &TPyReport::MeanScore, "The mean score.")
        .def_readonly("scores", &TPyReport::Scores, "Every member's score, member i at index i.");
}

// The py::arg entries match Evolve's parameters by position, so a new option goes at the same
// place in both. Keywords not listed land in the trailing py::kwargs, which is how selection= and
// the other earlier names still get through.
void BindEvolve(py::module_& M) {
    M.def("evolve", &Evolve, py::arg("population"), py::arg("fitness"), py::kw_only(),
          py::arg("vectorized") = false, py::arg("generations") = 1000,
          py::arg("target") = py::none(), py::arg("threads") = py::none(),
          py::arg("callback") = py::none(), py::arg("operators") = "game",
          py::arg("hall_of_fame") = 0, py::arg("progress") = true,
          py::arg("max_evaluations") = py::none(), py::arg("executor") = py::none(),
          R"doc(Evolves population until the best score reaches target, callback returns False,
`generations` generations were evaluated in this call, or another generation would bring this
call's evaluations (one per member scored) past max_evaluations (None: no budget; at least the
population's size). Returns a dict: stop (a StopReason, equal to "target", "callback",
"generations" or "evaluations"), generation, best_score, best_member and mean_score of the last generation
evaluated, and evaluations, the record's count so far. The population then holds that generation
unbred with its scores: a later evolve
(also of the saved and loaded population) breeds it from them first, so that 100 generations
and then 100 more are the run of 200.

fitness takes one Network (lent for that call only) and returns its score; with
vectorized=True it takes the whole population's genes (a 2-D array, members x genes) and
returns one score per member. Higher is better; the roulette needs whole scores within 32 bits.
A Python callable holds the GIL, so members are scored on the calling thread one after the
other: a vectorized callable (numpy over the whole population) or an executor is the way to use
the cores. threads= changes nothing and will be removed in 1.0; given, it raises a
DeprecationWarning that says so (it must still be at least 1, and 1 with an executor).

callback(report) sees each generation's GenerationReport; returning False stops.
operators is an Operators, or the name of a preset ("game", the default, breeds exactly as
quenlor.breed and the colour game; "real" suits real weights and scores): for example
operators=quenlor.Operators("real", elitism=0). The single operators' keywords of earlier
versions (selection=, tournament_size=, elitism=, crossover=, crossover_rate=, mutation=,
mutation_rate=, mutation_low=, mutation_high=, mutation_step=) still replace the set's with a
DeprecationWarning, until 1.0.

Every generation scored adds a line to population.record (a list of dicts: generation, best,
mean, spread, worst, evaluations, seconds; see Population.record), which quenlor.save_record
writes as CSV and quenlor.save_record_chart draws. hall_of_fame=N keeps the N best members ever
seen in population.hall_of_fame (0 leaves it as it is). progress=True shows a progress line on
standard error once a call has run a second, when standard error is a terminal (never in a
pipe, a file or a notebook); progress=False turns it off. Neither changes a result.

executor, a concurrent.futures.Executor (a ProcessPoolExecutor, a Dask client's
get_executor(pure=False), ...), scores the members in its workers, in batches: each member's
float64 genes and the network's shape travel, the workers rebuild the networks
(quenlor.executor.score_members) and the scores come back by member index. Breeding and the
random source stay here, so a fitness that scores each member on its own alone gives the run
of scoring here, bit for bit. It takes a per-member fitness; the fitness must be
picklable (a process pool takes a top-level function; Dask pickles by value).

Ctrl-C raises KeyboardInterrupt (with an executor, after cancelling the batches not yet
started), and an error in fitness or callback is raised as it is, that of the lowest member
index when several members fail; the population is then as of its last whole generation, record
and hall of fame included.)doc");
}

} // namespace QuenlorPython
