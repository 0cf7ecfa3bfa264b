// The window program's start-up: application title, command line, display check, and the
// program itself refusing or explaining before any window opens.

#include "quenlor-test/Program.h"
#include "window/ApplicationTitle.h"
#include "window/MainUnit.h"

#include <Quenlor/Version.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QRegularExpression>

#include <map>
#include <sys/stat.h>

using namespace App;
using namespace MainUnit;

// Checks start-up at two levels: title, command-line parsing and display check are called directly
// in this process, while exit status, output and the recording file are observed by running the
// built programs through QProcess. Slots ending in _data fill tables whose rows reach the slot of
// the same name through QFETCH. Child programs get an environment cleared of display variables, so
// results do not depend on the desktop the tests run from. The last test builds the window in this
// process and compares its icon with the SVG file. The optional seed travels through a table
// column, which needs the metatype declared here before its first use.
Q_DECLARE_METATYPE(std::optional<std::uint32_t>)

class ProgramTest : public QObject {
    Q_OBJECT

  private slots:
    // Qt Test finds the tests by these private slots and runs them in the order declared. A slot
    // ending in _data is not a test itself: it is called first, and the slot without the ending
    // then runs once for each row. The two names must therefore stay in step.
    void applicationTitle_data();
    void applicationTitle();
    void commandLine_data();
    void commandLine();
    void commandLineRefusal_data();
    void commandLineRefusal();
    void displayAvailable_data();
    void displayAvailable();
    void programExitStatus_data();
    void programExitStatus();
    void helpIntoAFullDevice();
    void recordingSurvivesAWindowThatNeverOpens_data();
    void recordingSurvivesAWindowThatNeverOpens();
    void recordingReplacesTheOldFileOnceTheWindowIsUp();
    void tickRateArguments_data();
    void tickRateArguments();
    void version_data();
    void version();
    void iconFileIsTheWindowIcon();
};

// The title is the file name without its folders, cut at the first full stop, with all but the
// first character lowered. The folders must go before the cut: "/a.b/Quenlor" gives "Quenlor",
// where cutting first would leave "/a". A name that starts with a full stop has nothing before the
// cut and gives an empty title.
void ProgramTest::applicationTitle_data() {
    QTest::addColumn<QString>("Path");
    QTest::addColumn<QString>("Title");
    QTest::newRow("our program") << "/work/build/quenlor-test"
                                 << "quenlor-test";
    QTest::newRow("no folder") << "quenlor-test"
                               << "quenlor-test";
    QTest::newRow("first char kept, rest lowered") << "/x/QuenLor-TEST"
                                                   << "Quenlor-test";
    QTest::newRow("cut at the first full stop") << "/x/Quenlor.Test.exe"
                                                << "Quenlor";
    QTest::newRow("full stop in a folder only") << "/a.b/Quenlor"
                                                << "Quenlor";
    QTest::newRow("leading full stop") << "/x/.hidden"
                                       << "";
}

void ProgramTest::applicationTitle() {
    QFETCH(QString, Path);
    QFETCH(QString, Title);
    QCOMPARE(QString::fromStdString(ApplicationTitle(Path.toStdString())), Title);
}

// The action is held as an int, so only the optional seed needs a declared metatype. None stands
// for "no seed given", which is not the same as seed 0: the row "seed=" expects a seed that is
// present and zero.
void ProgramTest::commandLine_data() {
    QTest::addColumn<QStringList>("Arguments");
    QTest::addColumn<int>("Action");
    QTest::addColumn<std::optional<std::uint32_t>>("Seed");
    using A = TCommandLine::TAction;
    const std::optional<std::uint32_t> None;
    QTest::newRow("nothing") << QStringList{} << int(A::Run) << None;
    QTest::newRow("seed") << QStringList{"--seed", "42"} << int(A::Run)
                          << std::optional<std::uint32_t>(42);
    QTest::newRow("seed=") << QStringList{"--seed=0"} << int(A::Run)
                           << std::optional<std::uint32_t>(0);
    QTest::newRow("largest seed") << QStringList{"--seed", "4294967295"} << int(A::Run)
                                  << std::optional<std::uint32_t>(4294967295u);
    QTest::newRow("help") << QStringList{"--help"} << int(A::Help) << None;
    QTest::newRow("-h") << QStringList{"-h"} << int(A::Help) << None;
    QTest::newRow("version") << QStringList{"--version"} << int(A::Version) << None;
    // Help is given last here and still wins, so the outcome is a matter of rank and not of which
    // option came first.
    QTest::newRow("help wins over version")
        << QStringList{"--version", "--help"} << int(A::Help) << None;
    QTest::newRow("version=") << QStringList{"--version=1"} << int(A::Refuse) << None;
    QTest::newRow("seed too large")
        << QStringList{"--seed", "4294967296"} << int(A::Refuse) << None;
    QTest::newRow("negative seed") << QStringList{"--seed", "-1"} << int(A::Refuse) << None;
    QTest::newRow("seed not a number") << QStringList{"--seed", "12a"} << int(A::Refuse) << None;
    QTest::newRow("empty seed") << QStringList{"--seed="} << int(A::Refuse) << None;
    QTest::newRow("seed without value") << QStringList{"--seed"} << int(A::Refuse) << None;
    QTest::newRow("unknown option") << QStringList{"--fast"} << int(A::Refuse) << None;
    QTest::newRow("stray word") << QStringList{"42"} << int(A::Refuse) << None;
    // Parsing must go on after --help has been seen; stopping there would let the unknown --x pass
    // unnoticed.
    QTest::newRow("unknown after help") << QStringList{"--help", "--x"} << int(A::Refuse) << None;
    QTest::newRow("record and chart")
        << QStringList{"--record", "s.jsonl", "--chart", "--seed", "5"} << int(A::Run)
        << std::optional<std::uint32_t>(5);
    QTest::newRow("record=") << QStringList{"--record=s.jsonl"} << int(A::Run) << None;
    QTest::newRow("record without file") << QStringList{"--record"} << int(A::Refuse) << None;
    QTest::newRow("record= empty") << QStringList{"--record="} << int(A::Refuse) << None;
    QTest::newRow("leading zero is decimal")
        << QStringList{"--seed", "010"} << int(A::Run) << std::optional<std::uint32_t>(10);
    // One dash is as good as two for a long option, so -seed is read as --seed and not as a bundle
    // of single letters.
    QTest::newRow("single dash") << QStringList{"-seed", "7"} << int(A::Run)
                                 << std::optional<std::uint32_t>(7);
    QTest::newRow("hexadecimal seed") << QStringList{"--seed", "0x10"} << int(A::Refuse) << None;
    // Both values are the same, and the repetition is refused all the same: what counts is that
    // the option was given twice, not that the values disagree.
    QTest::newRow("seed twice") << QStringList{"--seed", "1", "--seed", "1"} << int(A::Refuse)
                                << None;
    QTest::newRow("chart twice") << QStringList{"--chart", "--chart"} << int(A::Refuse) << None;
    QTest::newRow("chart=") << QStringList{"--chart=1"} << int(A::Refuse) << None;
}

// Each refusal is one line that names what is wrong, with what was typed quoted so that
// invisible characters show.
void ProgramTest::commandLineRefusal_data() {
    QTest::addColumn<QStringList>("Arguments");
    QTest::addColumn<QString>("Error");
    // The shared end of the seed messages. The bounds are those of a 32-bit unsigned number, so
    // 4294967295 is accepted in commandLine_data and 4294967296 is refused here.
    const QString Seeds = " is not a whole number from 0 to 4294967295";
    QTest::newRow("unknown") << QStringList{"--fast"} << "unknown option '--fast'";
    QTest::newRow("unknown with value") << QStringList{"--fast=3"} << "unknown option '--fast=3'";
    QTest::newRow("unknown single dash") << QStringList{"-x"} << "unknown option '-x'";
    QTest::newRow("unknown after help") << QStringList{"--help", "--x"} << "unknown option '--x'";
    QTest::newRow("stray word") << QStringList{"42"} << "unexpected argument '42'";
    QTest::newRow("seed too large")
        << QStringList{"--seed", "4294967296"} << "--seed: '4294967296'" + Seeds;
    QTest::newRow("negative seed") << QStringList{"--seed", "-1"} << "--seed: '-1'" + Seeds;
    QTest::newRow("hexadecimal seed") << QStringList{"--seed", "0x10"} << "--seed: '0x10'" + Seeds;
    QTest::newRow("empty seed") << QStringList{"--seed="} << "--seed: ''" + Seeds;
    // Unquoted, the newline would split the message in two and break the rule that a refusal is
    // one line; it has to come out as a backslash and an n.
    QTest::newRow("seed with newline")
        << QStringList{"--seed", "1\n2"} << "--seed: '1\\n2'" + Seeds;
    // The literal is split because a hex escape takes in all the hex digits that follow: written
    // together, \x015 would be one character and not the control character 1 followed by the digit
    // 5. The expected text reads the same way, \x01 and then 5.
    QTest::newRow("seed with control") << QStringList{"--seed", "\x01"
                                                                "5"}
                                       << "--seed: '\\x015'" + Seeds;
    QTest::newRow("seed without value") << QStringList{"--seed"} << "missing value after '--seed'";
    QTest::newRow("record without file")
        << QStringList{"--record"} << "missing value after '--record'";
    QTest::newRow("record= empty") << QStringList{"--record="} << "--record needs a file name";
    QTest::newRow("chart=") << QStringList{"--chart=1"} << "unexpected value after '--chart'";
    // The two spellings, with a space and with an equals sign, are mixed on purpose: they must
    // count as the same option.
    QTest::newRow("seed twice") << QStringList{"--seed", "1", "--seed=2"}
                                << "--seed is given more than once";
    QTest::newRow("record twice") << QStringList{"--record", "a", "--record", "b"}
                                  << "--record is given more than once";
    // The short form is counted together with the long one, and the message names the long one
    // although -h was typed first.
    QTest::newRow("help twice") << QStringList{"-h", "--help"} << "--help is given more than once";
    // A forgotten file name would otherwise swallow the next option and record into a file called
    // --chart. The seed has no such check: in "--seed -1" the -1 is taken as the value and fails
    // as a number, as the row "negative seed" shows.
    QTest::newRow("record an option")
        << QStringList{"--record", "--chart"}
        << "--record: '--chart' looks like an option, not a file name (for a file of that name, "
           "write './--chart')";
    QTest::newRow("version twice")
        << QStringList{"--version", "--version"} << "--version is given more than once";
}

// Compares the whole message, so a change of wording in the parser has to be made in the table
// too. The program's name and the hint "(see --help)" are not part of Error; programExitStatus
// sees them added in the program's output.
void ProgramTest::commandLineRefusal() {
    QFETCH(QStringList, Arguments);
    QFETCH(QString, Error);
    std::vector<std::string> Args;
    for (const QString& Argument : Arguments)
        Args.push_back(Argument.toStdString());
    const TCommandLine Result = ParseCommandLine(Args);
    QCOMPARE(int(Result.Action), int(TCommandLine::TAction::Refuse));
    QCOMPARE(QString::fromStdString(Result.Error), Error);
}

// Checks the kind of outcome for each row, and the parsed values only where the program would run.
// The exact wording of refusals is left to commandLineRefusal.
void ProgramTest::commandLine() {
    QFETCH(QStringList, Arguments);
    QFETCH(int, Action);
    QFETCH(std::optional<std::uint32_t>, Seed);
    std::vector<std::string> Args;
    for (const QString& Argument : Arguments)
        Args.push_back(Argument.toStdString());
    const TCommandLine Result = ParseCommandLine(Args);
    QCOMPARE(int(Result.Action), Action);
    // For help, version and refusal the seed, path and chart flag are not compared, so these tests
    // promise nothing about their contents.
    if (Result.Action == TCommandLine::TAction::Run) {
        QCOMPARE(Result.Seed, Seed);
        // The expectation is worked out from the arguments instead of taking another column. They
        // are joined first because contains() on a list matches whole entries only and would miss
        // "--record=s.jsonl". For --chart a whole entry is the right test, as it takes no value.
        QCOMPARE(Result.RecordPath.empty(), !Arguments.join(' ').contains("--record"));
        QCOMPARE(Result.Chart, Arguments.contains("--chart"));
    }
    // The error text is filled exactly when the action is Refuse, so a refusal without a reason
    // fails here, and so does a leftover message on a good command line.
    QCOMPARE(Result.Error.empty(), Result.Action != TCommandLine::TAction::Refuse);
}

void ProgramTest::displayAvailable_data() {
    QTest::addColumn<QStringList>("Set"); // NAME=VALUE
    QTest::addColumn<bool>("Available");
    QTest::newRow("nothing") << QStringList{} << false;
    QTest::newRow("X display") << QStringList{"DISPLAY=:0"} << true;
    QTest::newRow("Wayland") << QStringList{"WAYLAND_DISPLAY=wayland-0"} << true;
    QTest::newRow("Qt platform") << QStringList{"QT_QPA_PLATFORM=offscreen"} << true;
    // A variable that is set but empty counts as not set, so looking only at whether it exists
    // would give the wrong answer here.
    QTest::newRow("empty values") << QStringList{"DISPLAY=", "WAYLAND_DISPLAY="} << false;
}

void ProgramTest::displayAvailable() {
    QFETCH(QStringList, Set);
    QFETCH(bool, Available);
    std::map<std::string, std::string> Environment;
    // Splits at the first equals sign only, so a value may itself contain one. "DISPLAY=" becomes
    // an entry with an empty value, which stays distinct from a name that is missing from the map.
    for (const QString& Entry : Set)
        Environment[Entry.section('=', 0, 0).toStdString()] = Entry.section('=', 1).toStdString();
    // The lookup is handed in as a function, so the rows can describe any environment without
    // changing that of the test process, which later tests pass on to their child programs.
    const bool Result = DisplayAvailable([&](const char* Name) -> std::optional<std::string> {
        const auto Found = Environment.find(Name);
        return Found == Environment.end() ? std::nullopt
                                          : std::optional<std::string>(Found->second);
    });
    QCOMPARE(Result, Available);
}

// Status 0 goes with text on standard output, and 2 with a refusal on standard error. An empty
// StdoutHas or StderrHas does not mean "not checked": programExitStatus then requires that stream
// to be empty.
void ProgramTest::programExitStatus_data() {
    QTest::addColumn<QStringList>("Arguments");
    QTest::addColumn<bool>("WithDisplay");
    QTest::addColumn<int>("Status");
    QTest::addColumn<QString>("StdoutHas");
    QTest::addColumn<QString>("StderrHas");
    // Run without a display, so the help must be answered before the display check could refuse.
    QTest::newRow("help") << QStringList{"--help"} << false << 0
                          << "--seed N        seed the random source with N"
                          << "";
    QTest::newRow("help lists version")
        << QStringList{"--help"} << false << 0 << "--version       print the version and exit"
        << "";
    QTest::newRow("unknown option") << QStringList{"--fast"} << true << 2 << ""
                                    << "quenlor-test: unknown option '--fast' (see --help)\n";
    QTest::newRow("bad seed")
        << QStringList{"--seed", "4294967296"} << true << 2 << ""
        << "quenlor-test: --seed: '4294967296' is not a whole number from 0 to 4294967295 (see "
           "--help)\n";
    QTest::newRow("repeated option")
        << QStringList{"--chart", "--chart"} << true << 2 << ""
        << "quenlor-test: --chart is given more than once (see --help)\n";
    // The arguments are valid here, so the missing display is the only thing left to refuse.
    QTest::newRow("no display") << QStringList{"--seed", "1"} << false << 2 << ""
                                << "quenlor-test: no display to open the window on";
    QTest::newRow("unwritable recording")
        << QStringList{"--record", "/nonexistent-folder/s.jsonl"} << true << 2 << ""
        << "/nonexistent-folder/s.jsonl: No such file or directory";
    // On Linux /dev/full opens normally and fails each write with "No space left on device". A
    // check that only opens the file would not notice, so the program has to find out that it
    // cannot write before the window opens.
    QTest::newRow("recording into a full device")
        << QStringList{"--record", "/dev/full"} << true << 2 << ""
        << "/dev/full: cannot be written: No space left on device";
    // Opening a FIFO that nobody reads would wait for ever: refused at once instead.
    const QString Fifo = QDir::tempPath() + "/quenlor-program-test-" +
                         QString::number(QCoreApplication::applicationPid()) + ".fifo";
    // mkfifo fails if the path exists, so a leftover from an earlier run with the same process id
    // is cleared first. The FIFO is made here, while the table is built, and so is in place when
    // its row runs.
    QFile::remove(Fifo);
    ::mkfifo(Fifo.toLocal8Bit().constData(), 0600);
    QTest::newRow("recording into a FIFO nobody reads")
        << QStringList{"--record", Fifo} << true << 2 << ""
        << "is a FIFO that nobody reads";
}

// Runs the real program once for each row and checks status and both streams. The order matters:
// the process must have ended before its output is complete, and an exit code means something only
// after a normal exit, so the crash check comes first.
void ProgramTest::programExitStatus() {
    QFETCH(QStringList, Arguments);
    QFETCH(bool, WithDisplay);
    QFETCH(int, Status);
    QFETCH(QString, StdoutHas);
    QFETCH(QString, StderrHas);

    QProcessEnvironment Environment = QProcessEnvironment::systemEnvironment();
    // All three names count as a display for DisplayAvailable, so one inherited from the desktop
    // would spoil the rows that expect none.
    for (const char* Name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        Environment.remove(Name);
    // A display is named but never reached: the refusals come before any window opens.
    if (WithDisplay)
        Environment.insert("DISPLAY", ":12345");
    QProcess Program;
    Program.setProcessEnvironment(Environment);
    Program.start(QUENLOR_TEST_PROGRAM, Arguments);
    // A program that wrongly opens its window, or blocks on the FIFO, does not end by itself; the
    // limit of 30 seconds turns that into a failure instead of a hang.
    QVERIFY(Program.waitForFinished(30000));
    QCOMPARE(Program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(Program.exitCode(), Status);
    const QString Out = QString::fromLocal8Bit(Program.readAllStandardOutput());
    const QString Err = QString::fromLocal8Bit(Program.readAllStandardError());
    if (StdoutHas.isEmpty())
        QVERIFY2(Out.isEmpty(), qPrintable(Out));
    else
        QVERIFY2(Out.contains(StdoutHas), qPrintable(Out));
    if (StderrHas.isEmpty()) {
        QVERIFY2(Err.isEmpty(), qPrintable(Err));
    } else {
        QVERIFY2(Err.contains(StderrHas), qPrintable(Err));
        QCOMPARE(Err.count('\n'), 1); // every refusal is one line
    }
}

namespace {

// The environment of the tests, with no display unless Platform names a Qt platform.
QProcessEnvironment Environment(const QString& Platform) {
    QProcessEnvironment Result = QProcessEnvironment::systemEnvironment();
    // The inherited values go first, so an empty Platform leaves no display at all, while a named
    // one is the only setting that the child program sees.
    for (const char* Name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        Result.remove(Name);
    if (!Platform.isEmpty())
        Result.insert("QT_QPA_PLATFORM", Platform);
    return Result;
}

// The process id keeps test runs that go on at the same time from using each other's files.
QString TempPath(const QString& Name) {
    return QDir::tempPath() + "/quenlor-program-test-" +
           QString::number(QCoreApplication::applicationPid()) + "-" + Name;
}

QByteArray Contents(const QString& Path) {
    QFile File(Path);
    // An unreadable file gives a text that equals no content the tests expect, so a missing file
    // fails the comparisons instead of passing for an empty one. While polling it simply counts as
    // "not there yet".
    return File.open(QIODevice::ReadOnly) ? File.readAll() : QByteArray("(cannot be read)");
}

// Replaces whatever the file held. The bytes are flushed when File is closed at the end of the
// function, so a program started afterwards finds them on disk.
void Put(const QString& Path, const QByteArray& Text) {
    QFile File(Path);
    QVERIFY(File.open(QIODevice::WriteOnly | QIODevice::Truncate));
    File.write(Text);
}

} // namespace

// A usage that did not get out is a failure, as in quenlor-run.
void ProgramTest::helpIntoAFullDevice() {
    QProcess Program;
    Program.setProcessEnvironment(Environment(""));
    // Only standard output goes to the full device; standard error is still captured, which is how
    // the message below can be read.
    Program.setStandardOutputFile("/dev/full");
    Program.start(QUENLOR_TEST_PROGRAM, {"--help"});
    QVERIFY(Program.waitForFinished(30000));
    // Status 1 tells a failure while working from a refused command line, which gives 2.
    QCOMPARE(Program.exitCode(), 1);
    QCOMPARE(QString::fromLocal8Bit(Program.readAllStandardError()),
             QString("quenlor-test: could not write the output: No space left on device\n"));
}

// The window cannot open (an unknown Qt platform: Qt gives up): the file at the --record path
// stays as it was, also when standard error was closed and Qt's last words would have gone
// into the first file opened.
void ProgramTest::recordingSurvivesAWindowThatNeverOpens_data() {
    QTest::addColumn<bool>("StderrClosed");
    QTest::newRow("standard error open") << false;
    QTest::newRow("standard error closed") << true;
}

// Puts a known file in place, lets the start fail inside Qt and compares the file byte for byte.
// The row with standard error closed covers the case where a file opened early would get
// descriptor 2, the lowest one free, and receive what Qt prints there.
void ProgramTest::recordingSurvivesAWindowThatNeverOpens() {
    QFETCH(bool, StderrClosed);
    const QString Path = TempPath("kept.jsonl");
    const QByteArray Old = "{\"format\":\"quenlor-session\",\"version\":1,\"seed\":5}\n";
    Put(Path, Old);
    QProcess Program;
    // A named platform is enough for the display check, as displayAvailable shows, so the program
    // gets past it and fails only when Qt looks for the platform.
    Program.setProcessEnvironment(Environment("quenlor-no-such-platform"));
    // The shell is there for its "2>&-", which closes standard error. Program and path are passed
    // as $0 and $1 instead of being pasted into the script, so spaces or quotes in them do no
    // harm. With exec the program takes the place of the shell, and the exit seen below is its
    // own.
    Program.start(
        "/bin/sh",
        {"-c", StderrClosed ? "exec \"$0\" --record \"$1\" 2>&-" : "exec \"$0\" --record \"$1\"",
         QUENLOR_TEST_PROGRAM, Path});
    QVERIFY(Program.waitForFinished(30000));
    // Qt may end the program by aborting it, which is not a normal exit, so either a crash or a
    // non-zero code counts as the expected failure.
    QVERIFY(Program.exitStatus() != QProcess::NormalExit || Program.exitCode() != 0);
    QCOMPARE(Contents(Path), Old);
    QFile::remove(Path);
}

// Once the window is up the recording starts from an empty file: nothing of the old one stays.
void ProgramTest::recordingReplacesTheOldFileOnceTheWindowIsUp() {
    const QString Path = TempPath("replaced.jsonl");
    // The old file is made long, 4097 bytes: if the program wrote over it without emptying it, a
    // short new recording would leave a tail of the letter o behind.
    Put(Path, QByteArray(4096, 'o') + "\n");
    QProcess Program;
    Program.setProcessEnvironment(Environment("offscreen"));
    Program.start(QUENLOR_TEST_PROGRAM, {"--seed", "3", "--record", Path});
    QVERIFY(Program.waitForStarted(30000));
    // The program keeps running and replaces the file at some moment after its start, so the file
    // is read again and again until the new header shows. A single look could come too early and
    // still find the old content.
    QTRY_VERIFY_WITH_TIMEOUT(Contents(Path).startsWith("{\"format\":\"quenlor-session\""), 30000);
    // The window stays up until it is told to close. How the program exits is not checked here,
    // only that it does.
    Program.terminate();
    QVERIFY(Program.waitForFinished(30000));
    // Checked after the program has ended, so the file no longer changes. Five letters in a row
    // are enough to reveal a remainder of the old content.
    QVERIFY2(!Contents(Path).contains("ooooo"), Contents(Path).constData());
    QFile::remove(Path);
}

// quenlor-tickrate reads its arguments as the other programs do: refused before any window.
void ProgramTest::tickRateArguments_data() {
    QTest::addColumn<QStringList>("Arguments");
    QTest::addColumn<QString>("Error");
    // Seconds are whole numbers from 1 to 600. The texts "inf" and "0.5" are rows because a
    // floating-point parser would take them, while "0" and "3000000" lie on either side of the
    // range.
    const QString Range = " is not a whole number from 1 to 600 (see --help)\n";
    QTest::newRow("infinity") << QStringList{"inf"} << "SECONDS: 'inf'" + Range;
    QTest::newRow("too long") << QStringList{"3000000"} << "SECONDS: '3000000'" + Range;
    QTest::newRow("not a number") << QStringList{"abc"} << "SECONDS: 'abc'" + Range;
    QTest::newRow("zero") << QStringList{"0"} << "SECONDS: '0'" + Range;
    QTest::newRow("fraction") << QStringList{"0.5"} << "SECONDS: '0.5'" + Range;
    // The second argument may only be the word hidden, and the message says so. A third one is
    // refused without that hint, since no word would be right there.
    QTest::newRow("unknown word") << QStringList{"5", "shown"}
                                  << "unexpected argument 'shown' (only \"hidden\") (see --help)\n";
    QTest::newRow("one too many") << QStringList{"5", "hidden", "x"}
                                  << "unexpected argument 'x' (see --help)\n";
}

// No display is set, yet the message must be the one about the arguments, so these are judged
// first. Standard error is compared as a whole: any further line, such as a warning from Qt, fails
// the test.
void ProgramTest::tickRateArguments() {
    QFETCH(QStringList, Arguments);
    QFETCH(QString, Error);
    QProcess Program;
    Program.setProcessEnvironment(Environment(""));
    Program.start(QUENLOR_TICKRATE_PROGRAM, Arguments);
    QVERIFY(Program.waitForFinished(30000));
    QCOMPARE(Program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(Program.exitCode(), 2);
    QCOMPARE(QString::fromLocal8Bit(Program.readAllStandardError()), "quenlor-tickrate: " + Error);
    QVERIFY(Program.readAllStandardOutput().isEmpty());
}

// Both window programs answer --version with their name and the project's version, and --help
// without a display.
void ProgramTest::version_data() {
    QTest::addColumn<QString>("Program");
    QTest::addColumn<QStringList>("Arguments");
    QTest::addColumn<QString>("Expected"); // the whole output, or a line of it
    // The length is passed along with the pointer, so the conversion does not rely on a
    // terminating zero. The expected text follows the project's version by itself and needs no
    // change at a release.
    const QString Version = QString::fromLatin1(Quenlor::Version.data(),
                                                static_cast<qsizetype>(Quenlor::Version.size()));
    QTest::newRow("quenlor-test --version")
        << QUENLOR_TEST_PROGRAM << QStringList{"--version"} << "quenlor-test " + Version + "\n";
    QTest::newRow("quenlor-tickrate --version")
        << QUENLOR_TICKRATE_PROGRAM << QStringList{"--version"}
        << "quenlor-tickrate " + Version + "\n";
    QTest::newRow("quenlor-tickrate --help") << QUENLOR_TICKRATE_PROGRAM << QStringList{"--help"}
                                             << "  --version    print the version and exit\n";
}

// Runs either program without a display and expects status 0 with nothing on standard error, so an
// answer that comes with a warning fails too.
void ProgramTest::version() {
    QFETCH(QString, Program);
    QFETCH(QStringList, Arguments);
    QFETCH(QString, Expected);
    QProcessEnvironment Environment = QProcessEnvironment::systemEnvironment();
    for (const char* Name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        Environment.remove(Name);
    QProcess Process;
    Process.setProcessEnvironment(Environment);
    Process.start(Program, Arguments);
    QVERIFY(Process.waitForFinished(30000));
    QCOMPARE(Process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(Process.exitCode(), 0);
    const QString Out = QString::fromLocal8Bit(Process.readAllStandardOutput());
    // The version must be the whole output, newline included, so that scripts can rely on it. For
    // the help only one line is looked for, which leaves the rest of the text free to change.
    if (Arguments.contains("--version"))
        QCOMPARE(Out, Expected);
    else
        QVERIFY2(Out.contains(Expected), qPrintable(Out));
    QCOMPARE(QString::fromLocal8Bit(Process.readAllStandardError()), QString());
}

// The icon that the desktop entry shows is the picture that the window paints for itself: the
// squares of the SVG file, drawn on a transparent field of its size, match the window's icon
// pixel for pixel.
void ProgramTest::iconFileIsTheWindowIcon() {
    QFile File(QUENLOR_ICON_SVG);
    QVERIFY(File.open(QIODevice::ReadOnly));
    const QString Svg = QString::fromUtf8(File.readAll());
    // With this view box one SVG unit is one pixel of the 32 by 32 image, so the coordinates can
    // be used below without scaling.
    QVERIFY(Svg.contains(R"(viewBox="0 0 32 32")"));
    QImage Expected(32, 32, QImage::Format_ARGB32);
    Expected.fill(Qt::transparent);
    // Matches only squares written in just this form: attributes in this order, whole numbers and
    // a colour of six lowercase hex digits. An editor that rewrites the file another way makes the
    // count below fail, even if the picture looks the same.
    static const QRegularExpression Rect(
        R"re(<rect x="(\d+)" y="(\d+)" width="(\d+)" height="(\d+)" fill="(#[0-9a-f]{6})"/>)re");
    int Squares = 0;
    for (auto Matches = Rect.globalMatch(Svg); Matches.hasNext(); ++Squares) {
        const QRegularExpressionMatch M = Matches.next();
        const QRect Area(M.captured(1).toInt(), M.captured(2).toInt(), M.captured(3).toInt(),
                         M.captured(4).toInt());
        // QRect's bottom() and right() are the last row and column inside the area, hence "<=":
        // with y 4 and height 8 the rows are 4 to 11. Later squares paint over earlier ones, as
        // SVG does.
        for (int Y = Area.top(); Y <= Area.bottom(); ++Y)
            for (int X = Area.left(); X <= Area.right(); ++X)
                Expected.setPixel(X, Y, QColor(M.captured(5)).rgba());
    }
    // Without this count, squares that the pattern missed would only show up as wrong pixels, with
    // no hint that the file had been misread.
    QCOMPARE(Squares, 4);

    const TMain Main(1u);
    // Brought to the format of Expected, so that both sides hold colour and transparency in the
    // same form when pixels are compared.
    const QImage Shown =
        Main.windowIcon().pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32);
    // An icon may hand back a smaller pixmap than asked for, so the sizes are compared before the
    // loop reads pixels up to 31 in both directions.
    QCOMPARE(Shown.size(), Expected.size());
    for (int Y = 0; Y < 32; ++Y)
        for (int X = 0; X < 32; ++X)
            QVERIFY2(Shown.pixel(X, Y) == Expected.pixel(X, Y),
                     qPrintable(QString("pixel (%1, %2)").arg(X).arg(Y)));
}

// Supplies main() with the application object that the window in the last test needs. The moc file
// has to be included after the class because Q_OBJECT is used in a source file and not in a
// header.
QTEST_MAIN(ProgramTest)
#include "ProgramTest.moc"
