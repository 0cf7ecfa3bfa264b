/*
 * Parses one line of a study's CSV at a time and checks it strictly, with no file access and no
 * state kept between calls. ParseStudyCsvHeader has to come first: the names it returns tell
 * ParseStudyCsvRow which value columns stand between the seed and the outcome. Both cut the line
 * from the left with NextField and stop at the first thing wrong. A row's last column is taken
 * whole rather than cut at commas, since a quoted message may hold them.
 */
#include "reports/StudyCsv.h"

#include "files/QuotedText.h"

#include "runs/Sweep.h"

#include <charconv>
#include <limits>

namespace Headless::Reports {

namespace {

// The fixed columns after the varied settings, in the order ParseStudyCsvRow reads them; a change
// here needs the same change there.
constexpr std::string_view Outcome[] = {"solved", "generations", "ticks", "stop"};

// The text of the next comma-separated field, taken off Rest; nothing when none is left.
std::optional<std::string_view> NextField(std::string_view& Rest, bool& Last) {
    // Last tells an empty final field from no field at all: "a," gives "a", then an empty field,
    // then nothing, and an empty line gives one empty field.
    if (Last)
        return std::nullopt;
    const auto Comma = Rest.find(',');
    const std::string_view Field = Rest.substr(0, Comma);
    // Rest still holds the last field's text after this, so a caller that reads Rest itself must
    // look at Last first.
    if (Comma == std::string_view::npos)
        Last = true;
    else
        Rest.remove_prefix(Comma + 1);
    return Field;
}

// A plain decimal whole number from 0 to Max: digits only.
template <typename T> std::optional<T> Whole(std::string_view Text, T Max) {
    // The largest 64-bit number has twenty digits. Signs, spaces and points fail the digit test,
    // while leading zeros pass: "007" is 7.
    if (Text.empty() || Text.size() > 20 || Text.find_first_not_of("0123456789") != Text.npos)
        return std::nullopt;
    std::uint64_t N = 0;
    const auto [End, Failure] = std::from_chars(Text.data(), Text.data() + Text.size(), N);
    // Twenty digits can still be too many for 64 bits, which from_chars reports as a failure. Max
    // is compared before the cast, so the cast cannot change the value.
    if (Failure != std::errc() || End != Text.data() + Text.size() ||
        N > static_cast<std::uint64_t>(Max))
        return std::nullopt;
    return static_cast<T>(N);
}

// Text of a file in a message: quoted with what would not show escaped, and cut short.
std::string Shown(std::string_view Text) {
    constexpr std::size_t Most = 60;
    // The text is cut before it is quoted, so that no escape is split; the line below swaps the
    // last quoted character for the dots and a new closing quote.
    const std::string Quoted = Files::QuotedText(Text.substr(0, Most));
    return Text.size() > Most ? Quoted.substr(0, Quoted.size() - 1) + "...'" : Quoted;
}

} // namespace

std::optional<std::vector<std::string>> ParseStudyCsvHeader(std::string_view Line,
                                                            std::string& Error) {
    std::vector<std::string_view> Fields;
    bool Last = false;
    // NextField shortens Rest itself, so the loop needs no step of its own.
    for (std::string_view Rest = Line; const auto Field = NextField(Rest, Last);)
        Fields.push_back(*Field);
    const std::size_t Fixed = 1 + std::size(Outcome);
    // The size is tested first because the loop below counts back from the end: with six fields it
    // compares fields 2 to 5, and with fewer than four the index would wrap.
    bool Shape = Fields.size() >= Fixed && Fields.front() == "seed";
    for (std::size_t K = 0; Shape && K < std::size(Outcome); ++K)
        Shape = Fields[Fields.size() - std::size(Outcome) + K] == Outcome[K];
    if (!Shape) {
        Error = "the first line " + Shown(Line) +
                " is not a study's header (seed, the varied settings, " +
                "solved,generations,ticks,stop)";
        return std::nullopt;
    }
    std::vector<std::string> Settings;
    // With six fields this visits field 1 alone; with five it visits none.
    for (std::size_t K = 1; K + std::size(Outcome) < Fields.size(); ++K) {
        if (Runs::FindSweepSetting(Fields[K]) == nullptr) {
            Error = "the header's column " + Shown(Fields[K]) + " is not a setting a sweep varies";
            return std::nullopt;
        }
        for (const std::string& Earlier : Settings)
            if (Earlier == Fields[K]) {
                Error = "the header names " + Shown(Fields[K]) + " twice";
                return std::nullopt;
            }
        Settings.emplace_back(Fields[K]);
    }
    return Settings;
}

std::optional<TStudyCsvRow> ParseStudyCsvRow(std::string_view Line,
                                             const std::vector<std::string>& Settings,
                                             std::string& Error) {
    TStudyCsvRow Row;
    std::string_view Rest = Line;
    bool Last = false;
    // Takes the fields in the order of the calls below, so those calls must follow the column
    // order.
    const auto Field = [&](std::string_view Name) -> std::optional<std::string_view> {
        auto Text = NextField(Rest, Last);
        if (!Text)
            Error = "the row " + Shown(Line) + " has no " + std::string(Name);
        return Text;
    };
    const auto Bad = [&](std::string_view Name, std::string_view Text, std::string_view What) {
        Error =
            "the row's " + std::string(Name) + " " + Shown(Text) + " is not " + std::string(What);
        return std::nullopt;
    };

    const auto SeedText = Field("seed");
    if (!SeedText)
        return std::nullopt;
    const auto Seed = Whole<std::uint32_t>(*SeedText, std::numeric_limits<std::uint32_t>::max());
    if (!Seed)
        return Bad("seed", *SeedText, "a whole number from 0 to 4294967295");
    Row.Seed = *Seed;
    for (const std::string& Name : Settings) {
        const auto Text = Field(Name);
        if (!Text)
            return std::nullopt;
        std::string Why;
        // The setting is used without a null test because Settings must come from
        // ParseStudyCsvHeader, which refuses unknown names. The parsed value is dropped: the row
        // keeps the text.
        if (!Runs::ParseSweepValue(*Runs::FindSweepSetting(Name), *Text, Why)) {
            Error = "the row of seed " + std::to_string(Row.Seed) + ": " + Why;
            return std::nullopt;
        }
        Row.Values.emplace_back(*Text);
    }
    const auto Solved = Field("solved");
    if (!Solved)
        return std::nullopt;
    if (*Solved != "true" && *Solved != "false")
        return Bad("solved", *Solved, "true or false");
    Row.Solved = *Solved == "true";
    const auto GenerationsText = Field("generations");
    if (!GenerationsText)
        return std::nullopt;
    const auto Generations =
        Whole<std::int32_t>(*GenerationsText, std::numeric_limits<std::int32_t>::max());
    if (!Generations)
        return Bad("generations", *GenerationsText, "a whole number from 0 to 2147483647");
    Row.Generations = *Generations;
    const auto TicksText = Field("ticks");
    if (!TicksText)
        return std::nullopt;
    // No run has more ticks than its option allows.
    const auto Ticks = Whole<std::uint64_t>(*TicksText, std::uint64_t{1000000000000000000});
    if (!Ticks)
        return Bad("ticks", *TicksText, "a whole number from 0 to 1000000000000000000");
    Row.Ticks = *Ticks;

    // The stop message is the rest of the line: empty, or quoted with inner quotes doubled.
    if (Last) {
        Error = "the row " + Shown(Line) + " has no stop";
        return std::nullopt;
    }
    const std::string_view Stop = Rest;
    if (!Stop.empty()) {
        if (Stop.size() < 2 || Stop.front() != '"' || Stop.back() != '"')
            return Bad("stop", Stop, "a quoted message");
        std::string Message;
        for (std::size_t K = 1; K + 1 < Stop.size(); ++K) {
            if (Stop[K] == '"') {
                // An inner quote must be followed by a second one that is not the closing quote,
                // and the pair adds one quote. So "a""b" gives a"b, while "a"" is refused because
                // the second of its pair is the closing quote.
                if (K + 2 >= Stop.size() || Stop[K + 1] != '"')
                    return Bad("stop", Stop, "a quoted message");
                ++K;
            }
            Message += Stop[K];
        }
        // Two quotes with nothing between them give a message that is present but empty, unlike an
        // empty column.
        Row.Stop = std::move(Message);
    }
    if (Row.Solved != Row.Stop.has_value()) {
        Error = "the row of seed " + std::to_string(Row.Seed) +
                (Row.Solved ? " is solved without a stop message"
                            : " is not solved but has a stop message");
        return std::nullopt;
    }
    return Row;
}

} // namespace Headless::Reports
