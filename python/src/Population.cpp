/*
 * Shows a population of networks to Python while an evolution may be changing it on a thread that
 * does not hold the GIL. The shared state is a table of the populations under evolution:
 * TEvolvingMark adds and removes entries, and the bindings go through Readable or Changeable
 * before they touch an existing population. Copies and pickles take the state by value. Unpickling
 * checks types, lengths and gene values first, then builds the population, fills in the rest and
 * has the library check the whole.
 */
#include "Population.h"

#include "Arrays.h"
#include "Bindings.h"
#include "Helpers.h"
#include "Network.h"

#include <Quenlor/NetworkFile.h>

#include <pybind11/stl.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

namespace QuenlorPython {

using Quenlor::TPopulation;

namespace {

// The populations that an evolve works on without the GIL, each with the thread that evolves
// it; read and changed only with the GIL held. Another thread that would read such a population
// is refused rather than made to wait: a wait would last the whole evolve, and would deadlock a
// callback that waits for that thread. The evolving thread itself may read it (in its fitness
// or callback), but changes nothing in it until the evolve returns.
std::unordered_map<const TPopulation*, std::thread::id> Evolving;

// Serves reads and changes alike, since Changeable asks Readable first.
const std::string InUseElsewhere =
    "this Population is being evolved in another thread: use it once evolve has returned (or "
    "from that evolve's callback)";

// P for reading: refused while another thread evolves it.
const TPopulation& Readable(const TPopulation& P) {
    // The key is the object's address, so a copy is not covered by its original's entry: a
    // callback may copy the population being evolved and change the copy freely.
    const auto Found = Evolving.find(&P);
    if (Found != Evolving.end() && Found->second != std::this_thread::get_id())
        throw std::runtime_error(InUseElsewhere);
    return P;
}

// P for changing (What names the change): refused while any thread evolves it.
TPopulation& Changeable(TPopulation& P, const std::string& What) {
    // The order decides the message. Another thread is turned away here and told to wait for
    // evolve; an entry found below can then only belong to this thread, whose fitness or callback
    // is attempting a change.
    Readable(P);
    if (Evolving.contains(&P))
        throw std::runtime_error(What + ": this Population is being evolved by this thread; its "
                                        "fitness and callback may read it, not change it");
    return P;
}

// A row for each member and a column for each gene. It does not check for a running evolution, so
// callers pass P through Readable first, as PopulationState and the genes getter do.
py::array_t<double> Genes(const TPopulation& P) {
    const auto Count = static_cast<std::size_t>(P.NumGenes());
    return MatrixArray(P.Genes(), static_cast<std::size_t>(P.Size()), Count);
}

// A population of its own with P's genes, fitness, source, generation, scores, record and
// hall of fame: all of it is held by value.
TPopulation ClonePopulation(const TPopulation& P) {
    // The return type is a value, so the copy is made here, after the check and from the reference
    // it returns.
    return Readable(P);
}

// What a pickled population holds: everything an evolution's course depends on.
py::tuple PopulationState(const TPopulation& P) {
    // One check covers all the direct reads of P below.
    Readable(P);
    // None stands for a generation without kept scores; unpickling then leaves the scores empty,
    // which restores the same state.
    const py::object Scores =
        P.Scores.empty() ? py::object(py::none()) : py::object(py::cast(P.Scores));
    // Record lines and fame entries become plain tuples, so the pickle needs no Python class for
    // them. Their order is the one in which PopulationFromState reads them back.
    py::list Record;
    for (const Quenlor::TGenerationRecord& L : P.Record)
        Record.append(py::make_tuple(L.Generation, L.Best, L.Mean, L.Spread, L.Worst, L.Evaluations,
                                     L.Seconds));
    py::list Hall;
    for (const Quenlor::TFameEntry& E : P.HallOfFame)
        Hall.append(py::make_tuple(E.Genes, E.Score, E.Generation, E.Member));
    // These ten values are addressed by position when unpickled, so adding or moving one means
    // changing PopulationFromState and its count too. The member count is not among them: it
    // follows from the fitness list and the rows of genes.
    return py::make_tuple(P.NumInputs(), P.LayerSizes(), P.BinaryOutput(), Genes(P), P.Fitness,
                          P.Source.Seed(), P.Generation, Scores, Record, Hall);
}

// The first gene of Genes that is not a finite number, as "gene K of member M" (Row genes a
// member), or an empty text.
std::string FirstUnfinite(std::span<const double> Genes, std::size_t Row) {
    // Genes lie member after member, so with Row 4 the index K = 6 is gene 6 % 4 = 2 of member 6 /
    // 4 = 1. Row must not be 0 when there are genes.
    for (std::size_t K = 0; K < Genes.size(); ++K)
        if (!std::isfinite(Genes[K]))
            return "gene " + std::to_string(K % Row) + " of member " + std::to_string(K / Row);
    return {};
}

// The reverse of PopulationState. Each value is converted along with a text that names it, so that
// an error can say which part of the pickle is wrong. Any exception leaves before a population is
// returned, so a half-filled one never reaches Python.
TPopulation PopulationFromState(const py::tuple& State) {
    // Checked first, as the lines below index the tuple up to 9.
    if (State.size() != 10)
        throw py::value_error("a pickled Population holds 10 values, got " +
                              std::to_string(State.size()));
    const std::string Whose = "a pickled Population's ";
    const auto Inputs = ValueAs<std::int32_t>(State[0], Whose + "input count", "an int");
    const auto Layers =
        ValueAs<std::vector<std::int32_t>>(State[1], Whose + "layers", "a list of ints");
    const auto Binary = ValueAs<bool>(State[2], Whose + "binary", "a bool");
    const auto Rows = ValueAs<TInArray>(State[3], Whose + "genes", "an array of numbers");
    const auto Fitness =
        ValueAs<std::vector<std::int32_t>>(State[4], Whose + "fitness", "a list of ints");
    const auto Seed = ValueAs<std::uint32_t>(State[5], Whose + "seed", "an int");
    const auto Generation = ValueAs<std::int64_t>(State[6], Whose + "generation", "an int");
    // The fitness list sets the number of members, and the genes need exactly one row for each.
    // Any row length passes here; whether it fits the networks' shape is tested below on the first
    // row, which is enough because all rows of an array are equally long.
    if (!HasShape(Rows, {static_cast<py::ssize_t>(Fitness.size()), AnyLength}))
        throw py::value_error("a pickled Population holds a row of genes and a fitness per member");
    // A span does not own its numbers, so Rows has to stay alive for as long as Genes is used.
    const std::span<const double> Genes = Values(Rows);
    // The row length is raised to at least 1 because it serves as a divisor; an array without
    // columns would otherwise pass 0.
    if (const std::string Where =
            FirstUnfinite(Genes, std::max<std::size_t>(1, static_cast<std::size_t>(Rows.shape(1))));
        !Where.empty())
        throw py::value_error(Whose + Where + " is not a finite number");
    // A row of another length is refused as a network of the shape would refuse it.
    if (!Fitness.empty())
        Quenlor::MakeNetwork(Inputs, Layers, Binary,
                             Genes.first(static_cast<std::size_t>(Rows.shape(1))));
    // The constructor receives the genes as one flat list, from which the row length can no longer
    // be seen: 2 rows of 6 and 3 rows of 4 are both 12 numbers. That is why the shape was tested
    // before this point. The stored seed puts the random source back where it stood.
    TPopulation P(Inputs, Layers, Binary, std::vector<double>(Genes.begin(), Genes.end()), Seed);
    // The constructor takes neither the fitness nor the generation, so both are put in place
    // afterwards.
    P.Fitness = Fitness;
    P.Generation = Generation;
    // With None the scores stay as the constructor left them, and the next evolve scores the
    // generation again.
    if (!State[7].is_none()) {
        P.Scores =
            ValueAs<std::vector<double>>(State[7], Whose + "scores", "a list of numbers or None");
    }
    const auto Record = ValueAs<py::list>(State[8], Whose + "record", "a list");
    // The position K goes into the error text, so that a bad line in a long record can be found.
    for (std::size_t K = 0; K < Record.size(); ++K) {
        const std::string Which = Whose + "record line " + std::to_string(K);
        const auto T = ValueAs<py::tuple>(Record[K], Which, "a tuple");
        // The length has to be known before T[0] to T[6] are read.
        if (T.size() != 7)
            throw py::value_error(Which +
                                  " holds 7 values (generation, best, mean, spread, "
                                  "worst, evaluations, seconds), got " +
                                  std::to_string(T.size()));
        // The values fill the structure by position, in the order PopulationState wrote them. A
        // braced list is evaluated from left to right, so of several bad values the first is the
        // one reported.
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
        // Four values here against seven in a record line; the check again comes before the
        // indexing.
        if (T.size() != 4)
            throw py::value_error(Which +
                                  " holds 4 values (genes, score, generation, member), "
                                  "got " +
                                  std::to_string(T.size()));
        Quenlor::TFameEntry Entry{
            ValueAs<std::vector<double>>(T[0], Which + "'s genes", "a list of numbers"),
            ValueAs<double>(T[1], Which + "'s score", "a number"),
            ValueAs<std::int64_t>(T[2], Which + "'s generation", "an int"),
            ValueAs<std::int32_t>(T[3], Which + "'s member", "an int")};
        // Moved, since an entry owns a whole member's genes and is not needed after this.
        P.HallOfFame.push_back(std::move(Entry));
    }
    // What a population file may not hold, a pickle may not either: its later save must load.
    // The members' genes were checked above, as no population can be built with others.
    Quenlor::CheckPopulationState(P, "a pickled Population: ");
    return P;
}

} // namespace

// Marks P as evolving for as long as this object lives. Changeable runs in the initialiser, before
// anything is entered: if P is already being evolved, by this thread or another, it throws, the
// object never comes into being, its destructor does not run, and the earlier evolution's entry
// stays untouched.
TEvolvingMark::TEvolvingMark(TPopulation& P) : Population(&Changeable(P, "evolve")) {
    // Records the constructing thread as the one that may go on reading, so the mark has to be
    // made on the thread that runs the fitness and the callback.
    Evolving.emplace(Population, std::this_thread::get_id());
}

// Removes the entry also when evolve ends in an exception. Like the constructor it changes the
// shared table, so the GIL must be held again by the time the mark is destroyed.
TEvolvingMark::~TEvolvingMark() {
    // A leftover entry would keep the population refused for good, and also any later one that
    // happened to be created at the same address.
    Evolving.erase(Population);
}

// The getters are lambdas rather than directly bound members because each has to pass Readable
// before it reads. A new property needs the same, or another thread could see a generation half
// bred.
void BindPopulation(py::module_& M) {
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
                // Comes before the shape test, so a population under evolution is refused whatever
                // array is given, and its size is not read meanwhile.
                Changeable(P, "genes");
                const auto Expected = static_cast<py::ssize_t>(P.NumGenes());
                // The whole shape has to match, not just the number of values: 10 members of 4
                // genes take (10, 4), while (4, 10) or a flat array of 40 is refused rather than
                // spread over the wrong members.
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
                // An empty list means that no scores are kept, and Python sees that as None
                // instead of an array of length 0.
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
                // Negative indices do not count from the end as in a Python list; they raise
                // IndexError. In a population of 10 the last member is 9, and asking for 10 gives
                // "member 10 of 10".
                if (I < 0 || I >= Readable(P).Size())
                    throw py::index_error("member " + std::to_string(I) + " of " +
                                          std::to_string(P.Size()));
                // This is the owning form of TPyNetwork: the network belongs to the Python object,
                // is not subject to a loan's end, and stays usable after the population is gone.
                return TPyNetwork(P.Network(I));
            },
            py::arg("member"), "A copy of member's network.")
        .def(
            "save",
            [](const TPopulation& P, const py::object& Path) {
                // The path is converted first, so an unusable one fails before the text of the
                // whole population is built.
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
    // Fetches the finished class from the module, so it has to follow the definitions above:
    // py::pickle is what gives the class its __setstate__.
    RefuseSetStateWhenLive(M.attr("Population"));
}

} // namespace QuenlorPython
