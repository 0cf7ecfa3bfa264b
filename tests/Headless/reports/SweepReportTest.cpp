/*
 * Checks what a sweep writes from its results: the CSV header and rows, a JSON line per cell and
 * the SVG picture. No run takes place: Result makes single runs for the rows, and HandCounts gives
 * finished counts for the summaries and the picture. TwoByTwo's grid ties them together, since a
 * cell is known by its index alone, with the last setting changing fastest. CSV and JSON are
 * compared as whole texts, the picture by the pieces of text it must hold.
 */
#include "reports/SweepReport.h"

#include <gtest/gtest.h>

#include <Quenlor/Version.h>

#include <string>
#include <vector>

using namespace Headless::Reports;
using namespace Headless::Runs;

namespace {

TSweepGrid TwoByTwo() {
    std::string Error;
    const auto Grid =
        ParseSweepGrid(std::vector<std::string>{"mutation-rate=0.05,0.20", "hidden=1,2"}, Error);
    EXPECT_TRUE(Grid) << Error;
    // An empty grid after a failed parse, since the EXPECT above does not leave the function.
    return Grid.value_or(TSweepGrid{});
}

// Without a Stop the run counts as unsolved: its row reads false and ends in a bare comma.
TRunResult Result(std::uint32_t Seed, std::int32_t Generations, std::uint64_t Ticks,
                  std::optional<std::string> Stop) {
    TRunResult R;
    R.Seed = Seed;
    R.Generations = Generations;
    R.Ticks = Ticks;
    R.StopMessage = std::move(Stop);
    return R;
}

// Counts made by hand: cell 0 solved at 3, 5, 5 and 40 generations in 4 runs; cell 1 solved
// nothing in 4 runs; cell 2 solved 3 of 4 runs at 10 generations; cell 3 solved all at 1.
std::vector<TRunCounts> HandCounts() {
    std::vector<TRunCounts> C(4);
    C[0].SolvedAt = {{3, 1}, {5, 2}, {40, 1}};
    // Solved equals the sum of the counts in SolvedAt, here 1 + 2 + 1.
    C[0].Runs = 4, C[0].Solved = 4, C[0].TickSum = 61 + 101 + 110 + 801;
    C[1].Runs = 4, C[1].TickSum = 4000;
    C[2].SolvedAt = {{10, 3}};
    // The unsolved run adds its 1000 ticks too: 1603 over 4 runs gives the 400.75 expected below.
    C[2].Runs = 4, C[2].Solved = 3, C[2].TickSum = 3 * 201 + 1000;
    C[3].SolvedAt = {{1, 4}};
    C[3].Runs = 4, C[3].Solved = 4, C[3].TickSum = 4 * 21;
    return C;
}

} // namespace

TEST(SweepReport, CsvHasAColumnPerVariedSettingAfterTheSeed) {
    const TSweepGrid Grid = TwoByTwo();
    EXPECT_EQ(SweepCsvHeader(Grid), "seed,mutation-rate,hidden,solved,generations,ticks,stop\n");
    std::string Csv;
    // Cell 1 is 0.05 with 2, cell 2 is 0.20 with 1 and cell 3 is 0.20 with 2. Rows are added to
    // what Csv holds, hence the clear further down.
    AppendSweepCsvRow(Csv, Grid, 1, Result(7, 12, 241, "Chromosome2 found a Solution"));
    AppendSweepCsvRow(Csv, Grid, 2, Result(7, 50, 1000, std::nullopt));
    AppendSweepCsvRow(Csv, Grid, 3, Result(8, 1, 21, "say \"hi\""));
    EXPECT_EQ(Csv, "7,0.05,2,true,12,241,\"Chromosome2 found a Solution\"\n"
                   "7,0.20,1,false,50,1000,\n"
                   "8,0.20,2,true,1,21,\"say \"\"hi\"\"\"\n");

    // Without axes a sweep writes a study's columns.
    EXPECT_EQ(SweepCsvHeader(TSweepGrid{}), "seed,solved,generations,ticks,stop\n");
    Csv.clear();
    AppendSweepCsvRow(Csv, TSweepGrid{}, 0, Result(3, 4, 81, "done"));
    EXPECT_EQ(Csv, "3,true,4,81,\"done\"\n");
}

TEST(SweepReport, SummaryLinePerCellFromCounts) {
    const TSweepGrid Grid = TwoByTwo();
    const std::string Version = ",\"quenlor\":\"" + std::string(Quenlor::Version) + "\"}";
    const std::vector<TRunCounts> C = HandCounts();
    // Cell 0: 3 5 5 40 -> median the 2nd (5), p90 the 4th (40); mean ticks 1073 / 4.
    EXPECT_EQ(SweepCellSummaryJson(Grid, 0, C[0], 11),
              "{\"settings\":{\"mutation-rate\":0.05,\"hidden\":1},\"runs\":4,\"seedFrom\":11,"
              "\"solved\":4,\"generations\":{\"min\":3,\"median\":5,\"p90\":40,\"max\":40},"
              "\"meanTicks\":268.25" +
                  Version);
    // With nothing solved the generations are null, while the mean of 4000 ticks over 4 runs still
    // stands.
    EXPECT_EQ(SweepCellSummaryJson(Grid, 1, C[1], 11),
              "{\"settings\":{\"mutation-rate\":0.05,\"hidden\":2},\"runs\":4,\"seedFrom\":11,"
              "\"solved\":0,\"generations\":{\"min\":null,\"median\":null,\"p90\":null,"
              "\"max\":null},\"meanTicks\":1000.00" +
                  Version);
    // The value as a number: 0.20 written by the user is 0.2.
    EXPECT_EQ(SweepCellSummaryJson(Grid, 2, C[2], 11),
              "{\"settings\":{\"mutation-rate\":0.2,\"hidden\":1},\"runs\":4,\"seedFrom\":11,"
              "\"solved\":3,\"generations\":{\"min\":10,\"median\":10,\"p90\":10,\"max\":10},"
              "\"meanTicks\":400.75" +
                  Version);
}

TEST(SweepReport, PictureShowsEveryCellWithItsNumbers) {
    const TSweepGrid Grid = TwoByTwo();
    const std::vector<TRunCounts> C = HandCounts();
    const std::string Svg = SweepPlotSvg(Grid, C, 11);
    // rfind from position 0 can match at the very start only.
    ASSERT_EQ(Svg.rfind("<svg ", 0), 0u);
    EXPECT_EQ(Svg.substr(Svg.size() - 7), "</svg>\n");
    for (const char* Text :
         {">mutation-rate<", ">hidden<", ">0.05<", ">0.20<", ">1<", ">2<", ">4 runs in every cell",
          "seeds from 11", ">5 (3 to 40)<", ">10 (10 to 10)<", ">1 (1 to 1)<", ">100.0%<",
          ">75.0%<", ">0.0%<", ">no run solved<",
          "<title>mutation-rate=0.05 hidden=1: median 5, 10th to 90th percentile 3 to 40",
          "<title>3 of 4 runs solved</title>"})
        EXPECT_NE(Svg.find(Text), std::string::npos) << Text;
    // Cell 1 has no solved run, so a figure worked out from its empty counts could show up as one
    // of these.
    for (const char* Bad : {"nan", "inf", "-nan"})
        EXPECT_EQ(Svg.find(Bad), std::string::npos) << Bad;
    // One row of labels per cell: the value of the second axis appears once per cell.
    std::size_t Twos = 0;
    for (auto At = Svg.find(">2</text>"); At != std::string::npos;
         At = Svg.find(">2</text>", At + 1))
        ++Twos;
    // Cells 1 and 3 have hidden=2.
    EXPECT_EQ(Twos, 2u);
}
