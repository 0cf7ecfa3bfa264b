// What both programs' command lines share: the decimal parser and the quoting of what was typed.
#include "common/Arguments.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace App;
using namespace Headless::Files;

// Pins down three helpers by comparing results with expected values. ParseWholeNumber yields a
// number only if the whole text is decimal digits and the value lies within the given bounds,
// QuotedText makes invisible or malformed input readable, and UsageEntry lays out one option of a
// help text. The tests share no state, and text is given as bytes, so non-ASCII input is mostly
// written as UTF-8 escapes.
TEST(Arguments, WholeNumbersArePlainDecimalWithinTheirRange) {
    const std::vector<std::pair<std::string, std::optional<std::uint64_t>>> Cases = {
        {"0", 0},
        {"7", 7},
        {"010", 10}, // never octal
        {"0000000000000000000000042", 42},
        {"4294967295", 4294967295u},
        {"4294967296", std::nullopt}, // past Max
        {"18446744073709551616", std::nullopt},
        {"", std::nullopt},
        {"0x10", std::nullopt}, // never hexadecimal
        {"+1", std::nullopt},
        {"-1", std::nullopt},
        {" 1", std::nullopt},
        {"1 ", std::nullopt},
        {"1e3", std::nullopt},
        {"1.0", std::nullopt},
        {"\xD9\xA1", std::nullopt}, // ARABIC-INDIC DIGIT ONE
    };
    for (const auto& [Text, Value] : Cases)
        EXPECT_EQ(ParseWholeNumber(Text, 0, 4294967295u), Value) << Text;
    EXPECT_EQ(ParseWholeNumber("0", 1, 10), std::nullopt); // below Min
    // The largest 64-bit value must still parse when it is itself the upper bound, so an overflow
    // check may not reject the last digit that fits.
    EXPECT_EQ(ParseWholeNumber("18446744073709551615", 0, UINT64_MAX), UINT64_MAX);
    EXPECT_EQ(WholeNumberRefusal("--jobs", "0", 1, 1024),
              "--jobs: '0' is not a whole number from 1 to 1024");
}

TEST(Arguments, QuotingShowsWhatWouldNotShow) {
    const std::vector<std::pair<std::string, std::string>> Cases = {
        {"plain text", "'plain text'"},
        {"", "''"},
        {"a\nb", "'a\\nb'"},
        {"a\tb\r", "'a\\tb\\r'"},
        {std::string("nul\0x", 5), "'nul\\x00x'"},
        {"\x1B[31mred", "'\\x1B[31mred'"},
        {"del\x7F", "'del\\x7F'"},
        {"back\\slash", "'back\\\\slash'"},
        {"\xC3\xA9t\xC3\xA9", "'\xC3\xA9t\xC3\xA9'"}, // été stays
        {"a\xC2\xA0"
         "b",
         "'a\\u{00A0}b'"},                   // no-break space
        {"\xE2\x80\x8B", "'\\u{200B}'"},     // zero-width space
        {"x\xE2\x80\xAEy", "'x\\u{202E}y'"}, // right-to-left override
        {"\xEF\xBB\xBF"
         "1",
         "'\\u{FEFF}1'"},                      // byte order mark
        {"\xFF\xFE", "'\\xFF\\xFE'"},          // not UTF-8
        {"\xC3", "'\\xC3'"},                   // cut short
        {"\xED\xA0\x80", "'\\xED\\xA0\\x80'"}, // a surrogate
        {"\xC0\xAF", "'\\xC0\\xAF'"},          // overlong
    };
    for (const auto& [Text, Quoted] : Cases)
        EXPECT_EQ(QuotedText(Text), Quoted) << Quoted;
}

TEST(Arguments, UsageEntriesWrapUnderTheirColumn) {
    EXPECT_EQ(UsageEntry("--x N", "short", 10), "  --x N   short\n");
    EXPECT_EQ(UsageEntry("--a-very-long-name", "text", 10),
              "  --a-very-long-name\n          text\n");
    // One space would not tell the option from its text.
    EXPECT_EQ(UsageEntry("--x NNN", "text", 10), "  --x NNN\n          text\n");
    // Two of indent and six of name leave exactly two spaces before column 10, the narrowest gap
    // that keeps both on one line.
    EXPECT_EQ(UsageEntry("--x NN", "text", 10), "  --x NN  text\n");
    const std::string Long(30, 'w');
    // The first line takes 10 + 30 + 1 + 30 = 71 characters; a third word would make it 102 and so
    // goes below, indented to the column.
    EXPECT_EQ(UsageEntry("--x", Long + " " + Long + " " + Long, 10),
              "  --x     " + Long + " " + Long + "\n          " + Long + "\n");
}
