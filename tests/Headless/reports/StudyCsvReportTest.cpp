/*
 * Checks that a study's CSV, cut into pieces by seed, gives the same summary lines and picture as
 * the whole, and that pieces which do not belong together are refused. Some tests run the program
 * and compare its status, output and files; others feed lines straight to the reader. In memory, a
 * piece takes its header and then its rows through AddLine, is closed with Finish and goes to
 * JoinStudyCsvPieces, and that order must be kept. Header and SeedRows supply both routes with the
 * same four cells per seed.
 */
#include "reports/StudyCsvReport.h"
#include "ProgramRunner.h"
#include "reports/StudyCsv.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Headless::Reports;

namespace {

// Runs a sweep (or a study without Vary) and gives its summary lines; the CSV goes to Csv and
// the picture, when Svg is given, to Svg.
std::string Sweep(const std::string& Runs, const std::string& From,
                  const std::vector<std::string>& Vary, const std::string& Csv,
                  const std::string& Svg = "") {
    // Ticks and colours are fixed here, so the whole and its pieces differ only in their seeds.
    // Runs counts upward from From: 4 runs from 3 are seeds 3 to 6.
    std::vector<std::string> Args = {"--study", Runs,   "--seed-from", From,
                                     "--ticks", "2000", "--colors",    "red,blue,green,olive",
                                     "--csv",   Csv};
    for (const std::string& V : Vary)
        Args.insert(Args.end(), {"--vary", V});
    if (!Svg.empty())
        Args.insert(Args.end(), {"--plot", Svg});
    const TOutcome O = RunProgram(Args);
    EXPECT_EQ(O.Status, 0) << O.Err;
    return O.Out;
}

// Cuts from the comma before runsPerSecond to the next comma, so ,"runsPerSecond":12.5,"quenlor"
// becomes ,"quenlor". The field must therefore have another one after it; a summary without the
// field comes back unchanged.
std::string LessSpeed(const std::string& Summary) {
    const auto At = Summary.find(",\"runsPerSecond\":");
    if (At == std::string::npos)
        return Summary;
    return Summary.substr(0, At) + Summary.substr(Summary.find(',', At + 1));
}

// Reads each text as one piece, named p0, p1 and so on, and joins them. The first refused line or
// piece ends it with nullopt, and Error then holds the reason.
std::optional<TStudyCsvReport> FromTexts(const std::vector<std::string>& Texts,
                                         std::string& Error) {
    std::vector<TNamedStudyCsvPiece> Pieces;
    for (std::size_t K = 0; K < Texts.size(); ++K) {
        auto& Named = Pieces.emplace_back();
        // Appended: GCC 12 at -O3 warns falsely (-Wrestrict) on a literal + string.
        Named.Name = std::string("p").append(std::to_string(K));
        for (const std::string& Line : Lines(Texts[K]))
            if (!Named.Piece.AddLine(Line, Error))
                return std::nullopt;
        if (!Named.Piece.Finish(Error))
            return std::nullopt;
    }
    return JoinStudyCsvPieces(std::move(Pieces), Error);
}

const std::string Header = "seed,mutation-rate,hidden,solved,generations,ticks,stop\n";

// Seed S in the four cells of mutation-rate=0.05,0.2 x hidden=1,2.
std::string SeedRows(int S) {
    // The last setting changes fastest, so these rows are cells 0 to 3. Cell 1 is the unsolved
    // one, with an empty stop; the stop of cell 2 reads say "hi", its quotes doubled as CSV wants.
    const std::string N = std::to_string(S);
    return N + ",0.05,1,true,3,61,\"a\"\n" + N + ",0.05,2,false,50,1000,\n" + N +
           ",0.2,1,true,10,201,\"say \"\"hi\"\"\"\n" + N + ",0.2,2,true,1,21,\"c\"\n";
}

} // namespace

// A sweep split by seeds into pieces, given in any order, reports exactly the summary lines
// and the picture of the whole sweep; a study's pieces give the study's line less its speed.
TEST(StudyCsvReport, PiecesReportAsTheWholeStudy) {
    const std::vector<std::string> Vary = {"mutation-rate=0.01,0.05", "hidden=1,2"};
    const std::string Whole = Sweep("9", "3", Vary, Temp("w.csv"), Temp("w.svg"));
    ASSERT_EQ(Lines(Whole).size(), 4u) << Whole;
    // Seeds 3 to 6, 7 to 8 and 9 to 11: together the whole's 3 to 11 with no gap or overlap.
    Sweep("4", "3", Vary, Temp("p1.csv"));
    Sweep("2", "7", Vary, Temp("p2.csv"));
    Sweep("3", "9", Vary, Temp("p3.csv"));
    const TOutcome Report = RunProgram(
        {"--report", Temp("p3.csv"), Temp("p1.csv"), Temp("p2.csv"), "--plot", Temp("r.svg")});
    ASSERT_EQ(Report.Status, 0) << Report.Err;
    EXPECT_EQ(Report.Out, Whole);
    EXPECT_EQ(ReadAll(Temp("r.svg")), ReadAll(Temp("w.svg")));
    // The joined CSV is a piece of its own, and --report may be repeated.
    const TOutcome Again = RunProgram({"--report", Temp("w.csv")});
    EXPECT_EQ(Again.Out, Whole);

    const std::string Study = Sweep("40", "100", {}, Temp("s.csv"), Temp("s.svg"));
    Sweep("25", "100", {}, Temp("s1.csv"));
    Sweep("15", "125", {}, Temp("s2.csv"));
    const TOutcome Pieces = RunProgram(
        {"--report", Temp("s1.csv"), "--report", Temp("s2.csv"), "--plot", Temp("sr.svg")});
    ASSERT_EQ(Pieces.Status, 0) << Pieces.Err;
    // The rows hold no time, so a speed cannot be worked out from them and the report leaves the
    // field out.
    EXPECT_EQ(Pieces.Out, LessSpeed(Study));
    EXPECT_EQ(Pieces.Out.find("runsPerSecond"), std::string::npos);
    EXPECT_EQ(ReadAll(Temp("sr.svg")), ReadAll(Temp("s.svg")));
}

// Pieces that are not parts of one study are refused with one line that names what disagrees,
// and the picture is not written.
TEST(StudyCsvReport, PiecesThatDoNotFitAreRefused) {
    // Pieces become a.csv, b.csv in this order. Says is a part of the expected error line; left
    // empty, it marks pieces that must be accepted.
    const struct {
        std::vector<std::string> Pieces;
        std::string Says;
    } Cases[] = {
        {{Header + SeedRows(1) + SeedRows(2), Header + SeedRows(5)},
         "seeds 3 to 4 are in no file: a.csv ends at seed 2, b.csv starts at seed 5"},
        {{Header + SeedRows(1) + SeedRows(2) + SeedRows(3), Header + SeedRows(2)},
         "a.csv and b.csv overlap: seeds 2 to 2 are in both"},
        {{Header + SeedRows(1), "seed,hidden,mutation-rate,solved,generations,ticks,stop\n"},
         "a.csv and b.csv have different columns (seed,mutation-rate,hidden,... and "
         "seed,hidden,mutation-rate,...)"},
        {{Header + SeedRows(1), "seed,solved,generations,ticks,stop\n3,true,1,21,\"x\"\n"},
         "have different columns"},
        {{Header + SeedRows(1), Header +
                                    [] {
                                        // Seed 2 keeps four rows, but its last one has the rate
                                        // 0.3. The rates are then 0.05, 0.05, 0.2 and 0.3, which
                                        // no two-by-two grid gives.
                                        std::string S = SeedRows(2);
                                        return S.replace(S.find("0.2,2"), 5, "0.3,2");
                                    }()},
         "b.csv: the 4 rows of seed 2 are not every combination of mutation-rate, hidden"},
        {{Header + SeedRows(1), Header +
                                    [] {
                                        std::string S = SeedRows(2);
                                        // Writes 0.05 as 0.050 in both rows that have it, stepping
                                        // over the six characters just written. The number is the
                                        // same, yet the pieces are refused, because cells are
                                        // matched by their text.
                                        for (auto At = S.find("0.05,"); At != std::string::npos;
                                             At = S.find("0.05,", At + 6))
                                            S.replace(At, 5, "0.050,");
                                        return S;
                                    }()},
         "a.csv and b.csv have different cells: cell 1 is mutation-rate=0.05 hidden=1 in one and "
         "mutation-rate=0.050 hidden=1 in the other"},
        {{Header + SeedRows(1) + "2,0.05,1,true,3,61,\"a\"\n"},
         "a.csv: it ends with 1 of the 4 cells of seed 2; a piece holds whole seeds"},
        {{Header + SeedRows(1) + SeedRows(3)}, "a.csv: line 6: seed 3 follows seed 1"},
        {{Header + SeedRows(1), Header}, ""}, // an empty piece is no gap: accepted
    };
    for (const auto& Case : Cases) {
        std::vector<std::string> Args = {"--report"};
        for (std::size_t K = 0; K < Case.Pieces.size(); ++K) {
            const std::string Name = std::string(1, static_cast<char>('a' + K)) + ".csv";
            WriteAll(Temp(Name), Case.Pieces[K]);
            // The bare name goes on the command line, so that the message names a.csv as Says does
            // and not a long path. The program is run from the test folder to find it.
            Args.push_back(Name);
        }
        // A picture left by an earlier run would look as if this one had written it.
        std::system(("rm -f '" + Temp("bad.svg") + "'").c_str());
        Args.insert(Args.end(), {"--plot", "bad.svg"});
        const TOutcome O = RunProgram(Args, {"cd '" + TestFolder() + "'", ""});
        if (Case.Says.empty()) {
            EXPECT_EQ(O.Status, 0) << O.Err;
            EXPECT_EQ(Lines(O.Out).size(), 4u);
            continue;
        }
        EXPECT_EQ(O.Status, 2) << Case.Says;
        EXPECT_TRUE(O.Out.empty());
        ASSERT_EQ(Lines(O.Err).size(), 1u) << O.Err;
        EXPECT_NE(O.Err.find(Case.Says), std::string::npos) << O.Err;
        EXPECT_EQ(ReadAll(Temp("bad.svg")), "");
    }
}

// Rows the reader refuses, each with a reason; what it takes is read as the writer wrote it.
TEST(StudyCsvReport, RowsAreReadAsWrittenOrRefused) {
    std::string Error;
    const std::vector<std::string> Settings = {"mutation-rate", "hidden"};
    const auto Row = ParseStudyCsvRow("8,0.20,2,true,1,21,\"say \"\"hi\"\"\"", Settings, Error);
    ASSERT_TRUE(Row) << Error;
    EXPECT_EQ(Row->Seed, 8u);
    EXPECT_EQ(Row->Values, (std::vector<std::string>{"0.20", "2"}));
    EXPECT_TRUE(Row->Solved);
    EXPECT_EQ(Row->Generations, 1);
    EXPECT_EQ(Row->Ticks, 21u);
    EXPECT_EQ(Row->Stop, "say \"hi\"");
    // An unsolved row ends in the comma before its empty stop. Without that comma it is one of the
    // bad rows below.
    ASSERT_TRUE(ParseStudyCsvRow("7,0.05,2,false,50,1000,", Settings, Error));

    // Several of these lie just past a limit: 4294967296 is 2^32 and does not fit a 32-bit seed,
    // 2147483648 is 2^31 and does not fit signed 32-bit generations. Others break the tie between
    // solved and stop: a solved row needs a quoted stop, an unsolved one must have none.
    for (const char* Bad :
         {"", "7", "x,0.05,2,false,50,1000,", "4294967296,0.05,2,false,50,1000,",
          "7,0.05,65,false,50,1000,", "7,-1,2,false,50,1000,", "7,0.05,2,yes,50,1000,",
          "7,0.05,2,false,-1,1000,", "7,0.05,2,false,2147483648,1000,", "7,0.05,2,false,50,1e3,",
          "7,0.05,2,false,50,1000", "7,0.05,2,true,50,1000,", "7,0.05,2,false,50,1000,\"a\"",
          "7,0.05,2,true,50,1000,\"a", "7,0.05,2,true,50,1000,a", "7,0.05,2,true,50,1000,\"a\"b\"",
          "7,0.05,2,false,50,1000000000000000001,", " 7,0.05,2,false,50,1000,"}) {
        // Cleared each time, or the reason for the row before would pass for this one's.
        Error.clear();
        EXPECT_FALSE(ParseStudyCsvRow(Bad, Settings, Error)) << Bad;
        EXPECT_FALSE(Error.empty()) << Bad;
    }
    // In turn: nothing, no fixed columns, no stop, a setting that is not known, one named twice,
    // and a first column other than seed.
    for (const char* Bad :
         {"", "seed", "seed,solved,generations,ticks", "seed,x,solved,generations,ticks,stop",
          "seed,hidden,hidden,solved,generations,ticks,stop",
          "run,solved,generations,ticks,stop"}) {
        Error.clear();
        EXPECT_FALSE(ParseStudyCsvHeader(Bad, Error)) << Bad;
        EXPECT_FALSE(Error.empty()) << Bad;
    }
}

// Joined in memory, the pieces' counts are the counts of their rows.
TEST(StudyCsvReport, CountsAreTheRows) {
    std::string Error;
    const auto Report =
        FromTexts({Header + SeedRows(4), Header + SeedRows(2) + SeedRows(3)}, Error);
    ASSERT_TRUE(Report) << Error;
    EXPECT_EQ(Report->SeedFrom, 2u);
    EXPECT_EQ(Report->Seeds, 3u);
    ASSERT_EQ(Report->Grid.CellCount(), 4u);
    EXPECT_EQ(Report->Grid.CellLabel(2), "mutation-rate=0.2 hidden=1");
    ASSERT_EQ(Report->Cells.size(), 4u);
    EXPECT_EQ(Report->Cells[0].Runs, 3u);
    EXPECT_EQ(Report->Cells[0].Solved, 3u);
    // Cell 0 has 61 ticks in each of the three seeds, 183 in all.
    EXPECT_EQ(Report->Cells[0].TickSum, 3u * 61);
    EXPECT_EQ(Report->Cells[1].Solved, 0u);
    EXPECT_EQ(Report->Cells[2].SolvedAt, (std::map<std::int32_t, std::uint64_t>{{10, 3}}));
}

// One blank line may end a file (as editors leave it), not stand between rows; text shown from a
// damaged file is escaped, so that a byte order mark or raw bytes reach no terminal as they are.
TEST(StudyCsvReport, ATrailingBlankLineIsTakenAndDamageIsShownEscaped) {
    std::string Error;
    const auto Whole = FromTexts({Header + SeedRows(1) + SeedRows(2)}, Error);
    ASSERT_TRUE(Whole) << Error;
    TStudyCsvPiece Piece;
    for (const std::string& Line : {Header.substr(0, Header.size() - 1), std::string("")})
        ASSERT_TRUE(Piece.AddLine(Line, Error)) << Error;
    std::string Text = SeedRows(1) + SeedRows(2);
    for (std::size_t At = 0, Next; (Next = Text.find('\n', At)) != std::string::npos; At = Next + 1)
        if (!Piece.AddLine(std::string_view(Text).substr(At, Next - At), Error))
            break;
    EXPECT_EQ(Error, "line 2: a blank line before the rows end");

    TStudyCsvPiece Ended;
    Error.clear();
    // The extra newline makes the last slice an empty line.
    Text = Header + SeedRows(1) + SeedRows(2) + "\n";
    bool Taken = true;
    for (std::size_t At = 0, Next; (Next = Text.find('\n', At)) != std::string::npos; At = Next + 1)
        Taken = Taken && Ended.AddLine(std::string_view(Text).substr(At, Next - At), Error);
    EXPECT_TRUE(Taken && Ended.Finish(Error)) << Error;
    EXPECT_EQ(Ended.Cells().size(), Whole->Cells.size());

    TStudyCsvPiece Damaged;
    // EF BB BF is the byte order mark U+FEFF in UTF-8, a whole character, and is shown by its code
    // point. The control byte 01 and FF, which cannot occur in UTF-8, are shown byte by byte.
    EXPECT_FALSE(Damaged.AddLine("\xEF\xBB\xBFseed,solved\x01\xFF", Error));
    EXPECT_NE(Error.find("'\\u{FEFF}seed,solved\\x01\\xFF'"), std::string::npos) << Error;
}
