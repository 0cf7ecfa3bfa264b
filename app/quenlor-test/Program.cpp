#include "quenlor-test/Program.h"

#include "common/Arguments.h"

#include <QCommandLineOption>
#include <QCommandLineParser>

#include <algorithm>
#include <cctype>
#include <stdexcept>

#ifdef __linux__
#include <sys/prctl.h>
#endif

namespace App {

namespace {

constexpr std::uint64_t MaxSeed = 4294967295u;

// The options, in the order of the usage; the parser, the checks and the usage all read them.
// Names and values go through QString as Latin-1, one character per byte, so that a file name
// comes back byte for byte whatever its encoding.
const QList<QCommandLineOption>& Options() {
    using O = QCommandLineOption;
    static const QList<QCommandLineOption> List = {
        O(QStringList{"seed"},
          QString("seed the random source with N instead of the clock, to replay a run in the "
                  "window or with quenlor-run --seed N; N from 0 to %1")
              .arg(MaxSeed),
          "N"),
        O(QStringList{"record"},
          "write the seed and every action that can change the run to FILE (JSON Lines, "
          "flushed as it goes; replay with quenlor-run --replay)",
          "FILE"),
        O(QStringList{"chart"},
          "open a live chart of the fitness per generation beside the window"),
        O(QStringList{"h", "help"}, "print this text and exit"),
        O(QStringList{"version"}, "print the version and exit"),
    };
    return List;
}

const QCommandLineOption& Option(const char* Name) {
    for (const QCommandLineOption& O : Options())
        if (O.names().contains(QLatin1String(Name)))
            return O;
    throw std::logic_error("no option " + std::string(Name));
}

// "--seed" or "-h": how the usage and the messages write a name.
std::string Dashed(const QString& Name) {
    return (Name.size() == 1 ? "-" : "--") + Name.toStdString();
}

TCommandLine Refuse(std::string Error) {
    TCommandLine Result;
    Result.Action = TCommandLine::TAction::Refuse;
    Result.Error = std::move(Error);
    return Result;
}

// The argument, as typed, that QCommandLineParser found no option for.
std::string UnknownArgument(const std::vector<std::string>& Arguments, const QString& Name) {
    const std::string Wanted = Name.toLatin1().toStdString();
    for (const std::string& Argument : Arguments) {
        if (Argument == "--")
            break;
        std::string_view Typed = Argument;
        Typed = Typed.substr(0, Typed.find('='));
        if (Typed.starts_with('-') && Typed.substr(Typed.starts_with("--") ? 2 : 1) == Wanted)
            return Argument;
    }
    return "--" + Wanted;
}

} // namespace

TCommandLine ParseCommandLine(const std::vector<std::string>& Arguments) {
    QCommandLineParser Parser;
    Parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    Parser.addOptions(Options());
    QStringList List{"quenlor-test"}; // the parser skips the program name
    for (const std::string& Argument : Arguments)
        List << QString::fromLatin1(Argument.data(), static_cast<qsizetype>(Argument.size()));
    if (!Parser.parse(List)) {
        if (!Parser.unknownOptionNames().isEmpty())
            return Refuse("unknown option " + Headless::Files::QuotedText(UnknownArgument(
                                                  Arguments, Parser.unknownOptionNames()[0])));
        // "Missing value after '--seed'." or "Unexpected value after '--chart'.": the parser
        // names only the option there, never what the user typed after it.
        std::string Message = Parser.errorText().toStdString();
        if (!Message.empty()) {
            Message[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(Message[0])));
            if (Message.back() == '.')
                Message.pop_back();
        }
        return Refuse(Message);
    }
    if (!Parser.positionalArguments().isEmpty())
        return Refuse(
            "unexpected argument " +
            Headless::Files::QuotedText(Parser.positionalArguments()[0].toLatin1().toStdString()));
    const QStringList Given = Parser.optionNames();
    for (const QCommandLineOption& O : Options()) {
        const auto Times = std::count_if(Given.begin(), Given.end(),
                                         [&O](const QString& N) { return O.names().contains(N); });
        if (Times > 1)
            return Refuse(Dashed(O.names().back()) + " is given more than once");
    }

    TCommandLine Result;
    if (Parser.isSet(Option("help")))
        Result.Action = TCommandLine::TAction::Help;
    else if (Parser.isSet(Option("version")))
        Result.Action = TCommandLine::TAction::Version;
    Result.Chart = Parser.isSet(Option("chart"));
    if (Parser.isSet(Option("seed"))) {
        const std::string Text = Parser.value(Option("seed")).toLatin1().toStdString();
        const auto Seed = ParseWholeNumber(Text, 0, MaxSeed);
        if (!Seed)
            return Refuse(WholeNumberRefusal("--seed", Text, 0, MaxSeed));
        Result.Seed = static_cast<std::uint32_t>(*Seed);
    }
    if (Parser.isSet(Option("record"))) {
        Result.RecordPath = Parser.value(Option("record")).toLatin1().toStdString();
        if (Result.RecordPath.empty())
            return Refuse("--record needs a file name");
        if (std::string Refusal = OptionLikeFileName("--record", Result.RecordPath);
            !Refusal.empty())
            return Refuse(Refusal);
    }
    return Result;
}

// GCC 12 sees an overlap in std::string's operator+ that cannot happen (its bug 105651).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
std::string UsageText(std::string_view ProgramName) {
    std::string Synopsis, List;
    for (const QCommandLineOption& O : Options()) {
        std::string Names;
        for (const QString& Name : O.names())
            Names += (Names.empty() ? "" : ", ") + Dashed(Name);
        const std::string Value = O.valueName().isEmpty() ? "" : " " + O.valueName().toStdString();
        Synopsis += " [" + Dashed(O.names().back()) + Value + "]";
        List += UsageEntry(Names + Value, O.description().toStdString(), 18);
    }
    return "Usage: " + std::string(ProgramName) + Synopsis +
           "\n"
           "Opens the Quenlor colour-guessing test window. Each option at most once;\n"
           "--name VALUE or --name=VALUE.\n" +
           List;
}
#pragma GCC diagnostic pop

bool DisplayAvailable(const std::function<std::optional<std::string>(const char*)>& GetEnv) {
    for (const char* Name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        const std::optional<std::string> Value = GetEnv(Name);
        if (Value && !Value->empty())
            return true;
    }
    return false;
}

void TightenTimerSlack() {
#ifdef __linux__
    // The default slack of 50 us, added to every wake-up, costs a 1 ms timer about 5 % of its
    // ticks; 1 ns is the smallest the kernel takes.
    prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
#endif
}

std::string NoDisplayText(std::string_view ProgramPath) {
    return "no display to open the window on (DISPLAY and WAYLAND_DISPLAY are not set): run it "
           "on a virtual one, e.g. xvfb-run -a " +
           std::string(ProgramPath);
}

} // namespace App
