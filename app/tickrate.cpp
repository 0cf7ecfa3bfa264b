// Measures how many ticks per second the window's timer gives at AISpeedBox 1: the window is
// shown and run as a user would run it, and the ticks are counted for a few seconds.
//   quenlor-tickrate [SECONDS] [hidden]   (under a display, e.g. xvfb-run -a)
// "hidden" leaves the window unshown, to tell the cost of painting from that of the ticks.

#include "common/Arguments.h"
#include "files/StandardDescriptors.h"
#include "quenlor-test/Program.h"
#include "window/MainUnit.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTimer>
#include <Quenlor/Version.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The longest measurement: the gaps between ticks are kept, about 16 kB a second.
constexpr std::uint64_t MostSeconds = 600;

const char* const Usage =
    "Usage: quenlor-tickrate [SECONDS] [hidden]\n"
    "Shows the test window at AISpeedBox 1 for SECONDS (a whole number from 1 to 600,\n"
    "default 5) and prints the ticks per second and the gaps between ticks; \"hidden\"\n"
    "leaves the window unshown. Needs a display (e.g. xvfb-run -a).\n"
    "  -h, --help   print this text and exit\n"
    "  --version    print the version and exit\n";

} // namespace

int main(int argc, char* argv[]) {
    if (!Headless::Files::OpenStandardDescriptors())
        return 2;
    // Checked before the window opens, as the other programs do: status 2 and one line.
    const std::vector<std::string_view> Args(argv + std::min(argc, 1), argv + argc);
    if (Args.size() == 1 && Args[0] == "--version") {
        std::printf("quenlor-tickrate %s\n", std::string(Quenlor::Version).c_str());
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    if (Args.size() == 1 && (Args[0] == "--help" || Args[0] == "-h")) {
        std::fputs(Usage, stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    std::string Refusal;
    std::uint64_t WholeSeconds = 5;
    if (!Args.empty()) {
        const auto Parsed = App::ParseWholeNumber(Args[0], 1, MostSeconds);
        if (Parsed)
            WholeSeconds = *Parsed;
        else
            Refusal = App::WholeNumberRefusal("SECONDS", Args[0], 1, MostSeconds);
    }
    if (Refusal.empty() && Args.size() > 1 && Args[1] != "hidden")
        Refusal =
            "unexpected argument " + Headless::Files::QuotedText(Args[1]) + " (only \"hidden\")";
    if (Refusal.empty() && Args.size() > 2)
        Refusal = "unexpected argument " + Headless::Files::QuotedText(Args[2]);
    if (!Refusal.empty()) {
        std::fprintf(stderr, "quenlor-tickrate: %s (see --help)\n", Refusal.c_str());
        return 2;
    }
    const double Seconds = static_cast<double>(WholeSeconds);
    const bool Hidden = Args.size() > 1;

    App::TightenTimerSlack(); // as the program does
    QApplication Application(argc, argv);

    MainUnit::TMain Main(12345u);
    if (!Hidden)
        Main.show();
    Main.AISpeedBox->SetValue(1);
    // New colours every generation and the stop for the whole population only: runs then
    // rarely end, so the count is of ticks, not of message boxes.
    Main.RandomizeColorsBox->setChecked(true);
    Main.RandomizeColorsIntervalBox->SetValue(1);
    Main.PerfectScoreBox->setChecked(true);

    std::vector<qint64> Gaps;
    Gaps.reserve(static_cast<std::size_t>(Seconds * 2000));
    QElapsedTimer Clock;
    qint64 Last = -1;
    long Stops = 0;
    long Ticks = 0;
    QObject::connect(&Main, &MainUnit::TMain::Ticked, [&] {
        ++Ticks;
        const qint64 Now = Clock.nsecsElapsed();
        if (Last >= 0)
            Gaps.push_back(Now - Last);
        Last = Now;
    });
    // A run that ends with a solution shows its message; close it and start again.
    QTimer Closer;
    QObject::connect(&Closer, &QTimer::timeout, [&] {
        if (QWidget* Box = QApplication::activeModalWidget()) {
            Box->close();
            ++Stops;
            Last = -1;
            QTimer::singleShot(0, Main.StartStopBtn, &QPushButton::click);
        }
    });
    Closer.start(20);

    Clock.start();
    Main.StartStopBtn->click();
    QTimer::singleShot(static_cast<int>(Seconds * 1000), &Application, &QApplication::quit);
    QApplication::exec();
    const double Elapsed = static_cast<double>(Clock.nsecsElapsed()) / 1e9;

    std::sort(Gaps.begin(), Gaps.end());
    const auto Percentile = [&](double P) {
        return Gaps.empty()
                   ? 0.0
                   : static_cast<double>(
                         Gaps[static_cast<std::size_t>(P * static_cast<double>(Gaps.size() - 1))]) /
                         1e6;
    };
    std::printf("interval %d ms, %.1f s: %ld ticks, %.0f ticks per second\n",
                Main.AITimer->interval(), Elapsed, Ticks, static_cast<double>(Ticks) / Elapsed);
    std::printf("gap between ticks: median %.3f ms, 99th percentile %.3f ms, max %.3f ms; "
                "runs ended by a solution: %ld\n",
                Percentile(0.5), Percentile(0.99), Percentile(1.0), Stops);
    return 0;
}
