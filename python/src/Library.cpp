/*
 * Binds the library's random source, first-weight rules, network and breeding step to Python. The
 * helpers in the unnamed namespace check array shapes and values first, so that a mistake raises a
 * Python error naming it before the library reads a buffer; they then copy between numpy arrays
 * and the library's own storage. Saving, pickling and from_weights share these helpers: a pickled
 * network is rebuilt through the same FromWeights that a script reaches. Functions with a random
 * argument draw through SourceOf, either from the given object or from one source shared by the
 * process.
 */
#include "Arrays.h"
#include "Bindings.h"
#include "Helpers.h"
#include "Network.h"

#include <Quenlor/Breeding.h>
#include <Quenlor/Chromosome.h>
#include <Quenlor/NetworkFile.h>
#include <Quenlor/Operators.h>
#include <Quenlor/Random.h>

#include <pybind11/stl.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace QuenlorPython {

using Quenlor::TNeuralNet;
using Quenlor::TRandom;
using Array = TInArray;

namespace {

// Gives a reference, not a copy, so draws advance the caller's own Random object. That reference
// points into the Python object, which must stay alive while it is used; the bound functions'
// arguments see to that.
TRandom& SourceOf(const py::object& Random) {
    if (Random.is_none())
        return Quenlor::DefaultRandom();
    if (!py::isinstance<TRandom>(Random))
        throw py::type_error("random must be a quenlor.Random or None, not " +
                             std::string(py::str(Random.get_type().attr("__name__"))));
    return Random.cast<TRandom&>();
}

// The length is checked first because the library gets bare spans: Values(X) must hold NumInputs
// numbers and Out has room for NumOutputs.
py::array_t<double> Evaluate(TNeuralNet& Net, const Array& X) {
    if (!HasShape(X, {Net.NumInputs}))
        throw py::value_error("evaluate: the network takes " + std::to_string(Net.NumInputs) +
                              " inputs, got an array of shape " + ShapeText(X));
    py::array_t<double> Out = NewVector(static_cast<std::size_t>(Net.NumOutputs));
    Net.Evaluate(Values(X), Writable(Out));
    return Out;
}

// Evaluates row by row, straight from the input's memory into the result's, without an array per
// row. No rows is allowed and gives an empty matrix that still has NumOutputs columns.
py::array_t<double> EvaluateMany(TNeuralNet& Net, const Array& X) {
    if (!HasShape(X, {AnyLength, Net.NumInputs}))
        throw py::value_error("evaluate_many: the network takes rows of " +
                              std::to_string(Net.NumInputs) + " inputs, got an array of shape " +
                              ShapeText(X));
    const py::ssize_t Rows = X.shape(0);
    const auto In = static_cast<std::size_t>(Net.NumInputs);
    const auto Outs = static_cast<std::size_t>(Net.NumOutputs);
    py::array_t<double> Out = NewMatrix(static_cast<std::size_t>(Rows), Outs);
    // Rows are found by offset in flat memory: with 3 inputs and 2 outputs, row 4 is read from
    // position 12 and written at position 8.
    const double* Source = X.data();
    double* Target = Out.mutable_data();
    // The GIL stays held: the network's scratch buffer is not for two threads at once.
    for (py::ssize_t R = 0; R < Rows; ++R)
        Net.Evaluate({Source + R * In, In}, {Target + R * Outs, Outs});
    return Out;
}

// Fills a new array, so changing the result in Python leaves the network as it was; only assigning
// to weights reaches SetWeights.
py::array_t<double> Weights(const TNeuralNet& Net) {
    py::array_t<double> Out = NewVector(static_cast<std::size_t>(Net.GetNumberOfWeights()));
    Net.GetWeights(Writable(Out));
    return Out;
}

// The count must match exactly, so a short array cannot leave a network with part of its old
// weights.
void SetWeights(TNeuralNet& Net, const Array& W) {
    if (!HasShape(W, {Net.GetNumberOfWeights()}))
        throw py::value_error("weights: the network has " +
                              std::to_string(Net.GetNumberOfWeights()) +
                              " weights, got an array of shape " + ShapeText(W));
    Net.PutWeights(Values(W));
}

// The input count is not among the sizes: 3 inputs with layers of 4 and 2 neurons give [4, 2].
// That is the form FromWeights takes, which lets NetworkState pass it on unchanged.
std::vector<std::int32_t> LayerSizes(const TNeuralNet& Net) {
    std::vector<std::int32_t> Sizes;
    for (const auto& Layer : Net.Layers)
        Sizes.push_back(Layer.NumNeurons);
    return Sizes;
}

// The index of the first value of Values that is not a finite number, if any.
std::optional<std::size_t> FirstUnfinite(std::span<const double> Values) {
    // NaN fails isfinite as the infinities do, so a single test finds all three.
    const auto Found = std::ranges::find_if(Values, [](double V) { return !std::isfinite(V); });
    if (Found == Values.end())
        return std::nullopt;
    return static_cast<std::size_t>(Found - Values.begin());
}

// Weights as a script hands them to from_weights: anything numpy makes a 1-D float64 array of.
// Checked here rather than by pybind11, whose message would repeat every number given.
Array WeightsArray(const py::handle Given) {
    const Array W = ArrayOf(Given);
    if (!W)
        throw py::type_error("from_weights: the weights must be a 1-D array of numbers, not " +
                             TypeName(Given));
    return W;
}

// Checks the dimension and then each value, so the first bad weight is named by its index. Whether
// the count fits the layers is not tested here but left to MakeNetwork.
TNeuralNet FromWeights(std::int32_t Inputs, const std::vector<std::int32_t>& Layers, const Array& W,
                       bool Binary) {
    if (!HasShape(W, {AnyLength}))
        throw py::value_error("from_weights: the weights must be a 1-D array, got shape " +
                              ShapeText(W));
    if (const auto K = FirstUnfinite(Values(W)))
        throw py::value_error("from_weights: weight " + std::to_string(*K) +
                              " is not a finite number");
    return Quenlor::MakeNetwork(Inputs, Layers, Binary, Values(W));
}

// What a pickled network holds: its shape, mode, weights and fitness.
py::tuple NetworkState(const TPyNetwork& N) {
    const TNeuralNet& Net = N.Get();
    // NetworkFromState reads these by position, so a change of order or number here needs the same
    // change there, and pickles already stored would no longer load.
    return py::make_tuple(Net.NumInputs, LayerSizes(Net), Net.BinaryOutput, Weights(Net),
                          Net.Fitness);
}

// Treats the state as unchecked input, since __setstate__ can be given any tuple: the size comes
// first, then each value's type, then FromWeights's own checks.
TPyNetwork NetworkFromState(const py::tuple& State) {
    if (State.size() != 5)
        throw py::value_error("a pickled Network holds 5 values, got " +
                              std::to_string(State.size()));
    const std::string Whose = "a pickled Network's ";
    // The arguments follow FromWeights's order, not the tuple's: the weights are State[3] and
    // binary is State[2].
    TNeuralNet Net = FromWeights(
        ValueAs<std::int32_t>(State[0], Whose + "input count", "an int"),
        ValueAs<std::vector<std::int32_t>>(State[1], Whose + "layers", "a list of ints"),
        ValueAs<Array>(State[3], Whose + "weights", "an array of numbers"),
        ValueAs<bool>(State[2], Whose + "binary", "a bool"));
    // Set afterwards because FromWeights takes no fitness.
    Net.Fitness = ValueAs<std::int32_t>(State[4], Whose + "fitness", "an int");
    return TPyNetwork(std::move(Net));
}

// Checks everything first, copies the rows into chromosomes, breeds those in place and copies the
// children out. Since the work is done on copies, the caller's arrays keep their values, and a
// refused argument costs the random source no draw.
py::array_t<double> Breed(const Array& Genes, const Array& Fitness, double Crossover,
                          double Mutation, const py::object& Random) {
    if (!HasShape(Genes, {AnyLength, AnyLength}))
        throw py::value_error("breed: genes must be a 2-D array (members x genes), got shape " +
                              ShapeText(Genes));
    if (!HasShape(Fitness, {Genes.shape(0)}))
        throw py::value_error("breed: fitness must hold one score per member (" +
                              std::to_string(Genes.shape(0)) + "), got shape " +
                              ShapeText(Fitness));
    // The library counts genes in 32 bits; past this limit the cast to Count below would change
    // the number.
    if (Genes.shape(1) > INT32_MAX)
        throw py::value_error("breed: too many genes per member");
    // The flat index splits into member and gene: with 5 genes each, index 13 is gene 3 of member
    // 2. Row cannot be 0 here, because a value was found.
    if (const auto K = FirstUnfinite(Values(Genes))) {
        const auto Row = static_cast<std::size_t>(Genes.shape(1));
        throw py::value_error("breed: gene " + std::to_string(*K % Row) + " of member " +
                              std::to_string(*K / Row) + " is not a finite number");
    }
    // The rates as evolve takes them: breed is evolve's breeding step with the game's operators.
    Quenlor::TOperators Operators = Quenlor::GameOperators();
    // Operators serves the check only: BreedPopulation is given the two rates directly.
    Operators.CrossoverRate = Crossover;
    Operators.MutationRate = Mutation;
    // The member count is capped rather than just cast: 2147483648 members would otherwise turn
    // negative and be judged as a wrong population size.
    Quenlor::CheckOperators(
        Operators, static_cast<std::int32_t>(std::min<py::ssize_t>(Genes.shape(0), INT32_MAX)));
    const auto Members = static_cast<std::size_t>(Genes.shape(0));
    const auto Count = static_cast<std::int32_t>(Genes.shape(1));
    std::vector<Quenlor::TChromosome> Population;
    // Room for all members at once, so that the chromosomes are not moved as the vector grows.
    Population.reserve(Members);
    for (std::size_t I = 0; I < Members; ++I) {
        Population.emplace_back(Count);
        // Member I's genes start at I * Count in the flat array: with 5 genes each, member 2 has
        // positions 10 to 14.
        Population.back().PutChromo({Genes.data() + I * Count, static_cast<std::size_t>(Count)});
        // Scores arrive as doubles and are made whole here, since the roulette works on a
        // chromosome's whole-number Fitness.
        Population.back().Fitness = Quenlor::WholeScore(Fitness.data()[I], I);
    }
    // Population holds the parents before this call and the children after it. SourceOf runs
    // before the breeding starts, so a wrong random argument raises with nothing drawn.
    Quenlor::BreedPopulation(Population, Count, Crossover, Mutation, SourceOf(Random));
    py::array_t<double> Out = NewMatrix(Members, static_cast<std::size_t>(Count));
    const std::span<double> Rows = Writable(Out);
    // The children go back by the same layout the parents were read with, which relies on each one
    // still having Count genes.
    for (std::size_t I = 0; I < Members; ++I)
        std::copy(Population[I].Genes.begin(), Population[I].Genes.end(),
                  Rows.begin() + static_cast<std::ptrdiff_t>(I) * Count);
    return Out;
}

} // namespace

// Registers the classes before the functions that use them. SourceOf and StartOf recognise their
// arguments by these registrations, so without them even a proper Random or Start would be
// refused.
void BindLibrary(py::module_& M) {
    py::class_<TRandom>(M, "Random", R"doc(A random source of its own.

The same seed gives the same draws as the C++ library's TRandom. Functions that take
``random=None`` draw from the library's process-wide source instead, which every call
without a source of its own shares.)doc")
        .def(py::init([](const py::handle Seed) { return TRandom(SeedOf(Seed)); }),
             py::arg("seed") = 0,
             "A source with the given seed (a whole number from 0 to 4294967295).")
        .def_property(
            "seed", &TRandom::Seed,
            [](TRandom& R, const py::handle Seed) { R.SetSeed(SeedOf(Seed)); },
            "The seed as it stands (set: a whole number from 0 to 4294967295).")
        .def(
            "random", [](TRandom& R) { return R.Random(); },
            "A real draw in [0, 1): the next seed times 2**-32.")
        .def(
            "below", [](TRandom& R, std::int32_t N) { return R.Random(N); }, py::arg("n"),
            "An integer draw from 0 to n - 1 (0 when n < 1, still taking a draw).")
        .def("__repr__",
             [](const TRandom& R) { return "quenlor.Random(" + std::to_string(R.Seed()) + ")"; });

    py::class_<Quenlor::TStart>(M, "Start", R"doc(How networks get their first weights.

Start.rule() (the default) keeps the weights that building a network draws: each -1.0 or 0.0,
as the colour game needs them. Start.uniform(low, high) and Start.gaussian(deviation) then
replace every weight, in the flat gene order, by a draw from the same random source: low + u *
(high - low), or deviation * (u1 + ... + u12 - 6) (twelve draws; exact on every machine).)doc")
        .def_static("rule", &Quenlor::TStart::Rule, "The weights that building draws (-1 or 0).")
        .def_static(
            "uniform",
            [](double Low, double High) {
                // Checked when the Start is made, so bad bounds raise at the line that wrote them
                // and not later, when some network is built with it.
                const Quenlor::TStart S = Quenlor::TStart::Uniform(Low, High);
                Quenlor::CheckStart(S);
                return S;
            },
            py::arg("low") = -1.0, py::arg("high") = 1.0, "Weights drawn from [low, high).")
        .def_static(
            "gaussian",
            [](double Deviation) {
                // Checked at once, for the same reason as uniform's bounds.
                const Quenlor::TStart S = Quenlor::TStart::Gaussian(Deviation);
                Quenlor::CheckStart(S);
                return S;
            },
            py::arg("deviation") = 1.0, "Weights about 0 with this deviation.")
        .def("__repr__", [](const Quenlor::TStart& S) {
            switch (S.Kind) {
            case Quenlor::TStart::TKind::Uniform:
                // Python's own float text gives the shortest form that reads back as the same
                // number: 0.1 prints as 0.1, where std::to_string would print 0.100000.
                return "quenlor.Start.uniform(" + std::string(py::str(py::float_(S.Low))) + ", " +
                       std::string(py::str(py::float_(S.High))) + ")";
            case Quenlor::TStart::TKind::Gaussian:
                return "quenlor.Start.gaussian(" + std::string(py::str(py::float_(S.Deviation))) +
                       ")";
            default:
                // Spelled as a std::string because the lambda's return type is deduced, and a bare
                // literal would not agree with the other cases.
                return std::string("quenlor.Start.rule()");
            }
        });

    // The bound object is a TPyNetwork and not the network itself, since it may own a network
    // moved into it, as here, or hold one that evolve lends. The methods reach the network through
    // Get().
    py::class_<TPyNetwork>(M, "Network",
                           R"doc(A feed-forward network of fixed shape with an integer fitness.

Network(inputs, layers, binary=True, random=None, start=None) builds ``layers`` (each layer's
neuron count, from the input side) over ``inputs`` inputs. Its weights are drawn from
``random``, or, with random=None, from the library's process-wide source, as ``start`` says
(None: Start.rule()). ``binary`` neurons give 0 or 1 by their threshold; otherwise the logistic
function.)doc")
        .def(py::init([](std::int32_t Inputs, const std::vector<std::int32_t>& Layers, bool Binary,
                         const py::object& Random, const py::object& Start) {
                 // Both arguments are resolved before the network is built, so a wrong type for
                 // start or random raises before a weight is drawn.
                 const Quenlor::TStart S = StartOf(Start);
                 TRandom& Source = SourceOf(Random);
                 // Building draws weights from Source, and DrawStartWeights goes on from where
                 // that left it. The order is part of what a seed means: swapping or skipping a
                 // step would give other networks for the same seed.
                 TNeuralNet Net(Inputs, Layers, Binary, Source);
                 Quenlor::DrawStartWeights(Net, S, Source);
                 return TPyNetwork(std::move(Net));
             }),
             py::arg("inputs"), py::arg("layers"), py::arg("binary") = true,
             py::arg("random") = py::none(), py::arg("start") = py::none())
        .def_property_readonly(
            "inputs", [](const TPyNetwork& N) { return N.Get().NumInputs; },
            "The number of inputs that evaluate takes.")
        .def_property_readonly(
            "outputs", [](const TPyNetwork& N) { return N.Get().NumOutputs; },
            "The number of outputs: the last layer's neurons.")
        .def_property_readonly(
            "layers", [](const TPyNetwork& N) { return LayerSizes(N.Get()); },
            "Each layer's neuron count, from the input side.")
        .def_property_readonly(
            "binary", [](const TPyNetwork& N) { return N.Get().BinaryOutput; },
            "True when every neuron gives 0 or 1; False for the logistic function.")
        .def_property_readonly(
            "weight_count", [](const TPyNetwork& N) { return N.Get().GetNumberOfWeights(); },
            "The length of the flat weight vector.")
        .def_property(
            "weights", [](const TPyNetwork& N) { return Weights(N.Get()); },
            [](TPyNetwork& N, const Array& W) { SetWeights(N.Get(), W); },
            "A copy of the flat weights (layer by layer, neuron by neuron, threshold first); "
            "set it with an array of weight_count numbers.")
        .def_property(
            "fitness", [](const TPyNetwork& N) { return N.Get().Fitness; },
            [](TPyNetwork& N, std::int32_t F) { N.Get().Fitness = F; },
            "The score, a 32-bit whole number; the network never reads it.")
        .def(
            "evaluate", [](TPyNetwork& N, const Array& X) { return Evaluate(N.Get(), X); },
            py::arg("x"),
            "The outputs for one input vector of `inputs` numbers, as a 1-D float64 array. "
            "An input of another length raises ValueError.")
        .def(
            "evaluate_many", [](TPyNetwork& N, const Array& X) { return EvaluateMany(N.Get(), X); },
            py::arg("x"),
            "The outputs for each row of a 2-D array of `inputs` columns, one row each, "
            "computed in a loop in C++.")
        .def(
            "copy", [](const TPyNetwork& N) { return TPyNetwork(Quenlor::CloneNetwork(N.Get())); },
            "A network of its own with the same shape, weights and fitness.")
        .def(
            "__copy__",
            [](const TPyNetwork& N) { return TPyNetwork(Quenlor::CloneNetwork(N.Get())); },
            "As copy(): a network shares nothing with another.")
        .def(
            "__deepcopy__",
            [](const TPyNetwork& N, const py::object&) {
                // copy.deepcopy passes its memo, which goes unused: the clone shares nothing that
                // would need looking up there.
                return TPyNetwork(Quenlor::CloneNetwork(N.Get()));
            },
            py::arg("memo"), "As copy().")
        .def(py::pickle(&NetworkState, &NetworkFromState))
        .def_static(
            "from_weights",
            [](std::int32_t Inputs, const std::vector<std::int32_t>& Layers, const py::object& W,
               bool Binary) {
                return TPyNetwork(FromWeights(Inputs, Layers, WeightsArray(W), Binary));
            },
            py::arg("inputs"), py::arg("layers"), py::arg("weights"), py::arg("binary") = true,
            "A network of the shape with these weights (weight_count numbers in the flat order "
            "of ``weights``) and fitness 0, drawing from no random source; ValueError for a bad "
            "shape, another count or a weight that is not a finite number.")
        .def(
            "save",
            [](const TPyNetwork& N, const py::object& Path) {
                // The path is converted first, so a bad one raises before any file is touched. The
                // text is complete before WriteOutput releases the GIL, so another Python thread
                // cannot change the weights halfway through the file.
                const std::string File = PathText(Path);
                WriteOutput(File, Quenlor::NetworkToText(N.Get()));
            },
            py::arg("path"),
            "Writes the network file at path (replacing it); quenlor.Error when it cannot.")
        .def_static(
            "load",
            [](const py::object& Path) { return TPyNetwork(Quenlor::LoadNetwork(PathText(Path))); },
            py::arg("path"),
            "Reads a network file; quenlor.Error names the file and the problem when it is "
            "damaged or cannot be read.")
        .def("__repr__", [](const TPyNetwork& N) {
            // Shows the shape and mode but not the weights: a network of 3 inputs with layers 4
            // and 2 prints as quenlor.Network(3, [4, 2], binary=True).
            std::string Out = "quenlor.Network(" + std::to_string(N.Get().NumInputs) + ", [";
            const auto Sizes = LayerSizes(N.Get());
            for (std::size_t I = 0; I < Sizes.size(); ++I)
                Out += (I > 0 ? ", " : "") + std::to_string(Sizes[I]);
            return Out + "], binary=" + (N.Get().BinaryOutput ? "True" : "False") + ")";
        });

    // Has to follow the class definition above: it wraps the __setstate__ that py::pickle put
    // there, and looking that up earlier would fail.
    RefuseSetStateWhenLive(M.attr("Network"));

    // The default rates are the library's constants, so a change to them there carries over to
    // Python without an edit here.
    M.def("breed", &Breed, py::arg("genes"), py::arg("fitness"),
          py::arg("crossover_rate") = Quenlor::CrossoverRate,
          py::arg("mutation_rate") = Quenlor::MutationRate, py::arg("random") = py::none(),
          R"doc(The next generation bred from genes (a 2-D array, members x genes) and fitness
(one whole number per member, within 32 bits): roulette selection by fitness, one-point
crossover, per-gene mutation, drawing exactly as the library's BreedPopulation. Returns the
children as a new array; the arguments are left as they were. random=None draws from the
library's process-wide source.)doc");
}

} // namespace QuenlorPython
