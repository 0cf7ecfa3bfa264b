/*
 * Adds to the Python module the functions that write an evolution's record to a file, as CSV or as
 * an SVG chart, and two checks on output paths. Both writers follow one route: the path becomes
 * text, RecordOf turns the Python mappings into TGenerationRecord values, the library or the chart
 * code renders these as text, and WriteOutput stores it. Nothing is kept between calls.
 */
#include "Arrays.h"
#include "Bindings.h"
#include "Helpers.h"

#include "reports/RecordChart.h"

#include <Quenlor/NetworkFile.h>
#include <Quenlor/OutputFile.h>
#include <Quenlor/Record.h>

#include <string>
#include <vector>

namespace QuenlorPython {

using Quenlor::TGenerationRecord;

namespace {

// A record as Python hands it back: a sequence of mappings with the keys RecordList gives.
std::vector<TGenerationRecord> RecordOf(const py::iterable& Given) {
    std::vector<TGenerationRecord> Record;
    for (const py::handle Item : Given) {
        const std::string Which = "record line " + std::to_string(Record.size());
        // A plain dict passes on the first test, so collections.abc is consulted only for other
        // types.
        if (!py::isinstance<py::dict>(Item) &&
            !py::isinstance(Item, py::module_::import("collections.abc").attr("Mapping")))
            throw py::type_error(Which + " is not a mapping (a dict as population.record gives)");
        // Testing for the key first turns a missing one into a ValueError naming the line and key,
        // where the lookup alone would raise a bare KeyError.
        const auto Get = [&](const char* Key) {
            if (!Item.contains(Key))
                throw py::value_error(Which + " has no \"" + Key + "\"");
            return Item[Key];
        };
        const auto Whole = [&](const char* Key) {
            return ValueAs<std::int64_t>(Get(Key), Which + "'s \"" + Key + "\"", "an int");
        };
        const auto Real = [&](const char* Key) {
            return ValueAs<double>(Get(Key), Which + "'s \"" + Key + "\"", "a number");
        };
        // Fields are read in this order, so the first one missing or unusable is the one reported;
        // further keys in the mapping are ignored.
        TGenerationRecord R;
        R.Generation = Whole("generation");
        R.Best = Real("best");
        R.Mean = Real("mean");
        R.Spread = Real("spread");
        R.Worst = Real("worst");
        R.Evaluations = Whole("evaluations");
        R.Seconds = Real("seconds");
        Record.push_back(R);
    }
    return Record;
}

} // namespace

void BindRecord(py::module_& M) {
    M.def(
        "save_record",
        [](const py::iterable& Record, const py::object& Path) {
            const std::string File = PathText(Path);
            // RecordOf finishes before WriteOutput is entered, so a malformed record raises before
            // any writing starts. An empty iterable passes through as an empty record.
            WriteOutput(File, Quenlor::RecordToCsv(RecordOf(Record)));
        },
        py::arg("record"), py::arg("path"),
        R"doc(Writes an evolution's record (population.record) as CSV at path, replacing the file
whole or not at all: the header line generation,best,mean,spread,worst,evaluations,seconds, then
a line per generation, each number in the shortest form that float() reads back to the same
value (inf, -inf and nan as such). quenlor.Error when it cannot be written.)doc");
    M.def(
        "save_record_chart",
        [](const py::iterable& Record, const py::object& Path) {
            const std::string File = PathText(Path);
            WriteOutput(File, Headless::Reports::RecordChartSvg(RecordOf(Record)));
        },
        py::arg("record"), py::arg("path"),
        R"doc(Draws an evolution's record (population.record) as an SVG chart at path: the best,
mean and worst score against the generation (a value that is not finite breaks its line; a
record of more than 1000 generations is drawn from every k-th generation and the last; a worst
score far below best and mean is clipped at the edge, the legend saying so).
quenlor.Error when it cannot be written.)doc");
    // For the worked examples, which check their outputs before they evolve with the writer's
    // own rules, as the programs do.
    M.def(
        "_check_output_path",
        [](const py::object& Path) {
            const std::string File = PathText(Path);
            std::string Error;
            // On refusal, the reason left in Error is raised with the path in front.
            if (!Quenlor::CheckOutputPath(File, Error))
                throw Quenlor::EFileError(File + ": " + Error);
        },
        py::arg("path"));
    M.def(
        "_same_output_file",
        [](const py::object& A, const py::object& B) {
            return Quenlor::SameOutputFile(PathText(A), PathText(B));
        },
        py::arg("a"), py::arg("b"));
}

} // namespace QuenlorPython
