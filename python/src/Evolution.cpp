/*
 * Binds the genetic operators, the population and the evolve loop to Python. Evolve turns its
 * Python arguments into settings, enters the population in the Evolving map and lets go of the GIL
 * around the library's loop; each fitness or callback call then comes back into Python through
 * CallPython. Accessors of a population go through Readable or Changeable, which consult that map,
 * so a half-bred generation is not seen from another thread. The enumeration tables are filled by
 * BindEvolution and must be there before an operator or a stop reason is converted. Pickling
 * writes a tuple of fixed order that PopulationFromState checks and reads back by position.
 */
#include "Arrays.h"
#include "Bindings.h"
#include "Enums.h"
#include "Helpers.h"
#include "Network.h"

#include <Quenlor/Evolution.h>
#include <Quenlor/NetworkFile.h>
#include <Quenlor/Population.h>

#include <pybind11/stl.h>

#include <Python.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

// A population holds vectors of move-only members, which std::is_copy_constructible cannot see:
// told here, pybind11 moves populations instead of trying to copy them.
namespace pybind11::detail {
template <> struct is_copy_constructible<Quenlor::TPopulation> : std::false_type {};
} // namespace pybind11::detail

namespace QuenlorPython {

using Quenlor::TPopulation;

namespace {

// A generation's report as Python keeps it: the scores copied, since the loop's span is valid
// during the callback only.
struct TPyReport {
    std::int64_t Generation = 0;
    double BestScore = 0.0;
    std::int32_t BestMember = 0;
    double MeanScore = 0.0;
    // This is a Python object, so a report may be made, copied or destroyed only with the GIL
    // held.
    py::array_t<double> Scores;
};

TPyReport ReportOf(const Quenlor::TGenerationReport& R) {
    // The values stand in the order of TPyReport's fields; moving a field there without moving it
    // here could swap two numbers silently. VectorArray allocates a numpy array, which is why
    // Evolve calls this inside CallPython.
    return {R.Generation, R.BestScore, R.BestMember, R.MeanScore, VectorArray(R.Scores)};
}

// The populations that an evolve works on without the GIL, each with the thread that evolves
// it; read and changed only with the GIL held. Another thread that would read such a population
// is refused rather than made to wait: a wait would last the whole evolve, and would deadlock a
// callback that waits for that thread. The evolving thread itself may read it (in its fitness
// or callback), but changes nothing in it until the evolve returns.
std::unordered_map<const TPopulation*, std::thread::id> Evolving;

const std::string InUseElsewhere =
    "this Population is being evolved in another thread: use it once evolve has returned (or "
    "from that evolve's callback)";

// P for reading: refused while another thread evolves it.
const TPopulation& Readable(const TPopulation& P) {
    // The map is keyed by the object's address, so a clone of a population under evolution has no
    // entry and is free to use. No entry means that any thread may read; an entry of this same
    // thread means that the call comes from the fitness or the callback.
    const auto Found = Evolving.find(&P);
    if (Found != Evolving.end() && Found->second != std::this_thread::get_id())
        throw std::runtime_error(InUseElsewhere);
    return P;
}

// P for changing (What names the change): refused while any thread evolves it.
TPopulation& Changeable(TPopulation& P, const std::string& What) {
    // Readable goes first so that another thread gets the message about waiting for evolve to
    // return. An entry still found after it must be this thread's own, as when a callback assigns
    // population.genes, and that is refused with the second message.
    Readable(P);
    if (Evolving.contains(&P))
        throw std::runtime_error(What + ": this Population is being evolved by this thread; its "
                                        "fitness and callback may read it, not change it");
    return P;
}

// Marks P as evolved by this thread for its lifetime; made and ended with the GIL held.
class TEvolvingMark {
  public:
    // Changeable runs before the entry is made. When a callback calls evolve on the population it
    // was called for, the throw happens in this initializer, so the inner mark never exists, its
    // destructor does not run and the outer evolve's entry stays in place.
    explicit TEvolvingMark(TPopulation& P) : Population(&Changeable(P, "evolve")) {
        Evolving.emplace(Population, std::this_thread::get_id());
    }
    // Runs when an evolve throws as well as when it returns; otherwise a failed fitness would
    // leave the population locked for good. The scopes that release the GIL in Evolve are nested
    // inside the mark's, so the GIL is back by the time the map is changed.
    ~TEvolvingMark() { Evolving.erase(Population); }
    // With two marks for one population, the first to end would erase the entry while the other's
    // evolve still ran.
    TEvolvingMark(const TEvolvingMark&) = delete;
    TEvolvingMark& operator=(const TEvolvingMark&) = delete;

  private:
    // Not owned: it serves as the key in Evolving, and the population must stay at this address as
    // long as the mark lives.
    const TPopulation* Population;
};

py::array_t<double> Genes(const TPopulation& P) {
    const auto Count = static_cast<std::size_t>(P.NumGenes());
    // The library keeps the genes in one flat run, member after member. With 100 members of 9
    // genes, number 23 of the 900 becomes row 2, column 5 of the array.
    return MatrixArray(P.Genes(), static_cast<std::size_t>(P.Size()), Count);
}

// What a fitness function returned for Member as its score: a number as float() takes it (a
// numpy scalar or 0-d array too), or TypeError naming the fitness and the member.
double ScoreOf(const py::handle Answer, std::size_t Member) {
    // Text goes straight to the type error at the end: a returned "0.5" is not read as a score.
    const bool Text = PyUnicode_Check(Answer.ptr()) || PyBytes_Check(Answer.ptr()) ||
                      PyByteArray_Check(Answer.ptr());
    if (!Text) {
        const double Value = PyFloat_AsDouble(Answer.ptr());
        // PyFloat_AsDouble reports failure as -1.0, which is also a legal score. A fitness that
        // returns -1 leaves no Python error pending and its score is passed on; the value counts
        // as a failure only together with a pending error.
        if (Value != -1.0 || PyErr_Occurred() == nullptr)
            return Value;
        // An error other than TypeError, such as a ValueError raised by the answer's own
        // __float__, is the script's and goes on unchanged.
        if (!PyErr_ExceptionMatches(PyExc_TypeError))
            throw py::error_already_set();
        // The pending error must be cleared before more Python runs: the attribute lookup and the
        // str() below may not be called with one set.
        PyErr_Clear();
    }
    // Arrays are described by shape because their type name would not show the mistake: a fitness
    // that gives three numbers for the first member is told "an array of shape (3,) for member 0".
    // Converting the shape to a tuple gives that form for array types that keep it in another
    // sequence.
    const py::object Shape = py::getattr(Answer, "shape", py::none());
    const std::string What = Shape.is_none()
                                 ? TypeName(Answer)
                                 : "an array of shape " + std::string(py::str(py::tuple(Shape)));
    throw py::type_error("the fitness function returned " + What + " for member " +
                         std::to_string(Member) + ": it must return one number");
}

// The named sets of operators.
enum class TPreset { Game, Real };

// The module's enumerations, made when the module is.
std::optional<TPyEnum<Quenlor::TSelection>> Selections;
std::optional<TPyEnum<Quenlor::TCrossover>> Crossovers;
std::optional<TPyEnum<Quenlor::TMutation>> Mutations;
std::optional<TPyEnum<TPreset>> Presets;
std::optional<TPyEnum<Quenlor::TStopReason>> StopReasons;

Quenlor::TOperators OperatorsOf(TPreset Preset) {
    // Whatever is not Game gives the real-valued set, so a third preset needs a branch here as
    // well as a line in the Presets table.
    return Preset == TPreset::Game ? Quenlor::GameOperators() : Quenlor::RealValuedOperators();
}

// The operators given to evolve: an Operators, or a preset as a member or its name.
Quenlor::TOperators OperatorsOf(const py::handle& Given) {
    // The cast gives a copy. A callback that later changes the Operators object it passed does not
    // alter the run in progress, and MakeOperators can edit what it gets without touching the
    // object it started from.
    if (py::isinstance<Quenlor::TOperators>(Given))
        return Given.cast<Quenlor::TOperators>();
    return OperatorsOf(Presets->FromPython(Given, "operators"));
}

// Operators(preset, selection=..., ...): the preset's (or the Operators') set with each operator
// given (not None) in its place.
Quenlor::TOperators MakeOperators(const py::handle& Preset, const py::object& Selection,
                                  std::optional<std::int32_t> TournamentSize,
                                  std::optional<std::int32_t> Elitism, const py::object& Crossover,
                                  std::optional<double> CrossoverRate, const py::object& Mutation,
                                  std::optional<double> MutationRate,
                                  std::optional<double> MutationLow,
                                  std::optional<double> MutationHigh,
                                  std::optional<double> MutationStep) {
    // Works on a copy of the base set, so Operators(base, elitism=0) leaves base as it was.
    Quenlor::TOperators O = OperatorsOf(Preset);
    // Words are converted only when given: None is no entry of the table, and FromPython would
    // refuse it instead of keeping the preset's choice.
    if (!Selection.is_none())
        O.Selection = Selections->FromPython(Selection, "selection");
    // An empty optional keeps the base set's value. Operators("real", tournament_size=5) thus
    // draws tournaments of 5 and still keeps the 2 best, while an explicit elitism=0 does replace
    // the 2, since a given zero is not an empty optional.
    O.TournamentSize = TournamentSize.value_or(O.TournamentSize);
    O.Elitism = Elitism.value_or(O.Elitism);
    if (!Crossover.is_none())
        O.Crossover = Crossovers->FromPython(Crossover, "crossover");
    O.CrossoverRate = CrossoverRate.value_or(O.CrossoverRate);
    if (!Mutation.is_none())
        O.Mutation = Mutations->FromPython(Mutation, "mutation");
    O.MutationRate = MutationRate.value_or(O.MutationRate);
    O.MutationLow = MutationLow.value_or(O.MutationLow);
    O.MutationHigh = MutationHigh.value_or(O.MutationHigh);
    O.MutationStep = MutationStep.value_or(O.MutationStep);
    return O;
}

// evolve's keywords for single operators before Operators grouped them; accepted until 1.0.
constexpr const char* OldOperatorKeywords[] = {
    "selection", "tournament_size", "elitism",      "crossover",     "crossover_rate",
    "mutation",  "mutation_rate",   "mutation_low", "mutation_high", "mutation_step"};

// The operators evolve breeds with: `operators`, and in their place any old keyword in Old,
// through Operators itself, with a DeprecationWarning naming the replacement. Any other
// keyword is refused as Python refuses an unknown one.
Quenlor::TOperators EvolveOperators(const py::object& Operators, const py::kwargs& Old) {
    // The usual path: no old keyword, so no warning and no second trip through the Python class.
    if (Old.empty())
        return OperatorsOf(Operators);
    std::string Names;
    // All keywords are looked at before the warning is raised, so a misspelt one gives TypeError
    // even when old ones stand beside it. The names are collected on the way: selection and
    // elitism give "selection=, elitism=", which the message shows both as what was passed and as
    // what to write inside Operators(...).
    for (const auto& [Key, Value] : Old) {
        const std::string Name = py::str(Key);
        if (std::find_if(std::begin(OldOperatorKeywords), std::end(OldOperatorKeywords),
                         [&](const char* Known) { return Name == Known; }) ==
            std::end(OldOperatorKeywords))
            throw py::type_error("evolve() got an unexpected keyword argument '" + Name + "'");
        Names += (Names.empty() ? "" : ", ") + Name + "=";
    }
    const std::string Message = "evolve: " + Names +
                                " will be removed in 1.0; pass operators=quenlor.Operators(" +
                                "preset, " + Names + "...) instead";
    // A warning filter may turn the warning into an exception; the call then returns nonzero with
    // the error pending, and it has to be thrown for Python to see it. Level 1 points the warning
    // at the script's line that called evolve, as this function has no Python frame of its own.
    if (PyErr_WarnEx(PyExc_DeprecationWarning, Message.c_str(), 1) != 0)
        throw py::error_already_set();
    // Calling the bound class puts the old keywords through the same argument conversion, None
    // handling and word lookup as a script's own Operators(...) call. Operators goes in as the
    // preset argument, which may be a name, a Preset or an Operators, and the result is copied out
    // before the temporary object goes.
    return py::type::of<Quenlor::TOperators>()(Operators, **Old).cast<Quenlor::TOperators>();
}

// threads= before 1.0: a count of threads that never scored anything in Python (a Python
// fitness holds the GIL, a vectorized one is one call, an executor has workers of its own). Given,
// it warns and names what does use the cores; it is still checked as before (at least 1, and 1
// with an executor). None: not given.
std::int32_t EvolveThreads(const py::object& Threads) {
    // Not giving threads= must stay silent, so None is told apart from an explicit 1, which does
    // warn.
    if (Threads.is_none())
        return 1;
    const char* Message =
        "evolve: threads= will be removed in 1.0 and changes nothing: a Python fitness holds the "
        "GIL, so members are scored one after the other on the calling thread; pass "
        "vectorized=True (numpy over the whole population) or executor= to use the cores";
    if (PyErr_WarnEx(PyExc_DeprecationWarning, Message, 1) != 0)
        throw py::error_already_set();
    // The conversion follows the warning, so a value of the wrong type warns first and is then
    // refused. The range is not looked at here: EvolveOnExecutor insists on 1, and Evolve's
    // per-member branch passes a count below 1 on to the loop.
    return ValueAs<std::int32_t>(Threads, "threads", "an int");
}

// A population of its own with P's genes, fitness, source, generation, scores, record and
// hall of fame: all of it is held by value.
TPopulation ClonePopulation(const TPopulation& P) {
    // Returning by value from a reference makes the copy. The clone has an address of its own and
    // so no entry in Evolving: a callback may clone the population it is called for and change the
    // clone, though it may not change the original.
    return Readable(P);
}

// What a pickled population holds: everything an evolution's course depends on.
py::tuple PopulationState(const TPopulation& P) {
    Readable(P);
    // An empty vector means that no scores are kept. It is written as None, and
    // PopulationFromState then leaves Scores alone, so a restored population does not claim scores
    // for a generation that has yet to be scored.
    const py::object Scores =
        P.Scores.empty() ? py::object(py::none()) : py::object(py::cast(P.Scores));
    py::list Record;
    // PopulationFromState reads these seven values by position, so a value added or moved here
    // must be added or moved there, together with its count of 7.
    for (const Quenlor::TGenerationRecord& L : P.Record)
        Record.append(py::make_tuple(L.Generation, L.Best, L.Mean, L.Spread, L.Worst, L.Evaluations,
                                     L.Seconds));
    py::list Hall;
    for (const Quenlor::TFameEntry& E : P.HallOfFame)
        Hall.append(py::make_tuple(E.Genes, E.Score, E.Generation, E.Member));
    // Ten values in a fixed order, which PopulationFromState takes by index. The seed is that of
    // the random source as it stands now, not the one the population was first built with, so the
    // restored population draws on from this point.
    return py::make_tuple(P.NumInputs(), P.LayerSizes(), P.BinaryOutput(), Genes(P), P.Fitness,
                          P.Source.Seed(), P.Generation, Scores, Record, Hall);
}

// The first gene of Genes that is not a finite number, as "gene K of member M" (Row genes a
// member), or an empty text.
std::string FirstUnfinite(std::span<const double> Genes, std::size_t Row) {
    // The flat index splits by the row length: with 9 genes a member, index 23 is gene 5 of member
    // 2. Row must be at least 1, which the caller sees to.
    for (std::size_t K = 0; K < Genes.size(); ++K)
        if (!std::isfinite(Genes[K]))
            return "gene " + std::to_string(K % Row) + " of member " + std::to_string(K / Row);
    return {};
}

TPopulation PopulationFromState(const py::tuple& State) {
    // Checked before any index is used, since the state comes from a pickle and may have any
    // length. A state with more or fewer values is refused whole, not read in part.
    if (State.size() != 10)
        throw py::value_error("a pickled Population holds 10 values, got " +
                              std::to_string(State.size()));
    const std::string Whose = "a pickled Population's ";
    // Each value is converted with a name of its own, so a damaged pickle is refused with words
    // like "a pickled Population's layers" rather than with a bare cast error.
    const auto Inputs = ValueAs<std::int32_t>(State[0], Whose + "input count", "an int");
    const auto Layers =
        ValueAs<std::vector<std::int32_t>>(State[1], Whose + "layers", "a list of ints");
    const auto Binary = ValueAs<bool>(State[2], Whose + "binary", "a bool");
    const auto Rows = ValueAs<TInArray>(State[3], Whose + "genes", "an array of numbers");
    const auto Fitness =
        ValueAs<std::vector<std::int32_t>>(State[4], Whose + "fitness", "a list of ints");
    const auto Seed = ValueAs<std::uint32_t>(State[5], Whose + "seed", "an int");
    const auto Generation = ValueAs<std::int64_t>(State[6], Whose + "generation", "an int");
    // This must precede what follows: it proves that Rows has two dimensions, so that shape(1)
    // exists, and a row for each fitness, so that a first row can be cut from Genes whenever
    // Fitness is not empty.
    if (!HasShape(Rows, {static_cast<py::ssize_t>(Fitness.size()), AnyLength}))
        throw py::value_error("a pickled Population holds a row of genes and a fitness per member");
    // A view into Rows, valid because Rows lives to the end of the function.
    const std::span<const double> Genes = Values(Rows);
    // The row length is raised to at least 1 so that the helper cannot divide by zero when the
    // rows have no columns. Finite values are required before a network is built from the first
    // row or the population from all of them.
    if (const std::string Where =
            FirstUnfinite(Genes, std::max<std::size_t>(1, static_cast<std::size_t>(Rows.shape(1))));
        !Where.empty())
        throw py::value_error(Whose + Where + " is not a finite number");
    // A row of another length is refused as a network of the shape would refuse it.
    if (!Fitness.empty())
        Quenlor::MakeNetwork(Inputs, Layers, Binary,
                             Genes.first(static_cast<std::size_t>(Rows.shape(1))));
    // The genes are copied out of the numpy array, so the population keeps nothing of the pickle's
    // memory. The shape, genes and seed are fixed here; fitness, generation, scores, record and
    // hall of fame are filled in afterwards and checked together at the end.
    TPopulation P(Inputs, Layers, Binary, std::vector<double>(Genes.begin(), Genes.end()), Seed);
    P.Fitness = Fitness;
    P.Generation = Generation;
    // For None the vector stays as the constructor left it.
    if (!State[7].is_none()) {
        P.Scores =
            ValueAs<std::vector<double>>(State[7], Whose + "scores", "a list of numbers or None");
    }
    const auto Record = ValueAs<py::list>(State[8], Whose + "record", "a list");
    for (std::size_t K = 0; K < Record.size(); ++K) {
        const std::string Which = Whose + "record line " + std::to_string(K);
        const auto T = ValueAs<py::tuple>(Record[K], Which, "a tuple");
        // The length is tested before T[0] to T[6] are taken.
        if (T.size() != 7)
            throw py::value_error(Which +
                                  " holds 7 values (generation, best, mean, spread, "
                                  "worst, evaluations, seconds), got " +
                                  std::to_string(T.size()));
        // The order is the one PopulationState writes: generation, best, mean, spread, worst,
        // evaluations, seconds. Five of the seven are doubles, so two swapped by mistake would
        // still compile and load.
        P.Record.push_back({ValueAs<std::int64_t>(T[0], Which + "'s generation", "an int"),
                            ValueAs<double>(T[1], Which + "'s best score", "a number"),
                            ValueAs<double>(T[2], Which + "'s mean score", "a number"),
                            ValueAs<double>(T[3], Which + "'s spread", "a number"),
                            ValueAs<double>(T[4], Which + "'s worst score", "a number"),
                            ValueAs<std::int64_t>(T[5], Which + "'s evaluations", "an int"),
                            ValueAs<double>(T[6], Which + "'s seconds", "a number")});
    }
    const auto Hall = ValueAs<py::list>(State[9], Whose + "hall of fame", "a list");
    for (std::size_t K = 0; K < Hall.size(); ++K) {
        const std::string Which = Whose + "hall of fame entry " + std::to_string(K);
        const auto T = ValueAs<py::tuple>(Hall[K], Which, "a tuple");
        // As with a record line, the count comes before the indexes, and the position in the list
        // names the entry in every message.
        if (T.size() != 4)
            throw py::value_error(Which +
                                  " holds 4 values (genes, score, generation, member), "
                                  "got " +
                                  std::to_string(T.size()));
        // The length of an entry's genes is not compared with the population's here; this loop
        // looks only at types and counts, before the whole state goes to CheckPopulationState.
        Quenlor::TFameEntry Entry{
            ValueAs<std::vector<double>>(T[0], Which + "'s genes", "a list of numbers"),
            ValueAs<double>(T[1], Which + "'s score", "a number"),
            ValueAs<std::int64_t>(T[2], Which + "'s generation", "an int"),
            ValueAs<std::int32_t>(T[3], Which + "'s member", "an int")};
        // Moved, since the entry owns a whole vector of genes.
        P.HallOfFame.push_back(std::move(Entry));
    }
    // What a population file may not hold, a pickle may not either: its later save must load.
    // The members' genes were checked above, as no population can be built with others.
    Quenlor::CheckPopulationState(P, "a pickled Population: ");
    return P;
}

// Scores each generation on a concurrent.futures.Executor: quenlor.executor sends the members'
// genes in batches to workers that rebuild the networks, and gives the scores back by member
// index. Breeding and the population's source stay on this thread, so the run is the one that
// scoring here would give.
Quenlor::TEvolutionResult EvolveOnExecutor(TPopulation& P, const py::function& Fitness,
                                           bool Vectorized, std::int32_t Threads,
                                           const py::object& Executor,
                                           const Quenlor::TEvolutionSettings& S,
                                           const Quenlor::TGenerationCallback& Report) {
    // The three refusals come before the scorer is made, so a wrong combination of arguments sends
    // nothing to the workers.
    if (Vectorized)
        throw py::value_error("executor scores members one by one: it takes a fitness of one "
                              "network, not vectorized=True");
    if (Threads != 1)
        throw py::value_error("executor scores members in its own workers: threads must be 1 "
                              "with it, got " +
                              std::to_string(Threads));
    // Asks for the one method and not for a base class, so an executor that merely behaves like
    // one is accepted. Having submit does not prove more than that: other faults show when the
    // scorer uses it.
    if (!py::hasattr(Executor, "submit"))
        throw py::type_error("executor must be a concurrent.futures.Executor, not " +
                             std::string(py::str(Executor.get_type().attr("__name__"))));
    // One scorer for the whole evolve, so that the fitness travels to each worker once rather
    // than with every batch.
    const py::object ScorePopulation =
        py::module_::import("quenlor.executor")
            .attr("Scorer")(Executor, Fitness, P.NumInputs(), P.LayerSizes(), P.BinaryOutput());
    // Count is the number of genes in a member and Out has a place for each member, so the array
    // sent has Out.size() rows and Count columns: 100 x 9 for 100 members of 9 genes. Swapping the
    // two would still hold 900 numbers, but cut them into wrong members.
    const Quenlor::TPopulationFitness Scores = [&](std::span<const double> Genes,
                                                   std::int32_t Count, std::span<double> Out) {
        CallPython([&] {
            const TInArray Answer = ArrayOf(
                ScorePopulation(MatrixArray(Genes, Out.size(), static_cast<std::size_t>(Count))));
            // Checked before the copy, because an answer longer than Out would be written past its
            // end. It is a logic_error, unlike the vectorized fitness's errors, since a wrong
            // shape here is the package's own fault and not the script's.
            if (!Answer || !HasShape(Answer, {static_cast<py::ssize_t>(Out.size())}))
                throw std::logic_error("quenlor.executor.Scorer gave no score per member");
            std::ranges::copy(Values(Answer), Out.begin());
        });
    };
    // Declared last on purpose: locals go in reverse order, so the GIL is taken back before the
    // lambda and ScorePopulation are destroyed, and dropping a Python reference needs it.
    py::gil_scoped_release Free;
    return Quenlor::Evolve(P, Scores, S, Report);
}

py::dict Evolve(TPopulation& P, const py::function& Fitness, bool Vectorized,
                std::int64_t Generations, const py::object& Target, const py::object& Threads,
                const py::object& Callback, const py::object& Operators, std::int32_t HallOfFame,
                bool Progress, std::optional<std::int64_t> MaxEvaluations,
                const py::object& Executor, const py::kwargs& Old) {
    using namespace Quenlor;
    // All arguments are read and refused before the population is marked, so a wrong one leaves
    // the population unmarked and unchanged.
    TEvolutionSettings S;
    S.Threads = EvolveThreads(Threads);
    S.MaxGenerations = Generations;
    if (!Target.is_none()) {
        // True and False are ints to Python and would pass as numbers, making target=True a target
        // of 1; they are refused explicitly, as is text.
        if (PyBool_Check(Target.ptr()) || PyNumber_Check(Target.ptr()) == 0 ||
            PyUnicode_Check(Target.ptr()))
            throw py::type_error("target must be a number or None, not " +
                                 std::string(py::str(Target.get_type().attr("__name__"))));
        S.TargetScore = PyFloat_AsDouble(Target.ptr());
        // As in ScoreOf, -1.0 is a failure only with an error pending, so target=-1 is a valid
        // target. An int too large for a double passes the number check above and fails here with
        // Python's OverflowError.
        if (S.TargetScore == -1.0 && PyErr_Occurred() != nullptr)
            throw py::error_already_set();
    }
    S.Operators = EvolveOperators(Operators, Old);
    S.HallOfFame = HallOfFame;
    S.Progress = Progress;
    // None keeps the settings' own default, so the meaning of "no budget" is defined in one place,
    // in the library.
    S.MaxEvaluations = MaxEvaluations.value_or(S.MaxEvaluations);

    TGenerationCallback Report;
    // Without a callback Report stays as constructed, and the loop has no reason to enter Python
    // after a generation. The lambda may hold Callback by reference because the argument outlives
    // the whole call.
    if (!Callback.is_none())
        Report = [&Callback](const TGenerationReport& R) {
            // The loop calls this while the GIL is released, so everything that touches Python,
            // the making of the report included, happens inside CallPython.
            return CallPython([&] {
                const py::object Answer = Callback(ReportOf(R));
                // None means go on: a callback without a return statement gives None, which is
                // false in Python and would otherwise end the run after one generation.
                if (Answer.is_none())
                    return true;
                // Any other answer counts by its truth, so 0 or an empty list stops the run just
                // as False does. A negative result means that the test itself raised, as it does
                // for a numpy array of several elements, and that error is passed on.
                const int Truth = PyObject_IsTrue(Answer.ptr());
                if (Truth < 0)
                    throw py::error_already_set();
                return Truth == 1;
            });
        };

    // Made while the GIL is still held and before any branch releases it, so no other thread can
    // slip in between the check and the entry. It lasts to the end of the function, past the
    // reading of P.Record below.
    const TEvolvingMark Mark(P);
    TEvolutionResult Result;
    // The executor is looked at first, so that executor together with vectorized=True reaches the
    // refusal in EvolveOnExecutor instead of quietly ignoring one of them.
    if (!Executor.is_none()) {
        Result = EvolveOnExecutor(P, Fitness, Vectorized, S.Threads, Executor, S, Report);
    } else if (Vectorized) {
        const TPopulationFitness Scores = [&Fitness](std::span<const double> Genes,
                                                     std::int32_t Count, std::span<double> Out) {
            // The loop runs without the GIL, and the array for the script is a fresh copy: a
            // fitness that writes into it does not change the population.
            CallPython([&] {
                const py::object Given =
                    Fitness(MatrixArray(Genes, Out.size(), static_cast<std::size_t>(Count)));
                // Given is kept beside its converted form because the message has to name the type
                // the script really returned. A list of numbers converts and is accepted; a null
                // array means that numpy could make no doubles of it.
                const TInArray Answer = ArrayOf(Given);
                if (!Answer)
                    throw py::type_error(
                        "the fitness function must return one number per member (" +
                        std::to_string(Out.size()) + "), not " + TypeName(Given));
                // The shape must be exactly one dimension with an entry per member. For 100
                // members a single number, a (100, 1) column and 99 scores are all refused;
                // without this the copy below could overrun Out or leave scores unset.
                if (!HasShape(Answer, {static_cast<py::ssize_t>(Out.size())}))
                    throw py::value_error(
                        "the fitness function must return one score per member (" +
                        std::to_string(Out.size()) + ")");
                std::ranges::copy(Values(Answer), Out.begin());
            });
        };
        // Scoped to this branch: the GIL has to be back before the result's dict is built and
        // before the mark is removed.
        py::gil_scoped_release Free;
        Result = Quenlor::Evolve(P, Scores, S, Report);
    } else {
        // With one thread the loop scores the members in order, and a pass that fails ends the
        // evolve: the calls counted give the member's index for the messages.
        std::size_t Calls = 0;
        // Read once here and captured by value, so the lambda need not go back to the population
        // for it while the loop runs. It cannot be zero when the remainder is taken, as a member
        // is being scored then.
        const auto Size = static_cast<std::size_t>(P.Size());
        const TFitnessFunction Score = [&Fitness, &Calls, Size](TNeuralNet& Net) {
            return CallPython([&] {
                // The count runs on over the generations and wraps at the population's size: with
                // 100 members, calls 0 to 99 are the first pass scored and call 100 is member 0 of
                // the next. This holds because the members are scored in order on one thread.
                const std::size_t Member = Calls++ % Size;
                // The network is lent for this call only; the Python object may outlive it.
                const py::object Lent = py::cast(TPyNetwork(&Net));
                // A destructor ends the loan, so it also ends when the fitness throws. Net belongs
                // to the loop, and a script may have stored the lent object in a list; End is
                // declared after Lent and so goes first, while the Python object is still there.
                struct TEnd {
                    TPyNetwork* Network;
                    ~TEnd() { Network->EndLoan(); }
                } End{Lent.cast<TPyNetwork*>()};
                // The answer becomes a plain double before the loan ends and before CallPython
                // returns, so no Python object leaves the part that holds the GIL.
                return ScoreOf(Fitness(Lent), Member);
            });
        };
        // A Python callable runs only with the GIL held: workers would just wait for it, and
        // a Ctrl-C would wait for them. Members are scored on this thread, one after the other,
        // whatever threads= says (a count below 1 is still refused by the loop's checks).
        S.Threads = std::min(S.Threads, 1);
        // Score and Calls are declared outside this scope's guard and are captured by reference or
        // called from the loop, so they must stay alive until Evolve has returned.
        py::gil_scoped_release Free;
        Result = Quenlor::Evolve(P, Score, S, Report);
    }
    // The branches' release guards have ended, so the GIL is held again and Python objects may be
    // made.
    py::dict Out;
    Out["stop"] = StopReasons->ToPython(Result.Stop);
    Out["generation"] = Result.Last.Generation;
    Out["best_score"] = Result.Last.BestScore;
    Out["best_member"] = Result.Last.BestMember;
    Out["mean_score"] = Result.Last.MeanScore;
    // Taken from the population's record, not from this call's result, so it includes earlier
    // calls: a call that adds 1000 evaluations to a record already at 1000 reports 2000.
    Out["evaluations"] = P.Record.back().Evaluations;
    return Out;
}

} // namespace

void BindEvolution(py::module_& M) {
    using Quenlor::TCrossover;
    using Quenlor::TMutation;
    using Quenlor::TOperators;
    using Quenlor::TSelection;
    using Quenlor::TStopReason;
    // The enumeration holders are empty until these calls, and the conversions dereference them
    // unchecked, so they are filled before anything that uses them is bound. A table must list
    // each value that can reach it: ToPython throws logic_error for a value it does not find, so a
    // new operator in the library needs a line here too.
    Selections.emplace(
        M, "Selection", "How parents are chosen (Operators.selection).",
        std::vector<std::pair<TSelection, const char*>>{{TSelection::Roulette, "roulette"},
                                                        {TSelection::Tournament, "tournament"}});
    Crossovers.emplace(M, "Crossover", "How two parents' genes are combined (Operators.crossover).",
                       std::vector<std::pair<TCrossover, const char*>>{
                           {TCrossover::OnePoint, "one_point"}, {TCrossover::Uniform, "uniform"}});
    Mutations.emplace(
        M, "Mutation", "What a mutating gene becomes (Operators.mutation).",
        std::vector<std::pair<TMutation, const char*>>{{TMutation::Replace, "replace"},
                                                       {TMutation::ReplaceRange, "replace_range"},
                                                       {TMutation::AddUniform, "add_uniform"},
                                                       {TMutation::AddGaussian, "add_gaussian"}});
    Presets.emplace(M, "Preset", "The named sets of operators: Operators(Preset.REAL).",
                    std::vector<std::pair<TPreset, const char*>>{{TPreset::Game, "game"},
                                                                 {TPreset::Real, "real"}});
    // Evolve converts the stop reason after the run is over, so a reason missing from this table
    // would turn a finished evolution into an error.
    StopReasons.emplace(M, "StopReason", "Why evolve stopped (its result's stop).",
                        std::vector<std::pair<TStopReason, const char*>>{
                            {TStopReason::Target, "target"},
                            {TStopReason::Callback, "callback"},
                            {TStopReason::Generations, "generations"},
                            {TStopReason::Evaluations, "evaluations"}});

    // The py::arg names follow MakeOperators' parameters one for one. Those after kw_only are also
    // the names in OldOperatorKeywords, which lets EvolveOperators hand old keywords straight to
    // this constructor and lets __repr__ print a call it accepts.
    py::class_<TOperators>(M, "Operators", R"doc(The genetic operators that breed each generation.

Operators(preset="game", ...) starts from a named set, a Preset or its name (or another
Operators), and puts each operator given (not None) in its place:

- "game" (Operators.game()): roulette, one-point crossover at 0.7, a gene replaced by a draw from
  [0, 1) at 0.05, no elitism; it breeds exactly as quenlor.breed and the colour game.
- "real" (Operators.real()): for real weights and scores: tournaments of 3, the 2 best kept,
  one-point crossover at 0.7, an added Gaussian step of 0.5 at rate 0.2.

selection (a Selection: "roulette" or "tournament", with tournament_size), elitism (the best
members kept unchanged), crossover ("one_point" or "uniform", with crossover_rate), mutation
("replace", "replace_range" from mutation_low to mutation_high, "add_uniform" or
"add_gaussian" scaled by mutation_step) and mutation_rate. The words and the enumerations'
members are interchangeable. evolve checks the set against the population.)doc")
        .def(py::init(&MakeOperators), py::arg("preset") = "game", py::kw_only(),
             py::arg("selection") = py::none(), py::arg("tournament_size") = py::none(),
             py::arg("elitism") = py::none(), py::arg("crossover") = py::none(),
             py::arg("crossover_rate") = py::none(), py::arg("mutation") = py::none(),
             py::arg("mutation_rate") = py::none(), py::arg("mutation_low") = py::none(),
             py::arg("mutation_high") = py::none(), py::arg("mutation_step") = py::none())
        .def_static(
            "game", [] { return OperatorsOf(TPreset::Game); }, "The game's set: Operators().")
        .def_static(
            "real", [] { return OperatorsOf(TPreset::Real); },
            "The set for real weights and scores: Operators(\"real\").")
        .def_property(
            "selection", [](const TOperators& O) { return Selections->ToPython(O.Selection); },
            [](TOperators& O, const py::handle& V) {
                // FromPython throws before the assignment, so an unknown word raises ValueError
                // and leaves the set as it was.
                O.Selection = Selections->FromPython(V, "selection");
            },
            "How parents are chosen.")
        .def_readwrite("tournament_size", &TOperators::TournamentSize,
                       "The members drawn for each tournament: 1 to the population size.")
        .def_readwrite("elitism", &TOperators::Elitism,
                       "How many of the best members go on unchanged: 0 to the size less 1.")
        .def_property(
            "crossover", [](const TOperators& O) { return Crossovers->ToPython(O.Crossover); },
            [](TOperators& O, const py::handle& V) {
                O.Crossover = Crossovers->FromPython(V, "crossover");
            },
            "How parents' genes are combined.")
        .def_readwrite("crossover_rate", &TOperators::CrossoverRate,
                       "A child is crossed when its crossover draw is at most this: 0 to 1.")
        .def_property(
            "mutation", [](const TOperators& O) { return Mutations->ToPython(O.Mutation); },
            [](TOperators& O, const py::handle& V) {
                O.Mutation = Mutations->FromPython(V, "mutation");
            },
            "What a mutating gene becomes.")
        .def_readwrite("mutation_rate", &TOperators::MutationRate,
                       "A gene mutates when its mutation draw is at most this: 0 to 1.")
        .def_readwrite("mutation_low", &TOperators::MutationLow,
                       "The lower end of replace_range's interval.")
        .def_readwrite("mutation_high", &TOperators::MutationHigh,
                       "The upper end of replace_range's interval, above mutation_low.")
        .def_readwrite("mutation_step", &TOperators::MutationStep,
                       "The scale of add_uniform's and add_gaussian's steps.")
        .def(
            "__eq__",
            [](const TOperators& A, const py::object& B) -> py::object {
                // NotImplemented, not False: Python then lets the other operand try and falls back
                // to identity, so comparing with a string such as "game" gives False without an
                // error.
                if (!py::isinstance<TOperators>(B))
                    return py::reinterpret_borrow<py::object>(Py_NotImplemented);
                const auto& O = B.cast<const TOperators&>();
                // All ten values count, even those the chosen operators do not use: two roulette
                // sets with different tournament_size are unequal. A field added to the operators
                // has to be added here, or sets that differ in it would compare equal.
                return py::bool_(
                    A.Selection == O.Selection && A.TournamentSize == O.TournamentSize &&
                    A.Elitism == O.Elitism && A.Crossover == O.Crossover &&
                    A.CrossoverRate == O.CrossoverRate && A.Mutation == O.Mutation &&
                    A.MutationRate == O.MutationRate && A.MutationLow == O.MutationLow &&
                    A.MutationHigh == O.MutationHigh && A.MutationStep == O.MutationStep);
            },
            py::arg("other"))
        .def("__repr__", [](const py::object& O) {
            std::string Out = "quenlor.Operators(";
            const char* Sep = "";
            // The keyword list serves here as a list of attribute names, so each must also be
            // bound as a property above. Because every operator is written out, the text needs no
            // preset: evaluating it gives an equal set whichever preset the original came from.
            for (const char* Name : OldOperatorKeywords) {
                // Read through the Python attribute rather than the C++ field, so one loop handles
                // ints, floats and enumerations alike.
                const py::object Value = O.attr(Name);
                // An enumeration's member as its word, as the constructor takes it.
                Out += Sep + std::string(Name) + "=" +
                       std::string(
                           py::repr(py::hasattr(Value, "value") ? Value.attr("value") : Value));
                // Empty for the first name and a comma from then on.
                Sep = ", ";
            }
            return Out + ")";
        });
    // No constructor is bound, so scripts receive reports but cannot make them. The attributes
    // cannot be reassigned, yet scores is an ordinary array: writing into it changes the report's
    // copy and not the evolution.
    py::class_<TPyReport>(M, "GenerationReport",
                          "What one generation gave, as the callback sees it.")
        .def_readonly("generation", &TPyReport::Generation, "The generation, counted from 1.")
        .def_readonly("best_score", &TPyReport::BestScore, "The highest score.")
        .def_readonly("best_member", &TPyReport::BestMember,
                      "The member with the highest score (of several, the lowest index).")
        .def_readonly("mean_score", &TPyReport::MeanScore, "The mean score.")
        .def_readonly("scores", &TPyReport::Scores, "Every member's score, member i at index i.");

    // A new accessor must pass P through Readable or Changeable before it touches it, since evolve
    // works on this same object with the GIL released and holding the GIL alone protects nothing.
    py::class_<TPopulation>(
        M, "Population", R"doc(Networks of one shape, their genes and a random source of their own.

Population(inputs, layers, size, seed, binary=True, start=None) builds ``size`` networks one
after the other from Random(seed) and gives them their first weights as ``start`` says (None:
Start.rule(), each weight -1 or 0; Start.uniform(-1, 1) suits most problems of real weights):
everything an evolution's course depends on. quenlor.evolve breeds it. Each member's genes are
its network's weights in flat order: layer by layer from the input side, neuron by neuron, each
neuron's threshold first; a neuron gives the logistic 1 / (1 + 2.7183 ** -(sum - threshold))
of its weighted inputs, or 1 when the sum reaches the threshold and 0 otherwise when binary.

While quenlor.evolve runs on a population, any other thread that uses it (reads an attribute,
sets genes, saves, copies or pickles it, evolves it) gets RuntimeError at once rather than a
population halfway through a generation; the evolving thread's fitness and callback may read it
but not change it.)doc")
        .def(py::init([](std::int32_t Inputs, const std::vector<std::int32_t>& Layers,
                         std::int32_t Size, const py::handle Seed, bool Binary,
                         const py::object& Start) {
                 // The order differs from Python's: binary comes before size here. A bool and an
                 // int convert into each other silently, so arguments in the wrong order would
                 // compile and build another population.
                 return TPopulation(Inputs, Layers, Binary, Size, SeedOf(Seed), StartOf(Start));
             }),
             py::arg("inputs"), py::arg("layers"), py::arg("size"), py::arg("seed"),
             py::arg("binary") = true, py::arg("start") = py::none())
        .def_property_readonly(
            "size", [](const TPopulation& P) { return Readable(P).Size(); }, "The members' count.")
        .def_property_readonly(
            "gene_count", [](const TPopulation& P) { return Readable(P).NumGenes(); },
            "The genes of each member: a network's weight count.")
        .def_property_readonly(
            "layers", [](const TPopulation& P) { return Readable(P).LayerSizes(); },
            "Each layer's neuron count, from the input side.")
        .def_property_readonly(
            "inputs", [](const TPopulation& P) { return Readable(P).NumInputs(); },
            "The inputs of each network.")
        .def_property_readonly(
            "binary", [](const TPopulation& P) { return Readable(P).BinaryOutput(); },
            "True when the networks' neurons give 0 or 1.")
        .def_property_readonly(
            "generation", [](const TPopulation& P) { return Readable(P).Generation; },
            "The generations bred so far: the next one evaluated is generation + 1.")
        .def_property_readonly(
            "seed", [](const TPopulation& P) { return Readable(P).Source.Seed(); },
            "The seed of the population's random source as it stands.")
        .def_property(
            "genes", [](const TPopulation& P) { return Genes(Readable(P)); },
            [](TPopulation& P, const TInArray& Given) {
                // Comes before the shape is read, so that a population in use elsewhere is refused
                // without being looked at.
                Changeable(P, "genes");
                const auto Expected = static_cast<py::ssize_t>(P.NumGenes());
                // The shape must match in both dimensions: a population of 100 members with 9
                // genes takes (100, 9) and refuses a flat array of 900, although the count is the
                // same. What arrives is already converted to doubles in C order, so its values can
                // be handed on as one flat run.
                if (!HasShape(Given, {P.Size(), Expected}))
                    throw py::value_error("genes: the population takes an array of shape (" +
                                          std::to_string(P.Size()) + ", " +
                                          std::to_string(Expected) + ")");
                P.PutGenes(Values(Given));
            },
            "Every member's genes: a 2-D array, members x genes (a copy). Setting it gives each "
            "member the row of its index (finite values) and forgets kept scores.")
        .def_property_readonly(
            "fitness", [](const TPopulation& P) { return Readable(P).Fitness; },
            "Each member's Fitness as the last evaluation left it: its whole score with the "
            "roulette, 0 with the tournament (the scores themselves are in scores).")
        .def_property_readonly(
            "scores",
            [](const TPopulation& P) -> py::object {
                // The declared return type is needed because the two branches give different
                // Python types. The array is a copy, so writing into it does not alter the scores
                // the next evolve breeds from.
                if (Readable(P).Scores.empty())
                    return py::none();
                return py::object(VectorArray(P.Scores));
            },
            "The scores of the generation the population holds, when an evolution stopped "
            "after scoring it (None otherwise): the next evolve breeds from them instead of "
            "scoring that generation again, and save keeps them.")
        .def_property_readonly(
            "record", [](const TPopulation& P) { return RecordList(Readable(P).Record); },
            R"doc(The record of the evolutions of this population, a dict per generation scored,
oldest first (a copy): generation; best, mean and worst score; spread, the scores' standard
deviation about their mean (numpy.std's; mean and spread are the exact values correctly
rounded, the same bits on every machine and in any member order); evaluations, the fitness evaluations from the record's first
generation to this one; seconds, the generation's wall time (breeding, scoring, callback), the
one value that differs between two runs of a seed. pandas.DataFrame(population.record) makes a
table of it; quenlor.save_record writes it as CSV. save and load keep it.)doc")
        .def_property_readonly(
            "hall_of_fame",
            [](const TPopulation& P) { return HallOfFameList(Readable(P).HallOfFame); },
            R"doc(The best members ever seen by evolve(..., hall_of_fame=N), best first (a copy):
a dict each with score, generation, member (its index in that generation) and genes (load them
into a Network of the population's shape through its weights). A tie goes to the earlier
generation, then to the lower member index; a member whose genes are already in it (a copy kept
by elitism) does not enter again. save and load keep it.)doc")
        .def(
            "network",
            [](const TPopulation& P, std::int32_t I) {
                // Negative numbers are not counted from the end as in a Python list: network(-1)
                // raises IndexError. The sign is tested first, so Readable is reached only for a
                // member number of 0 or more.
                if (I < 0 || I >= Readable(P).Size())
                    throw py::index_error("member " + std::to_string(I) + " of " +
                                          std::to_string(P.Size()));
                return TPyNetwork(P.Network(I));
            },
            py::arg("member"), "A copy of member's network.")
        .def(
            "save",
            [](const TPopulation& P, const py::object& Path) {
                // The path is converted first, so an unusable one fails before the text of a large
                // population is built.
                const std::string File = PathText(Path);
                // The text is made with the GIL held, so that no other thread changes the
                // population meanwhile; only the writing goes without it.
                WriteOutput(File, Quenlor::PopulationToText(Readable(P)));
            },
            py::arg("path"),
            "Writes the population file (genes, seed, generation, the scores of a stopped "
            "evolution, the record and the hall of fame); an evolution of the loaded file "
            "continues exactly as this one would, its record and hall of fame too.")
        .def("__copy__", &ClonePopulation,
             "A population of its own with the same genes, fitness, source, generation, scores, "
             "record and hall of fame: it evolves as this one would (copy.copy and copy.deepcopy "
             "alike).")
        .def(
            "__deepcopy__",
            [](const TPopulation& P, const py::object&) { return ClonePopulation(P); },
            py::arg("memo"), "As __copy__.")
        .def(py::pickle(&PopulationState, &PopulationFromState))
        .def_static(
            "load", [](const py::object& Path) { return Quenlor::LoadPopulation(PathText(Path)); },
            py::arg("path"), "Reads a population file; quenlor.Error when it is damaged.");
    // Must follow the class definition: py::pickle above is what gives the class its __setstate__,
    // which a script could otherwise call on a population that already exists.
    RefuseSetStateWhenLive(M.attr("Population"));

    // The names follow Evolve's parameters one for one; everything after fitness must be given by
    // keyword. Evolve's last parameter has no py::arg because pybind11 gathers unmatched keywords
    // there, so a misspelt name is not refused by pybind11 but by EvolveOperators. The default
    // "game" is plain text that goes through the Presets table at each call.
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
