#pragma once

#include <Quenlor/Population.h>

#include <pybind11/pybind11.h>

#include <cstdint>
#include <string>
#include <vector>

// The parts of the module, each binding one area of the C++ code into the module M.
namespace QuenlorPython {

namespace py = pybind11;

void BindLibrary(py::module_& M);
void BindEvolution(py::module_& M);
void BindRuns(py::module_& M);
void BindRecord(py::module_& M);

// The start that a Python argument names (None: the rule); TypeError for anything else.
Quenlor::TStart StartOf(const py::object& Start);

// A population's record as a list of dicts, a line each: generation, best, mean, spread, worst,
// evaluations, seconds.
py::list RecordList(const std::vector<Quenlor::TGenerationRecord>& Record);

// A hall of fame as a list of dicts, best first: score, generation, member, genes.
py::list HallOfFameList(const std::vector<Quenlor::TFameEntry>& Hall);

// A seed given as Python's int (numpy's integers too): a whole number from 0 to 4294967295,
// else ValueError naming that range (TypeError for what is not an integer, a bool included).
std::uint32_t SeedOf(const py::handle& Seed);

// The bytes of a path given as str, bytes or os.PathLike, as open() takes it.
std::string PathText(const py::object& Path);

} // namespace QuenlorPython
