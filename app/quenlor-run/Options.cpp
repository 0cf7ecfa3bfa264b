/*
 * Turns the command line into a filled TRunArgs or one refusal text, and builds the usage text
 * from the same data. A static table holds each option's name, value reader, help and relations;
 * the parser, the checks and the usage all go through it, so a new option is mostly one new entry.
 * Read runs the stages in a fixed order and stops at the first problem: the shape of the
 * arguments, CLI11 with the value readers, needs and exclusions, the study's rules, then the file
 * names. The later stages index a vector of given options by position in the table, so they can
 * run only after the values were taken.
 */
#include "quenlor-run/Options.h"

#include "common/Arguments.h"
#include "files/QuotedText.h"
#include "quenlor-run/FileChecks.h"
#include "runs/SettingsRules.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <string_view>
#include <utility>
#include <vector>

namespace App {

namespace {

namespace Rules = Headless::Runs;

// How an option's value reaches the configuration.
struct TValue {
    // Being empty is what makes an option a flag: TakeValues then declares it without a value, and
    // ValueShapeProblem refuses --name=value for it.
    std::string_view Name; // the value in the usage ("N", "FILE"); empty for a flag
    std::string Range;     // what the value may be, for the usage; empty for any
    // Takes the value (empty for a flag); gives the refusal, or nothing.
    std::string (*Apply)(std::string_view Option, std::string_view Text, TRunArgs& Args) = nullptr;
    // Where this stays false, TakeValues refuses a second use of the option before reading any of
    // its values.
    bool Repeatable = false; // may be given more than once; each value is taken in order
};

// One option of the command line: everything the parser, the checks and the usage know of it.
struct TOption {
    // Written with its dashes, exactly as typed. Lookups compare the whole text, and
    // CycleSetting's reader cuts the first two characters off to get the setting's name.
    std::string_view Name;
    TValue Value;
    std::string_view Help;
    // Listing a conflict on one of the two options is enough, because NeedsAndExcludesProblem
    // tries every ordered pair of given options.
    std::vector<std::string_view> Excludes = {}; // options it cannot be given with; "*": any
    // Printed after "excludes NAME: ", so it is worded to follow that colon.
    std::string_view Why = {};                   // why they cannot, for the refusal
    // Either one name or several parted by exactly " or ". Each must be a name in the table, since
    // IsGiven looks it up without a check.
    std::string_view Needs = {};                 // an option it cannot be given without
    std::string_view Short = {};                 // a one-letter name beside Name
};

// Puts ", " between items and Last before the final one: three items A, B, C with " or " give "A,
// B or C", two give "A or B". A single item stands alone and an empty list gives an empty text.
std::string Join(const std::vector<std::string_view>& Items, std::string_view Last) {
    std::string Out;
    for (std::size_t I = 0; I < Items.size(); ++I)
        Out += std::string(I == 0                  ? ""
                           : I + 1 == Items.size() ? Last
                                                   : ", ") +
               std::string(Items[I]);
    return Out;
}

// The value readers. Each is a template on its target so that the table stays one entry per
// option; whole numbers go through the one decimal parser that quenlor-test uses too, and are
// refused by the settings' own rules.
template <const Rules::TWholeRule& Rule, auto Store> TValue Whole(std::string_view Name) {
    // The usage text is made from the same Min and Max that the reader enforces, so the two cannot
    // drift apart. The reader captures nothing, as Apply is a plain function pointer; Rule and
    // Store reach it as template arguments.
    return {Name,
            std::string(Name) + " from " + std::to_string(Rule.Min) + " to " +
                std::to_string(Rule.Max),
            [](std::string_view, std::string_view Text, TRunArgs& Args) {
                const auto N = ParseWholeNumber(Text, Rule.Min, Rule.Max);
                if (!N)
                    return Rules::WholeRefusal(Rule, Rules::OptionName, Text);
                // Several Store functions narrow the number to the type of their field, so a
                // rule's Max must fit the field that it is stored in.
                Store(Args, *N);
                return std::string();
            }};
}

// Target gives a reference to the config's field, which the reader overwrites.
template <auto Target> TValue File(std::string_view Name) {
    return {Name, "", [](std::string_view Option, std::string_view Text, TRunArgs& Args) {
                // An empty path in the config means that the option was not given, and
                // FileNamesProblem skips it as such. An empty name must therefore be refused here
                // or the option would be silently ignored.
                if (Text.empty())
                    return std::string(Option) + " needs a file name";
                if (std::string Refusal = OptionLikeFileName(Option, Text); !Refusal.empty())
                    return Refusal;
                Target(Args) = std::string(Text);
                return std::string();
            }};
}

// A setting of the algorithm, read with the sweep's own reader so that a single option and a
// --vary value take the same texts and ranges.
TValue CycleSetting(std::string_view Name) {
    // Name must be one that FindSweepSetting knows, because the result is used at once. It is the
    // option's name without the dashes.
    const Rules::TSweepSetting& Setting = *Rules::FindSweepSetting(Name);
    // The casts show the bounds without decimals, so a bound with a fraction would appear cut in
    // the usage.
    const std::string Range = std::to_string(static_cast<std::int64_t>(Setting.Min)) + " to " +
                              std::to_string(static_cast<std::int64_t>(Setting.Max));
    return {Setting.Whole ? "N" : "R",
            Setting.Whole ? "N from " + Range : "R from " + Range + " in plain decimal (like 0.05)",
            [](std::string_view Option, std::string_view Text, TRunArgs& Args) {
                // Option is the table's name, so "--hidden" becomes "hidden" here. The setting is
                // looked up again because a function pointer cannot carry the reference found
                // above.
                return Rules::ApplyCycleSettingText(*Rules::FindSweepSetting(Option.substr(2)),
                                                    Rules::OptionName, Text, Args.Config.Run.Cycle);
            }};
}

// Appends where File overwrites, and sets Repeatable. The text is stored as it came; for --vary it
// is read later by ParseSweepGrid, once all values are collected.
template <auto Target> TValue Each(std::string_view Name) {
    return {Name, "",
            [](std::string_view, std::string_view Text, TRunArgs& Args) {
                Target(Args).emplace_back(Text);
                return std::string();
            },
            true};
}

// Set is run for its effect on the arguments; both texts are ignored and there is nothing to
// refuse.
template <auto Set> TValue Flag() {
    return {"", "", [](std::string_view, std::string_view, TRunArgs& Args) {
                Set(Args);
                return std::string();
            }};
}

// Splits the text at its commas and hands the names to ColoursProblem, together with the whole
// text and the config's colours.
TValue Colours() {
    return {"A,B,C,D", "each of " + Rules::ColourNameList(", ", " or ") + ", in any letter case",
            [](std::string_view, std::string_view Text, TRunArgs& Args) {
                std::vector<std::string> Names;
                // Empty pieces are kept as names: "Red,,Blue" gives "Red", "" and "Blue", and a
                // comma at the end adds one empty name. Dropping them here would hide the mistake
                // from ColoursProblem.
                for (std::string_view Rest = Text;;) {
                    const auto Comma = Rest.find(',');
                    Names.emplace_back(Rest.substr(0, Comma));
                    // Without a comma, the substr above has already taken all that was left, so
                    // this was the last name.
                    if (Comma == std::string_view::npos)
                        break;
                    Rest.remove_prefix(Comma + 1);
                }
                return Rules::ColoursProblem(Rules::OptionName, Names, Text,
                                             Args.Config.Run.Colors);
            }};
}

// Every option, in the order of the usage. The checks after parsing go through it in this order.
const std::vector<TOption>& Options() {
    using A = TRunArgs;
    // Built at the first call and never changed afterwards. Find hands out pointers into it and
    // IsGiven turns them back into indexes, which works only while the entries stay where they
    // are.
    static const std::vector<TOption> Table = {
        {"--seed",
         Whole<Rules::SeedRule, [](A& R, auto N) { R.Config.Run.Seed = std::uint32_t(N); }>("N"),
         "seed of the random source; without it the clock seeds, and the seed used is reported"},
        {"--ticks", Whole<Rules::TicksRule, [](A& R, auto N) { R.Config.Run.Ticks = N; }>("N"),
         "the most ticks to run (default 1000000)"},
        {"--colors", Colours(), "the four colours to guess, by name (default all Red)"},
        {"--randomize-every",
         Whole<Rules::RandomizeEveryRule,
               [](A& R, auto N) { R.Config.Run.RandomizeEvery = std::int32_t(N); }>("K"),
         "choose new colours at random every K generations"},
        {"--perfect-only", Flag<[](A& R) { R.Config.Run.PerfectOnly = true; }>(),
         "stop only when every network of a generation was perfect"},
        {"--crossover-rate", CycleSetting("crossover-rate"),
         "the chance that a child is made by crossover of its parents (default 0.7)"},
        {"--mutation-rate", CycleSetting("mutation-rate"),
         "the chance that a gene is mutated (default 0.05)"},
        {"--hidden", CycleSetting("hidden"),
         "neurons of the hidden layer, so the networks are 4 -> N -> 12 (default 1)"},
        {"--population", CycleSetting("population"),
         "networks per generation: a generation is N ticks (default 20)"},
        {"--trace", Flag<[](A& R) { R.Config.Run.Trace = true; }>(),
         "print the run as JSON Lines: the seed, each turnover, each tick and the stop"},
        {"--weights",
         Flag<[](A& R) { R.Config.Run.Weights = true; }>(),
         "add every network's genes to the turnover lines",
         {},
         {},
         "--trace"},
        {"--save", File<[](A& R) -> std::string& { return R.Config.Run.SavePath; }>("FILE"),
         "at the end, write the whole state to FILE (a checkpoint)"},
        {"--resume",
         File<[](A& R) -> std::string& { return R.Config.ResumePath; }>("FILE"),
         "continue from the checkpoint FILE instead of a new population; --ticks counts the ticks "
         "to run from there",
         {"--seed", "--colors", "--randomize-every", "--perfect-only", "--crossover-rate",
          "--mutation-rate", "--hidden", "--population"},
         "the checkpoint gives the seed, the colours, the options and the settings"},
        {"--verify",
         File<[](A& R) -> std::string& { return R.Config.VerifyPath; }>("TRACE"),
         "re-run the seed and options of a --trace output and say whether every line is the same "
         "(exit 0) or show the first line that differs (exit 1)",
         {"*"},
         "the trace gives everything"},
        {"--replay",
         File<[](A& R) -> std::string& { return R.Config.ReplayPath; }>("FILE"),
         "reproduce a session recorded by quenlor-test --record: print its stops at their ticks "
         "and a summary",
         {"*"},
         "the session gives everything"},
        {"--study",
         Whole<Rules::StudyRule, [](A& R, auto N) { R.Config.StudyRuns = N; }>("RUNS"),
         "RUNS runs with the seeds S, S+1, ... and the options above; prints a summary line "
         "(solved runs, generations to solution: min, median, 90th percentile, max; mean ticks; "
         "runs per second)",
         {"--seed", "--trace", "--weights", "--save", "--resume"},
         "a study takes its seeds from --seed-from and writes only its summary, --csv and --plot"},
        {"--vary",
         Each<[](A& R) -> std::vector<std::string>& { return R.Config.Vary; }>("NAME=V1,V2,..."),
         "run the study in every combination of values (a cell each), the same seeds in each: "
         "NAME is crossover-rate, mutation-rate, hidden or population; may be given once per "
         "setting, and not for a setting given as its own option; the CSV gains a column per "
         "varied setting, the summary is a line per cell",
         {},
         {},
         "--study"},
        {"--jobs",
         Whole<Rules::JobsRule, [](A& R, auto N) { R.Config.Jobs = unsigned(N); }>("J"),
         "J worker threads (default: all cores)",
         {},
         {},
         "--study"},
        {"--seed-from",
         Whole<Rules::SeedFromRule, [](A& R, auto N) { R.Config.SeedFrom = std::uint32_t(N); }>(
             "S"),
         "the first seed of a study (default 1)",
         {},
         {},
         "--study"},
        {"--csv",
         File<[](A& R) -> std::string& { return R.Config.CsvPath; }>("FILE"),
         "write one row per run: seed, the varied settings, solved, generations, ticks, stop "
         "message",
         {},
         {},
         "--study"},
        {"--plot",
         File<[](A& R) -> std::string& { return R.Config.PlotPath; }>("FILE.svg"),
         "write a picture: a histogram of generations to solution, or with --vary per cell the "
         "median and 10th to 90th percentile of generations to solution and the runs solved",
         {},
         {},
         "--study or --report"},
        {"--report",
         Each<[](A& R) -> std::vector<std::string>& { return R.Config.ReportPaths; }>(
             "FILE.csv..."),
         "read the CSV of a study or sweep, whole or in pieces split by --seed-from (in any "
         "order), and print its summary lines as the whole study would have, without "
         "runsPerSecond; with --plot draw its picture",
         {"--seed", "--ticks", "--colors", "--randomize-every", "--perfect-only",
          "--crossover-rate", "--mutation-rate", "--hidden", "--population", "--trace", "--weights",
          "--save", "--resume", "--study", "--vary", "--jobs", "--seed-from", "--csv"},
         "a report takes everything from its CSV files"},
        {"--self-test",
         Flag<[](A& R) { R.Config.SelfTest = true; }>(),
         "check that this machine gives Quenlor's results: compute a fixed set of networks, "
         "logistic outputs, breedings, evolutions and colour game runs, and compare a digest of "
         "each family with the one recorded; prints \"this machine gives Quenlor's results\" "
         "(exit 0) or each family that differs (exit 1). Run it on every machine before a study "
         "is spread over several",
         {"*"},
         "the self-test's cases are fixed"},
        {"--print-digests",
         Flag<[](A& R) { R.Config.PrintDigests = true; }>(),
         "print each self-test family's digest as this machine gives it, a line each, to compare "
         "two machines",
         {"*"},
         "the self-test's cases are fixed"},
        {"--help", Flag<[](A& R) { R.Help = true; }>(), "show this text", {}, {}, {}, "-h"},
        {"--version", Flag<[](A& R) { R.Version = true; }>(), "show the version"},
    };
    return Table;
}

// Compares the whole text with the long and the short name, so a caller must first cut off any
// "=value". Gives null for a text that is no option.
const TOption* Find(std::string_view Name) {
    for (const TOption& O : Options())
        if (O.Name == Name || (!O.Short.empty() && O.Short == Name))
            return &O;
    return nullptr;
}

// Tells whether O's own list rules Other out; the reverse needs a second call. "*" does not cover
// the option itself, and --help and --version are exempt from every list, so "--verify FILE
// --help" is no conflict.
bool Excludes(const TOption& O, const TOption& Other) {
    if (&O == &Other || Other.Name == "--help" || Other.Name == "--version")
        return false;
    return std::ranges::any_of(
        O.Excludes, [&Other](std::string_view X) { return X == "*" || X == Other.Name; });
}

// What CLI11 takes too kindly: "--flag=value" (CLI11 reads "no" as false), "--option=" (CLI11
// then takes the next argument as the value) and an option without its value at the end.
std::string ValueShapeProblem(std::span<const std::string_view> Args) {
    for (const std::string_view Arg : Args) {
        if (Arg == "--")
            return {}; // what follows is no option
        const auto Eq = Arg.find('=');
        if (!Arg.starts_with("--") || Eq == std::string_view::npos)
            continue;
        // For "--ticks=" the sign is at 7 and the size is 8, so the value is missing; "--trace=no"
        // names a flag and is refused for having a value. An unknown name gives null and is left
        // for TakeValues to refuse.
        const TOption* O = Find(Arg.substr(0, Eq));
        if (O != nullptr && O->Value.Name.empty())
            return std::string(O->Name) + " takes no value";
        if (O != nullptr && Eq + 1 == Arg.size())
            return std::string(O->Name) + " needs a value";
    }
    // Only a bare name matches: "--ticks" at the end is refused, while "--ticks=5" is not a name
    // in the table and passes.
    if (!Args.empty())
        if (const TOption* O = Find(Args.back()); O != nullptr && !O->Value.Name.empty())
            return std::string(O->Name) + " needs a value";
    return {};
}

// CLI11 finds the options and their values; the table reads the values, in the order given.
// Given marks each option of the table that was given.
std::string TakeValues(std::span<const std::string_view> Args, TRunArgs& Parsed,
                       std::vector<bool>& Given) {
    const std::vector<TOption>& Table = Options();
    CLI::App App;
    // Called without a name, this removes CLI11's built-in help flag, which would otherwise clash
    // with the table's own --help.
    App.set_help_flag(); // --help is in the table
    App.allow_extras();  // unknown arguments are refused below, in our words
    std::vector<CLI::Option*> Declared;
    // Declares the options in table order, so that Declared[I] belongs to Table[I]; both --report
    // and the loop over the parse order below rely on this.
    for (const TOption& O : Table) {
        const std::string Names =
            (O.Short.empty() ? "" : std::string(O.Short) + ",") + std::string(O.Name);
        // TakeAll keeps the values of every use, so that a repeated option can be refused below in
        // the program's own words, or its values taken in order when it is Repeatable.
        Declared.push_back(O.Value.Name.empty()
                               ? App.add_flag(Names)
                               : App.add_option(Names)->expected(1)->multi_option_policy(
                                     CLI::MultiOptionPolicy::TakeAll));
    }
    std::vector<std::string> Reversed(Args.rbegin(), Args.rend()); // CLI11 reads from the back
    try {
        App.parse(Reversed);
    } catch (const CLI::ParseError& Error) {
        return Error.what(); // ValueShapeProblem leaves nothing for CLI11 to refuse
    }
    // Holds the words that CLI11 could attach to no option: unknown options and loose arguments
    // alike.
    std::vector<std::string> Extras = App.remaining();
    // --report takes every file name that follows it, as a shell pattern gives them.
    if (const auto Report = std::ranges::find(Table, "--report", &TOption::Name);
        Declared[static_cast<std::size_t>(Report - Table.begin())]->count() > 0)
        std::erase_if(Extras, [&Parsed](const std::string& Extra) {
            // Empty words and those starting with a dash stay among the extras and are refused
            // below, so a mistyped option is not taken for a report file.
            if (Extra.empty() || Extra.starts_with('-'))
                return false;
            // These names are stored before the value of --report itself, which is applied only in
            // the loop below. "--report a.csv b.csv" thus leaves b.csv, a.csv, and KeepOrderGiven
            // puts that right.
            Parsed.Config.ReportPaths.push_back(Extra);
            return true;
        });
    if (!Extras.empty()) {
        const std::string& Extra = Extras.front();
        // A lone "-" or "--" counts as an unexpected argument; "-x" and "--nosuch" count as
        // unknown options.
        const bool Option = Extra.size() > 1 && Extra.starts_with('-') && Extra != "--";
        return (Option ? "unknown option " : "unexpected argument ") +
               Headless::Files::QuotedText(Extra);
    }

    // Sized only here, so after an earlier return Given is still empty and must not be indexed;
    // Read stops on the refusal before that can happen.
    Given.assign(Table.size(), false);
    // Goes by the order on the command line, not the table's, so of several bad values the first
    // one typed is reported.
    for (const CLI::Option* Opt : App.parse_order()) {
        const std::size_t I =
            static_cast<std::size_t>(std::ranges::find(Declared, Opt) - Declared.begin());
        const TOption& O = Table[I];
        if (Opt->count() > 1 && !O.Value.Repeatable)
            return std::string(O.Name) + " is given more than once";
        if (Given[I])
            continue; // a repeatable option's values were all taken at its first place
        Given[I] = true;
        // A flag gets one empty text in place of CLI11's own result, so that its Apply runs
        // exactly once.
        const std::vector<std::string> Texts =
            O.Value.Name.empty() ? std::vector<std::string>{""} : Opt->results();
        for (const std::string& Text : Texts)
            if (std::string Refusal = O.Value.Apply(O.Name, Text, Parsed); !Refusal.empty())
                return Refusal;
    }
    return {};
}

// Puts the report's files in the order given, which CLI11 does not keep: its refusals name them
// so.
void KeepOrderGiven(std::span<const std::string_view> Args, std::vector<std::string>& Paths) {
    // With fewer than two paths there is no order to restore.
    if (Paths.size() < 2)
        return;
    std::vector<std::string> InOrder;
    // Walks the arguments and moves each matching path over. With a.csv b.csv typed and b.csv,
    // a.csv stored, a.csv is met first and so goes first.
    for (std::string_view Arg : Args) {
        if (Arg.starts_with("--report="))
            Arg.remove_prefix(9);
        if (const auto At = std::ranges::find(Paths, Arg); At != Paths.end()) {
            // One match uses up one stored path, so a file named twice is kept twice. The text has
            // to be moved out before its place is erased.
            InOrder.push_back(std::move(*At));
            Paths.erase(At);
        }
    }
    // Any path that matched no argument goes to the end instead of being lost.
    InOrder.insert(InOrder.end(), Paths.begin(), Paths.end());
    Paths = std::move(InOrder);
}

// The distance from the start of the table is the index into Given. Name must be in the table, and
// Given must have been filled by TakeValues.
bool IsGiven(const std::vector<bool>& Given, std::string_view Name) {
    return Given[static_cast<std::size_t>(Find(Name) - Options().data())];
}

// What goes with what, in the table's order; "A or B" needs either.
std::string NeedsAndExcludesProblem(const std::vector<bool>& Given) {
    const std::vector<TOption>& Table = Options();
    // Needs come before exclusions, so "--csv F --report G" is refused because --csv needs
    // --study, not because --report excludes --csv.
    for (std::size_t I = 0; I < Table.size(); ++I) {
        if (!Given[I] || Table[I].Needs.empty())
            continue;
        bool Met = false;
        // For "--study or --report" the first " or " is at 7, so "--study" is tried, then the rest
        // from 11, "--report". With no separator left the whole rest is one name and the loop
        // ends.
        for (std::string_view Rest = Table[I].Needs; !Met && !Rest.empty();) {
            const auto Or = Rest.find(" or ");
            Met = IsGiven(Given, Rest.substr(0, Or));
            Rest = Or == std::string_view::npos ? std::string_view() : Rest.substr(Or + 4);
        }
        if (!Met)
            return std::string(Table[I].Name) + " needs " + std::string(Table[I].Needs);
    }
    // The message opens with the option whose list holds the conflict, because Why is that
    // option's reason, whichever of the two was typed first.
    for (std::size_t I = 0; I < Table.size(); ++I)
        for (std::size_t K = 0; K < Table.size() && Given[I]; ++K)
            if (Given[K] && Excludes(Table[I], Table[K]))
                return std::string(Table[I].Name) + " excludes " + std::string(Table[K].Name) +
                       ": " + std::string(Table[I].Why);
    return {};
}

// The grid, and what the settings' rules say of the study as a whole, once the options it needs
// and excludes are known to be right.
std::string StudyProblem(const std::vector<bool>& Given, TRunConfig& C) {
    std::string Error;
    const auto Grid = Rules::ParseSweepGrid(C.Vary, Error);
    if (!Grid)
        return "--vary: " + Error;
    // Stored even when no study is asked for; this is why the config is passed here by a reference
    // that can be changed.
    C.Grid = *Grid;
    if (!C.StudyRuns)
        return {};
    // Collects the settings that were given as options of their own, so the study's rules can
    // compare them with the varied ones. Every sweep setting therefore needs an option of the same
    // name in the table.
    std::vector<std::string_view> Plain;
    for (const Rules::TSweepSetting& Setting : Rules::SweepSettings())
        if (IsGiven(Given, Rules::OptionName(Setting.Name)))
            Plain.push_back(Setting.Name);
    // A missing --seed-from counts as 1, the default that the usage states.
    const Rules::TStudySettings Study{C.Run, *C.StudyRuns, C.SeedFrom.value_or(1), 1, C.Grid};
    return Rules::StudyProblem(Study, Rules::OptionName, Plain);
}

// Gives the first refusal, or an empty text when everything holds. ValueShapeProblem has to come
// before CLI11 sees the arguments, since CLI11 would accept or misread those shapes.
std::string Read(std::span<const std::string_view> Args, TRunArgs& Parsed) {
    if (std::string Problem = ValueShapeProblem(Args); !Problem.empty())
        return Problem;
    std::vector<bool> Given;
    if (std::string Problem = TakeValues(Args, Parsed, Given); !Problem.empty())
        return Problem;
    // Done before any later check, so that what follows sees the report files in the order typed.
    KeepOrderGiven(Args, Parsed.Config.ReportPaths);
    if (std::string Problem = NeedsAndExcludesProblem(Given); !Problem.empty())
        return Problem;
    if (std::string Problem = StudyProblem(Given, Parsed.Config); !Problem.empty())
        return Problem;
    // Comes last because it looks at the files on disk, which is of no use for a command line that
    // is already refused.
    return FileNamesProblem(Parsed.Config);
}

} // namespace

// Gives the long names only, in table order, without "-h". The views point at string literals and
// so stay valid for the whole run.
std::vector<std::string_view> RunOptionNames() {
    std::vector<std::string_view> Names;
    for (const TOption& O : Options())
        Names.push_back(O.Name);
    return Names;
}

// Builds each entry from the table: the names and value on the left, then the help followed by the
// range, the need and the exclusions. For --jobs the text ends with its range and "; only with
// --study".
std::string RunUsage() {
    std::string List;
    for (const TOption& O : Options()) {
        const std::string Left = (O.Short.empty() ? "" : std::string(O.Short) + ", ") +
                                 std::string(O.Name) +
                                 (O.Value.Name.empty() ? "" : " " + std::string(O.Value.Name));
        std::string Text(O.Help);
        if (!O.Value.Range.empty())
            Text += "; " + O.Value.Range;
        if (!O.Needs.empty())
            Text += "; only with " + std::string(O.Needs);
        // Only a list that is exactly "*" gets this wording; any other list is written out name by
        // name.
        if (O.Excludes == std::vector<std::string_view>{"*"})
            Text += "; with no other option";
        else if (!O.Excludes.empty())
            Text += "; not with " + Join(O.Excludes, " or ");
        List += UsageEntry(Left, Text, 24);
    }
    return "Usage: quenlor-run [options]\n"
           "Runs the colour-guessing evolution of quenlor-test without a window: a\n"
           "population of networks (20 unless --population says otherwise), one evaluated\n"
           "per tick, a new generation when each has had its tick, until one network\n"
           "guesses the four colours or the ticks run out.\n"
           "\n"
           "Options (once each but --vary and --report; --name VALUE or --name=VALUE):\n" +
           List +
           "\n"
           "Without --trace one JSON line sums the run up: seed, ticks, generations, total\n"
           "fitness and stop message (null when the ticks ran out). Bad input, or a file\n"
           "that cannot be used, exits with status 2. The same seed and options always give\n"
           "the same run. A study prints one summary line, a study with --vary one line\n"
           "per cell with its settings (without runsPerSecond, so that it is the same for\n"
           "any --jobs).\n";
}

// Values are stored as they are read, so after a refusal the result may be partly filled. A caller
// has to look at Error before relying on the rest.
TRunArgs ParseRunArgs(std::span<const std::string_view> Args) {
    TRunArgs Parsed;
    Parsed.Error = Read(Args, Parsed);
    return Parsed;
}

} // namespace App
