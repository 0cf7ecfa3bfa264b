#include "formats/Trace.h"
#include "MainUnit/EvaluationCycle.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

using namespace Headless::Formats;
using namespace MainUnit;

// A tick line spells each guess as the window shows it, whether its outputs are all 0 and 1 (a
// binary network's, written without building the text) or any other numbers.
TEST(TraceLines, TickLineSpellsEachGuessAsTheWindowShowsIt) {
    const double NaN = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        std::array<double, 3> Outputs;
        const char* Text;
    };
    const Case Cases[] = {
        {{1, 0, 1}, "101"},     {{-0.0, 1, 0}, "010"},  {{0, 0, 0}, "000"}, {{1, 1, 1}, "111"},
        {{0.5, 1, 0}, "0.510"}, {{NaN, 0, 1}, "NAN01"}, {{1, 2, 0}, "120"}, {{-1, 0, 0}, "-100"},
    };
    TEvaluationCycle Cycle(1);
    TTickReport Report;
    Report.Index = 2;
    Cycle.Nets[2].Fitness = 3;
    for (std::size_t First = 0; First < std::size(Cases); First += 4) {
        std::string Expected = "{\"tick\":9,\"index\":2,\"guesses\":[";
        for (std::size_t K = 0; K < 4; ++K) {
            Cycle.Guesses[K].Outputs = Cases[First + K].Outputs;
            Expected += std::string(K > 0 ? "," : "") + "\"" + Cases[First + K].Text + "\"";
            EXPECT_EQ(Cycle.Guesses[K].Text(), Cases[First + K].Text);
        }
        Expected += "],\"fitness\":3}";
        std::string Line;
        AppendTickLine(Line, 9, Report, Cycle);
        EXPECT_EQ(Line, Expected);
    }
}
