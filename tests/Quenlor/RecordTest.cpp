#include "Quenlor/Extended.h"
#include <Quenlor/Errors.h>
#include <Quenlor/Evolution.h>
#include <Quenlor/NetworkFile.h>
#include <Quenlor/Record.h>

#include "Genes.h"
#include "Quenlor/ExactMoments.h"
#include "Quenlor/PopulationText.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace Quenlor {

// Bit for bit, so that a not-a-number equals itself and -0 differs from 0.
bool operator==(const TGenerationRecord& A, const TGenerationRecord& B) {
    const auto Same = [](double X, double Y) {
        return std::bit_cast<std::uint64_t>(X) == std::bit_cast<std::uint64_t>(Y);
    };
    return A.Generation == B.Generation && Same(A.Best, B.Best) && Same(A.Mean, B.Mean) &&
           Same(A.Spread, B.Spread) && Same(A.Worst, B.Worst) && A.Evaluations == B.Evaluations &&
           Same(A.Seconds, B.Seconds);
}

bool operator==(const TFameEntry& A, const TFameEntry& B) {
    return A.Genes == B.Genes && A.Score == B.Score && A.Generation == B.Generation &&
           A.Member == B.Member;
}

void PrintTo(const TGenerationRecord& R, std::ostream* Out) {
    *Out << "{" << R.Generation << " " << R.Best << " " << R.Mean << " " << R.Spread << " "
         << R.Worst << " " << R.Evaluations << " " << R.Seconds << "}";
}

void PrintTo(const TFameEntry& E, std::ostream* Out) {
    *Out << "{score " << E.Score << ", generation " << E.Generation << ", member " << E.Member
         << "}";
}

} // namespace Quenlor

using namespace Quenlor;

namespace {

constexpr std::array<std::int32_t, 2> Layers{3, 1};

// A real score of every weight, with ties: rounded to quarters, so that members of equal
// scores and elitism's copies put the hall of fame's order to work.
double QuarterScore(TNeuralNet& Net) {
    std::vector<double> W(static_cast<std::size_t>(Net.GetNumberOfWeights()));
    Net.GetWeights(W);
    double S = 0.0;
    for (std::size_t K = 0; K < W.size(); ++K)
        S -= (W[K] - 0.1 * static_cast<double>(K % 4)) * (W[K] - 0.1 * static_cast<double>(K % 4));
    return std::round(S * 4) / 4;
}

TEvolutionSettings RealSettings(std::int64_t Generations) {
    TEvolutionSettings Settings;
    Settings.Operators = RealValuedOperators();
    Settings.MaxGenerations = Generations;
    return Settings;
}

// The record without its times, which are the one thing two runs of a seed do not share.
std::vector<TGenerationRecord> Timeless(std::vector<TGenerationRecord> Record) {
    for (TGenerationRecord& Line : Record)
        Line.Seconds = 0;
    return Record;
}

} // namespace

// A generation's line is the statistics of its scores as the record defines them: worked by
// hand for one generation, and recomputed from every generation's scores over a run, which one
// thread, four threads and whole-population scoring record alike.
TEST(Record, LinesAreTheStatisticsOfTheScores) {
    {
        TPopulation P(1, std::array<std::int32_t, 1>{1}, true, 8, 3);
        const std::array<double, 8> Given{2, 4, 4, 4, 5, 5, 7, 9};
        std::size_t Next = 0;
        Evolve(
            P, [&](TNeuralNet&) { return Given[Next++]; }, RealSettings(1));
        ASSERT_EQ(P.Record.size(), 1u);
        const TGenerationRecord& Line = P.Record[0];
        EXPECT_EQ(Line.Generation, 1);
        EXPECT_EQ(Line.Best, 9);
        EXPECT_EQ(Line.Worst, 2);
        EXPECT_EQ(Line.Mean, 5);   // 40 / 8
        EXPECT_EQ(Line.Spread, 2); // squares 9 1 1 1 0 0 4 16: sqrt(32 / 8)
        EXPECT_EQ(Line.Evaluations, 8);
        EXPECT_TRUE(Line.Seconds >= 0 && std::isfinite(Line.Seconds));
    }
    const auto Run = [](std::int32_t Threads, bool Whole,
                        std::vector<TGenerationRecord>& Expected) {
        TPopulation P(3, Layers, false, 21, 17, TStart::Uniform(-1, 1));
        TEvolutionSettings Settings = RealSettings(12);
        Settings.Threads = Threads;
        const auto Recompute = [&](const TGenerationReport& R) {
            TGenerationRecord Line;
            Line.Generation = R.Generation;
            Line.Best = *std::max_element(R.Scores.begin(), R.Scores.end());
            Line.Worst = *std::min_element(R.Scores.begin(), R.Scores.end());
            // The moments' arithmetic is checked against exact sums on its own.
            const Detail::TMoments Moments = Detail::ExactMoments(R.Scores);
            Line.Mean = Moments.Mean;
            Line.Spread = Moments.Spread;
            Line.Evaluations = 21 * R.Generation;
            Expected.push_back(Line);
            return true;
        };
        if (Whole) {
            const TPopulationFitness All = Wholly(3, {Layers[0], Layers[1]}, false, QuarterScore);
            Evolve(P, All, Settings, Recompute);
        } else {
            Evolve(P, QuarterScore, Settings, Recompute);
        }
        return Timeless(P.Record);
    };
    std::vector<TGenerationRecord> Expected;
    const std::vector<TGenerationRecord> One = Run(1, false, Expected);
    ASSERT_EQ(One.size(), 12u);
    EXPECT_EQ(One, Expected);
    EXPECT_GT(One[5].Spread, 0.0);
    std::vector<TGenerationRecord> Unused;
    EXPECT_EQ(Run(4, false, Unused), One) << "four threads";
    EXPECT_EQ(Run(1, true, Unused), One) << "whole-population scoring";
}

// The hall of fame against a plain recomputation: every member of every generation, ordered by
// score, then generation, then member; a member whose genes came before is left out; the first
// N. Elitism keeps copies of the best and the scores tie, so both rules matter here. A later
// call with a smaller hall cuts it; a call without one leaves it as it is.
TEST(Record, HallOfFameKeepsTheBestEverSeenInOrder) {
    for (const std::int32_t N : {1, 5, 40}) {
        TPopulation P(3, Layers, false, 12, 29, TStart::Uniform(-1, 1));
        TEvolutionSettings Settings = RealSettings(15);
        Settings.HallOfFame = N;
        std::vector<TFameEntry> Seen;
        Evolve(P, QuarterScore, Settings, [&](const TGenerationReport& R) {
            for (std::size_t I = 0; I < R.Scores.size(); ++I) {
                const auto M = static_cast<std::int32_t>(I);
                const std::span<const double> Genes = P.GenesOf(M);
                Seen.push_back({{Genes.begin(), Genes.end()}, R.Scores[I], R.Generation, M});
            }
            return true;
        });
        std::sort(Seen.begin(), Seen.end(), [](const TFameEntry& A, const TFameEntry& B) {
            if (A.Score != B.Score)
                return A.Score > B.Score;
            return A.Generation != B.Generation ? A.Generation < B.Generation : A.Member < B.Member;
        });
        std::vector<TFameEntry> Expected;
        std::size_t Copies = 0;
        for (const TFameEntry& E : Seen) {
            const bool Copy = std::any_of(Expected.begin(), Expected.end(),
                                          [&](const TFameEntry& F) { return F.Genes == E.Genes; });
            Copies += Copy;
            if (!Copy && Expected.size() < static_cast<std::size_t>(N))
                Expected.push_back(E);
        }
        EXPECT_GT(Copies, 0u) << "elitism kept no copies: the test checks less than it says";
        EXPECT_EQ(P.HallOfFame, Expected) << N;
        ASSERT_EQ(P.HallOfFame.size(), static_cast<std::size_t>(N));

        Settings.MaxGenerations = 1;
        Settings.HallOfFame = 0;
        Evolve(P, QuarterScore, Settings);
        EXPECT_EQ(P.HallOfFame, Expected) << "a hall of fame of 0 leaves it as it is";
        Settings.HallOfFame = 1;
        Evolve(
            P, [](TNeuralNet&) { return -1000.0; }, Settings);
        ASSERT_EQ(P.HallOfFame.size(), 1u);
        EXPECT_EQ(P.HallOfFame[0], Expected[0]);
    }
}

// No generation starts that would pass the budget: the last generation is the one after which
// fewer than a generation's evaluations are left; the generation limit and the target come
// first when they stop at the same generation; a budget below one generation is refused.
TEST(Record, ABudgetOfEvaluationsStopsBeforeAGenerationThatWouldPassIt) {
    struct TCase {
        std::int64_t Budget, Generations;
        TStopReason Stop;
        std::int64_t Last;
    };
    for (const TCase C :
         {TCase{10, 100, TStopReason::Evaluations, 1}, TCase{39, 100, TStopReason::Evaluations, 3},
          TCase{40, 100, TStopReason::Evaluations, 4}, TCase{40, 4, TStopReason::Generations, 4},
          TCase{1000, 7, TStopReason::Generations, 7}}) {
        TPopulation P(3, Layers, false, 10, 2);
        TEvolutionSettings Settings = RealSettings(C.Generations);
        Settings.MaxEvaluations = C.Budget;
        std::int64_t Calls = 0;
        const TEvolutionResult R = Evolve(
            P,
            [&](TNeuralNet& Net) {
                ++Calls;
                return QuarterScore(Net);
            },
            Settings);
        const std::string Name = std::to_string(C.Budget) + " / " + std::to_string(C.Generations);
        EXPECT_EQ(R.Stop, C.Stop) << Name;
        EXPECT_EQ(R.Last.Generation, C.Last) << Name;
        EXPECT_EQ(Calls, 10 * C.Last) << Name;
        EXPECT_EQ(P.Record.back().Evaluations, 10 * C.Last) << Name;
    }
    // The budget counts this call's evaluations, as the generation limit counts its generations.
    TPopulation P(3, Layers, false, 10, 2);
    TEvolutionSettings Settings = RealSettings(100);
    Settings.MaxEvaluations = 25;
    Evolve(P, QuarterScore, Settings);
    const TEvolutionResult Again = Evolve(P, QuarterScore, Settings);
    EXPECT_EQ(Again.Last.Generation, 4);
    EXPECT_EQ(P.Record.back().Evaluations, 40);
    // Target at the budget's last generation: the target is the reason.
    Settings.TargetScore = -1e9;
    EXPECT_EQ(Evolve(P, QuarterScore, Settings).Stop, TStopReason::Target);

    for (const std::int64_t Bad : std::array<std::int64_t, 3>{9, 0, -5}) {
        TPopulation Q(3, Layers, false, 10, 2);
        Settings.MaxEvaluations = Bad;
        try {
            Evolve(Q, QuarterScore, Settings);
            ADD_FAILURE() << Bad << " was accepted";
        } catch (const EInvalidArgument& E) {
            EXPECT_NE(std::string(E.what()).find("evaluation budget must be at least one "
                                                 "generation, 10 evaluations, got " +
                                                 std::to_string(Bad)),
                      std::string::npos)
                << E.what();
        }
        EXPECT_TRUE(Q.Record.empty());
    }
}

// Ten generations saved and loaded, then ten more, have the record and the hall of fame of the
// twenty run at once, times aside; the file is version 3 only when it has them, so a population
// without them keeps the bytes of the versions before.
TEST(Record, SavedAndLoadedRecordGoesOnAsOneRun) {
    const std::string Path = testing::TempDir() + "quenlor-record-pop.txt";
    TEvolutionSettings Settings = RealSettings(20);
    Settings.HallOfFame = 6;
    TPopulation Whole(3, Layers, false, 14, 8, TStart::Gaussian(0.5));
    Evolve(Whole, QuarterScore, Settings);

    TPopulation First(3, Layers, false, 14, 8, TStart::Gaussian(0.5));
    EXPECT_EQ(PopulationToText(First).substr(0, 21), "quenlor-population 1\n");
    Settings.MaxGenerations = 10;
    Evolve(First, QuarterScore, Settings);
    SavePopulation(First, Path);
    TPopulation Loaded = LoadPopulation(Path);
    std::remove(Path.c_str());
    EXPECT_EQ(PopulationToText(Loaded).substr(0, 21), "quenlor-population 3\n");
    EXPECT_EQ(Loaded.Record, First.Record); // the times too: they read back to the same bits
    EXPECT_EQ(Loaded.HallOfFame, First.HallOfFame);
    Evolve(Loaded, QuarterScore, Settings);
    ASSERT_EQ(Loaded.Record.size(), 20u);
    EXPECT_EQ(Timeless(Loaded.Record), Timeless(Whole.Record));
    EXPECT_EQ(Loaded.HallOfFame, Whole.HallOfFame);
    EXPECT_EQ(Loaded.Record.back().Evaluations, 20 * 14);

    // Scores without a record or hall are version 2 as before.
    Loaded.Record.clear();
    Loaded.HallOfFame.clear();
    const std::string Two = PopulationToText(Loaded);
    EXPECT_EQ(Two.substr(0, 21), "quenlor-population 2\n");
    EXPECT_EQ(PopulationToText(PopulationFromText(Two, "two")), Two);
}

// A generation scored again after PutGenes replaced it takes the place of its line, and the
// evaluations count on: the record's generations only increase.
TEST(Record, AGenerationScoredAgainReplacesItsLine) {
    TPopulation P(3, Layers, false, 5, 4);
    Evolve(P, QuarterScore, RealSettings(3));
    std::vector<double> Genes(5 * static_cast<std::size_t>(P.NumGenes()), 0.25);
    P.PutGenes(Genes);
    Evolve(P, QuarterScore, RealSettings(1));
    ASSERT_EQ(P.Record.size(), 3u);
    EXPECT_EQ(P.Record[2].Generation, 3);
    EXPECT_EQ(P.Record[2].Evaluations, 20);
    EXPECT_EQ(P.Record[2].Spread, 0); // every member the same
    const std::string Text = PopulationToText(P);
    EXPECT_EQ(PopulationToText(PopulationFromText(Text, "again")), Text);
}

// Whatever the loop leaves, a save reads back: members scored again after new genes (ties in
// the hall of fame with the generation they replace), a mean of equal scores, and evaluations
// counted up to the largest count.
TEST(Record, EveryPopulationTheLoopLeavesSavesAndLoadsAgain) {
    const auto RoundTrip = [](const TPopulation& P, const char* What) {
        const std::string Text = PopulationToText(P);
        EXPECT_EQ(FileErrorOf(Text, true), "(accepted)") << What;
        EXPECT_EQ(PopulationToText(PopulationFromText(Text, "again")), Text) << What;
    };
    {
        // A hall of fame with room to spare, and scores that tie across the restart.
        TPopulation P(3, Layers, false, 5, 4, TStart::Uniform(-1, 1));
        TEvolutionSettings Settings = RealSettings(1);
        Settings.HallOfFame = 10;
        const TFitnessFunction Same = [](TNeuralNet&) { return 1.0; };
        Evolve(P, Same, Settings);
        ASSERT_EQ(P.HallOfFame.size(), 5u);
        std::vector<double> Fresh(P.Genes().begin(), P.Genes().end());
        for (double& G : Fresh)
            G = -G;
        P.PutGenes(Fresh);
        Evolve(P, Same, Settings);
        ASSERT_EQ(P.HallOfFame.size(), 5u) << "generation 1's first members are gone with it";
        for (std::int32_t I = 0; I < 5; ++I)
            EXPECT_TRUE(
                std::ranges::equal(P.HallOfFame[static_cast<std::size_t>(I)].Genes, P.GenesOf(I)));
        RoundTrip(P, "scored again");
    }
    {
        // 100,000 equal fractions: the mean is that fraction, in the report and the record.
        TPopulation P(1, std::array<std::int32_t, 1>{1}, false, 100000, 3);
        std::vector<double> Means;
        Evolve(
            P, [](TNeuralNet&) { return 0.1; }, RealSettings(1),
            [&](const TGenerationReport& R) {
                Means.push_back(R.MeanScore);
                return true;
            });
        EXPECT_EQ(Means, std::vector<double>{0.1});
        EXPECT_EQ(P.Record.back().Mean, 0.1);
        EXPECT_EQ(P.Record.back().Spread, 0.0);
        RoundTrip(P, "equal scores");
    }
    {
        // Evaluations stop at the largest count; the lines there repeat it.
        TPopulation P(3, Layers, false, 4, 6);
        Evolve(P, QuarterScore, RealSettings(1));
        P.Record.back().Evaluations = std::numeric_limits<std::int64_t>::max() - 5;
        Evolve(P, QuarterScore, RealSettings(3));
        ASSERT_EQ(P.Record.size(), 4u);
        EXPECT_EQ(P.Record[2].Evaluations, std::numeric_limits<std::int64_t>::max());
        EXPECT_EQ(P.Record[3].Evaluations, std::numeric_limits<std::int64_t>::max());
        RoundTrip(P, "evaluations saturated");
    }
}

// What the file reader refuses, the state check refuses in a population held in memory, and a
// save then writes nothing that could not be read back; the same state written out without the
// check is refused by the reader (the pickle's way in has the same table in the Python tests).
TEST(Record, TheStateCheckRefusesWhatTheReaderRefuses) {
    const std::string Good =
        "quenlor-population 3\ninputs 1\nlayers 1 1\nmode binary\nmembers 2\n"
        "genes 2\nseed 5\ngeneration 2\nscores 0\n0 1\n-1 0\nrecord 2\n"
        "1 3 2 1 1 2 0.5\n2 4 3 1 2 4 0.25\nfame 2\n2 0 4 0 1\n1 1 3 -1 0\nend\n";
    const TPopulation Loaded = PopulationFromText(Good, "good");
    EXPECT_NO_THROW(CheckPopulationState(Loaded, ""));
    constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
    struct TCase {
        const char* Error;
        std::function<void(TPopulation&)> Damage;
    };
    const TCase Cases[] = {
        {"record line 1's generation, 1, does not follow the line before, 2",
         [](TPopulation& P) { std::swap(P.Record[0], P.Record[1]); }},
        {"record line 1's generation must be from 1 to 3, got 4",
         [](TPopulation& P) { P.Record[1].Generation = 4; }},
        {"record line 0: the scores must be worst <= mean <= best",
         [](TPopulation& P) { P.Record[0].Mean = 3.5; }},
        {"record line 0's best or worst score is not a number",
         [=](TPopulation& P) { P.Record[0].Best = NaN; }},
        {"record line 0: the spread must be at least 0",
         [](TPopulation& P) { P.Record[0].Spread = -1; }},
        {"record line 1's evaluations, 2, must be more than the line before's, 2",
         [](TPopulation& P) { P.Record[1].Evaluations = 2; }},
        {"record line 0: the seconds must be a finite number of at least 0",
         [=](TPopulation& P) { P.Record[0].Seconds = NaN; }},
        {"hall of fame entry 1 is out of order",
         [](TPopulation& P) { std::swap(P.HallOfFame[0], P.HallOfFame[1]); }},
        {"hall of fame entry 1 is out of order",
         [](TPopulation& P) { P.HallOfFame[1] = P.HallOfFame[0]; }},
        {"hall of fame entry 0's member must be from 0 to 1, got -1",
         [](TPopulation& P) { P.HallOfFame[0].Member = -1; }},
        {"hall of fame entry 0's generation must be from 1 to 3, got 0",
         [](TPopulation& P) { P.HallOfFame[0].Generation = 0; }},
        {"hall of fame entry 1's weight 0 is not a finite number",
         [](TPopulation& P) {
             P.HallOfFame[1].Genes[0] = std::numeric_limits<double>::infinity();
         }},
        {"hall of fame entry 0 holds 1 genes, not 2",
         [](TPopulation& P) { P.HallOfFame[0].Genes.pop_back(); }},
        {"member 1's score is not a number",
         [=](TPopulation& P) {
             P.Scores = {1.0, NaN};
         }},
        {"the population holds 1 scores for 2 members", [](TPopulation& P) { P.Scores = {1.0}; }},
        {"the generation must be from 0 to 9223372036854775806, got 9223372036854775807",
         [](TPopulation& P) { P.Generation = std::numeric_limits<std::int64_t>::max(); }},
    };
    for (const TCase& C : Cases) {
        TPopulation P = Loaded;
        C.Damage(P);
        try {
            CheckPopulationState(P, "here: ");
            ADD_FAILURE() << "accepted: " << C.Error;
        } catch (const EInvalidArgument& E) {
            EXPECT_EQ(std::string(E.what()).substr(0, 6 + std::strlen(C.Error)),
                      std::string("here: ") + C.Error);
        }
        EXPECT_THROW(PopulationToText(P), EInvalidArgument) << C.Error;
        std::string Text;
        try {
            Text = Detail::PopulationTextUnchecked(P);
        } catch (const EInvalidArgument&) {
            continue; // not a state that the format can express at all
        }
        try {
            PopulationFromText(Text, "damaged");
            ADD_FAILURE() << "the reader accepted: " << C.Error;
        } catch (const EFileError& E) {
            EXPECT_EQ(std::string(E.what()).rfind("damaged: line ", 0), 0u) << E.what();
        }
    }
}

// The CSV has its header and reads back to the same bits, special values included; SaveRecord
// writes that text and says why when it cannot.
TEST(Record, CsvReadsBackToTheSameBits) {
    const double Inf = std::numeric_limits<double>::infinity();
    const std::vector<TGenerationRecord> Record{
        {1, 1.0 / 3, -0.0, 0.1, -2.5, 100, 0.000123},
        {2, Inf, std::nan(""), std::nan(""), 4.9e-324, 200, 1e-310},
        {3, 123456789.123456789, 0x1.fffffffffffffp-1, 0, -Inf, 300, 2.5}};
    const std::string Text = RecordToCsv(Record);
    std::istringstream In(Text);
    std::string Line;
    std::getline(In, Line);
    EXPECT_EQ(Line, "generation,best,mean,spread,worst,evaluations,seconds");
    std::vector<TGenerationRecord> Back;
    while (std::getline(In, Line)) {
        std::vector<double> V;
        for (std::size_t At = 0; At <= Line.size();) {
            const std::size_t Comma = std::min(Line.find(',', At), Line.size());
            double X = 0;
            const auto [End, Error] = std::from_chars(Line.data() + At, Line.data() + Comma, X);
            EXPECT_TRUE(Error == std::errc() && End == Line.data() + Comma) << Line;
            V.push_back(X);
            At = Comma + 1;
        }
        ASSERT_EQ(V.size(), 7u) << Line;
        Back.push_back({static_cast<std::int64_t>(V[0]), V[1], V[2], V[3], V[4],
                        static_cast<std::int64_t>(V[5]), V[6]});
    }
    EXPECT_EQ(Back, Record);

    const std::string Dir = testing::TempDir() + "quenlor-record-" + std::to_string(::getpid());
    std::filesystem::create_directories(Dir);
    SaveRecord(Record, Dir + "/r.csv");
    std::ifstream File(Dir + "/r.csv");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(File), {}), Text);
    try {
        SaveRecord(Record, Dir);
        ADD_FAILURE() << "a folder was written";
    } catch (const EFileError& E) {
        EXPECT_EQ(std::string(E.what()).rfind(Dir + ": ", 0), 0u) << E.what();
    }
    std::filesystem::remove_all(Dir);
}

// A damaged record or hall of fame in a population file is refused with its line and what is
// wrong; the intact text reads back to itself.
TEST(Record, DamagedRecordsInAPopulationFileAreRefused) {
    const std::string Head = "quenlor-population 3\ninputs 1\nlayers 1 1\nmode binary\nmembers 2\n"
                             "genes 2\nseed 5\ngeneration 2\nscores 0\n0 1\n-1 0\n";
    const std::string Line1 = "1 3 2 1 1 2 0.5\n", Line2 = "2 4 3 1 2 4 0.25\n";
    const std::string Fame = "fame 2\n2 0 4 0 1\n1 1 3 -1 0\nend\n";
    const std::string Good = Head + "record 2\n" + Line1 + Line2 + Fame;
    ASSERT_EQ(FileErrorOf(Good, true), "(accepted)");
    EXPECT_EQ(PopulationToText(PopulationFromText(Good, "f.txt")), Good);
    struct TCase {
        std::string Text, Error;
    };
    const std::vector<TCase> Cases{
        {Head + "record 2\n" + Line2 + Line1 + Fame,
         "line 14: record line 1's generation, 1, does not follow the line before, 2"},
        {Head + "record 1\n4 3 2 1 1 2 0.5\n" + Fame,
         "line 13: record line 0's generation must be from 1 to 3, got 4"},
        {Head + "record 1\n1 3 2 1 5 2 0.5\n" + Fame,
         "line 13: record line 0: the scores must be worst <= mean <= best"},
        {Head + "record 1\n1 3 4 1 1 2 0.5\n" + Fame,
         "line 13: record line 0: the scores must be worst <= mean <= best"},
        {Head + "record 1\n1 nan 2 1 1 2 0.5\n" + Fame,
         "line 13: record line 0's best score is not a number: \"nan\""},
        {Head + "record 1\n1 3 2 -1 1 2 0.5\n" + Fame,
         "line 13: record line 0: the spread must be at least 0"},
        {Head + "record 2\n" + Line1 + "2 4 3 1 2 2 0.25\n" + Fame,
         "line 14: record line 1's evaluations must be from 3 to"},
        {Head + "record 1\n1 3 2 1 1 2 -0.5\n" + Fame,
         "line 13: record line 0: the seconds must be at least 0"},
        {Head + "record 1\n1 3 2 1 1 2 inf\n" + Fame,
         "line 13: record line 0's seconds is not a finite number"},
        {Head + "record 3\n" + Line1 + Line2 + Fame,
         "line 15: record line 2's generation is not a whole number: \"fame\""},
        {Head + "record 0\nfame 2\n1 1 3 -1 0\n2 0 4 0 1\nend\n",
         "line 15: hall of fame entry 1 is out of order"},
        {Head + "record 0\nfame 1\n2 2 4 0 1\nend\n",
         "line 14: hall of fame entry 0's member must be from 0 to 1, got 2"},
        {Head + "record 0\nfame 1\n2 0 4 0 inf\nend\n",
         "line 14: hall of fame entry 0's weight 1 is not a finite number"},
        {Head + "record 0\nend\n", "line 13: \"fame\" expected, found \"end\""},
        {Head + "fame 0\nend\n", "line 12: \"record\" expected, found \"fame\""},
        {"quenlor-population 3\ninputs 1\nlayers 1 1\nmode binary\nmembers 2\ngenes 2\nseed 5\n"
         "generation 2\nscores 1\n",
         "line 9: the score count must be 0 or the member count, 2, got 1"},
        {"quenlor-population 4\n", "line 1: the format version must be from 1 to 3, got 4"},
    };
    for (const TCase& C : Cases) {
        const std::string Error = FileErrorOf(C.Text, true);
        EXPECT_EQ(Error.substr(0, 7 + C.Error.size()), "f.txt: " + C.Error) << C.Text;
    }
}

// The progress line shows on a terminal and only there, and never changes the run: a pseudo-
// terminal gets it, a file and a terminal with the line turned off get nothing, and the three
// records are the same.
TEST(Record, TheProgressLineShowsOnATerminalOnly) {
    const int Master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(Master, 0);
    ASSERT_EQ(::grantpt(Master), 0);
    ASSERT_EQ(::unlockpt(Master), 0);
    const int Terminal = ::open(::ptsname(Master), O_RDWR | O_NOCTTY);
    ASSERT_GE(Terminal, 0);
    std::FILE* File = std::tmpfile();
    ASSERT_NE(File, nullptr);
    const auto Run = [&](int Fd, bool Progress) {
        TPopulation P(3, Layers, false, 10, 6);
        TEvolutionSettings Settings = RealSettings(5);
        Settings.Progress = Progress;
        Settings.ProgressAfter = 0;
        const int Saved = ::dup(STDERR_FILENO);
        ::dup2(Fd, STDERR_FILENO);
        Evolve(P, QuarterScore, Settings);
        ::dup2(Saved, STDERR_FILENO);
        ::close(Saved);
        return Timeless(P.Record);
    };
    const auto Drain = [&] {
        ::fcntl(Master, F_SETFL, O_NONBLOCK);
        std::string Got;
        char Buffer[4096];
        for (ssize_t N; (N = ::read(Master, Buffer, sizeof Buffer)) > 0;)
            Got.append(Buffer, static_cast<std::size_t>(N));
        return Got;
    };
    const std::vector<TGenerationRecord> Shown = Run(Terminal, true);
    const std::string Seen = Drain();
    EXPECT_NE(Seen.find("generation 5  best "), std::string::npos) << Seen;
    EXPECT_NE(Seen.find("evaluations 50"), std::string::npos) << Seen;
    EXPECT_EQ(Seen.back(), '\n');
    EXPECT_EQ(Run(Terminal, false), Shown);
    EXPECT_EQ(Drain(), "");
    EXPECT_EQ(Run(::fileno(File), true), Shown);
    EXPECT_EQ(::lseek(::fileno(File), 0, SEEK_END), 0);
    std::fclose(File);
    ::close(Terminal);
    ::close(Master);
}
