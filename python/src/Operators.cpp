/*
 * Turns what a script gives as genetic operators into a Quenlor::TOperators and shows that struct
 * to Python as the class Operators. A preset supplies a complete set, then single values replace
 * its fields. Words and enumeration members are converted through objects that BindOperatorEnums
 * fills and the rest of the code dereferences, so it has to run before any conversion. The older
 * keywords of evolve end in the same place: they are checked against one list of names and handed
 * to the Python class's constructor.
 */
#include "Operators.h"

#include "Bindings.h"
#include "Enums.h"

#include <pybind11/stl.h>

#include <Python.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace QuenlorPython {

namespace {

// The named sets of operators.
enum class TPreset { Game, Real };

// The module's enumerations, made when the module is.
std::optional<TPyEnum<Quenlor::TSelection>> Selections;
// An optional, because constructing the enumeration needs the module: it starts empty, and must
// have been filled by BindOperatorEnums before any use through ->.
std::optional<TPyEnum<Quenlor::TCrossover>> Crossovers;
std::optional<TPyEnum<Quenlor::TMutation>> Mutations;
// Used where a preset arrives from Python; the static methods game and real pass a TPreset
// directly and do not need it.
std::optional<TPyEnum<TPreset>> Presets;

// Only Game is tested for, and any other value gives the real-valued set: a third preset added to
// TPreset would get that set too until this choice is extended.
Quenlor::TOperators OperatorsOf(TPreset Preset) {
    return Preset == TPreset::Game ? Quenlor::GameOperators() : Quenlor::RealValuedOperators();
}

// The operators given to evolve: an Operators, or a preset as a member or its name.
Quenlor::TOperators OperatorsOf(const py::handle& Given) {
    // An Operators is cast to a value, which copies it, so the overrides that MakeOperators
    // applies to the result never reach the object the script passed.
    if (py::isinstance<Quenlor::TOperators>(Given))
        return Given.cast<Quenlor::TOperators>();
    // What is not an Operators has to convert to a preset.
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
    // The starting set is complete, so each field has a value before any override, and an operator
    // that is not given keeps the one from the preset or from the Operators passed.
    Quenlor::TOperators O = OperatorsOf(Preset);
    // The enumeration arguments come as Python objects, since a word and a member are both
    // accepted; None has to be sorted out before the conversion.
    if (!Selection.is_none())
        O.Selection = Selections->FromPython(Selection, "selection");
    // value_or asks whether a value was given, not whether it is zero: Operators("real",
    // elitism=0) starts with 2 members kept and ends with 0, while leaving elitism out keeps the
    // 2.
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
    // Ranges are not checked here: limits such as a tournament no larger than the population
    // depend on a population, which this function does not have.
    return O;
}

// evolve's keywords for single operators before Operators grouped them; accepted until 1.0.
constexpr const char* OldOperatorKeywords[] = {
    "selection", "tournament_size", "elitism",      "crossover",     "crossover_rate",
    "mutation",  "mutation_rate",   "mutation_low", "mutation_high", "mutation_step"};

} // namespace

// Needs the class Operators to be registered already, as the last step looks its Python type up
// and calls it.
Quenlor::TOperators EvolveOperators(const py::object& Operators, const py::kwargs& Old) {
    // Without old keywords the set is converted directly and no warning is raised.
    if (Old.empty())
        return OperatorsOf(Operators);
    // Collects the old keywords in the order they were passed. The warning waits until the loop is
    // over, so an unknown keyword raises TypeError without a deprecation warning before it, even
    // when known ones precede it.
    std::string Names;
    for (const auto& [Key, Value] : Old) {
        const std::string Name = py::str(Key);
        if (std::find_if(std::begin(OldOperatorKeywords), std::end(OldOperatorKeywords),
                         [&](const char* Known) { return Name == Known; }) ==
            std::end(OldOperatorKeywords))
            throw py::type_error("evolve() got an unexpected keyword argument '" + Name + "'");
        // With elitism and crossover given, Names grows from "elitism=" to "elitism=, crossover=",
        // which the message then uses twice: for what is going away and inside the suggested call.
        Names += (Names.empty() ? "" : ", ") + Name + "=";
    }
    const std::string Message = "evolve: " + Names +
                                " will be removed in 1.0; pass operators=quenlor.Operators(" +
                                "preset, " + Names + "...) instead";
    // A nonzero result means that Python's warning filters turned the warning into an exception.
    // It is already set in the interpreter, so error_already_set carries it on; continuing would
    // run Python code with an error pending.
    if (PyErr_WarnEx(PyExc_DeprecationWarning, Message.c_str(), 1) != 0)
        throw py::error_already_set();
    // Calling the Python class rather than MakeOperators lets pybind11 match the keywords and
    // convert their values as it does for a script. Operators goes in as the preset, so the old
    // keywords override it, and one passed as None changes nothing.
    return py::type::of<Quenlor::TOperators>()(Operators, **Old).cast<Quenlor::TOperators>();
}

// Each pair ties a C++ value to the word Python uses for it. The constructor accepts these words
// and __repr__ prints them, so changing one breaks scripts that spell it out.
void BindOperatorEnums(py::module_& M) {
    using Quenlor::TCrossover;
    using Quenlor::TMutation;
    using Quenlor::TSelection;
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
    // The word "game" is also the default of the constructor's preset argument. That default is a
    // string converted at each call, so the two have to stay the same.
    Presets.emplace(M, "Preset", "The named sets of operators: Operators(Preset.REAL).",
                    std::vector<std::pair<TPreset, const char*>>{{TPreset::Game, "game"},
                                                                 {TPreset::Real, "real"}});
}

// An operator's name occurs as a constructor keyword, as a property and in OldOperatorKeywords,
// and the three have to agree: __repr__ reads each listed name as an attribute and prints it as a
// keyword, and EvolveOperators passes it to the constructor.
void BindOperators(py::module_& M) {
    using Quenlor::TOperators;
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
                // The conversion finishes before the assignment, so a value it refuses with an
                // exception leaves the field as it was.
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
                // NotImplemented, unlike an exception or False, lets Python ask the other operand
                // and then fall back to identity, so comparing with an unrelated type simply gives
                // False. It is borrowed because the interpreter owns that object and the result
                // needs a reference of its own.
                if (!py::isinstance<TOperators>(B))
                    return py::reinterpret_borrow<py::object>(Py_NotImplemented);
                const auto& O = B.cast<const TOperators&>();
                // Doubles are compared exactly, without a tolerance, so a set holding a nan is
                // unequal even to itself. A field added to TOperators has to be added here as
                // well, or sets differing only in it would compare equal.
                return py::bool_(
                    A.Selection == O.Selection && A.TournamentSize == O.TournamentSize &&
                    A.Elitism == O.Elitism && A.Crossover == O.Crossover &&
                    A.CrossoverRate == O.CrossoverRate && A.Mutation == O.Mutation &&
                    A.MutationRate == O.MutationRate && A.MutationLow == O.MutationLow &&
                    A.MutationHigh == O.MutationHigh && A.MutationStep == O.MutationStep);
            },
            py::arg("other"))
        .def("__repr__", [](const py::object& O) {
            // The text reads as a constructor call. It names no preset and needs none: all ten
            // operators are written out, so each overrides what the default preset would give. The
            // default set starts with "quenlor.Operators(selection='roulette', ".
            std::string Out = "quenlor.Operators(";
            // Empty for the first operator only, which keeps a comma from following the opening
            // bracket.
            const char* Sep = "";
            for (const char* Name : OldOperatorKeywords) {
                const py::object Value = O.attr(Name);
                // An enumeration's member as its word, as the constructor takes it.
                Out += Sep + std::string(Name) + "=" +
                       std::string(
                           py::repr(py::hasattr(Value, "value") ? Value.attr("value") : Value));
                Sep = ", ";
            }
            return Out + ")";
        });
}

} // namespace QuenlorPython
