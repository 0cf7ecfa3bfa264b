#pragma once
// The evolution loop's progress line on a terminal. Private to the library.

#include "FloatSettings.h"

#include <Quenlor/Record.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

#include <unistd.h>

namespace Quenlor::Detail {

// The progress line on standard error, kept to a terminal and out of every result: it reads
// the record and writes nothing else.
class TProgressLine {
  public:
    // Shown when Progress and standard error is a terminal, once AfterSeconds have passed.
    TProgressLine(bool Progress, double AfterSeconds)
        : Shown(Progress && ::isatty(STDERR_FILENO) == 1), After(Duration(AfterSeconds)) {}
    TProgressLine(const TProgressLine&) = delete;
    TProgressLine& operator=(const TProgressLine&) = delete;
    ~TProgressLine() {
        if (Written)
            Write("\n");
    }

    void Update(const TGenerationRecord& Line, bool Last) {
        if (!Shown)
            return;
        const TFloatSettingsGuard Settings;
        const auto Now = std::chrono::steady_clock::now();
        if (Now - Start < After || (!Last && Written && Now - Previous < Every))
            return;
        Previous = Now;
        Written = true;
        char Text[256];
        std::snprintf(Text, sizeof Text,
                      "\r\033[Kgeneration %lld  best %.6g  mean %.6g  evaluations %lld  %.1f s",
                      static_cast<long long>(Line.Generation), Line.Best, Line.Mean,
                      static_cast<long long>(Line.Evaluations),
                      std::chrono::duration<double>(Now - Start).count());
        Write(Text);
    }

  private:
    static std::chrono::duration<double> Duration(double Seconds) {
        const TFloatSettingsGuard Settings;
        return std::chrono::duration<double>(Seconds);
    }
    static void Write(const char* Text) {
        // A terminal that takes no more is not worth an error: the line is only a view.
        for (std::size_t Left = std::strlen(Text); Left > 0;) {
            const ssize_t N = ::write(STDERR_FILENO, Text, Left);
            if (N < 0 && errno == EINTR)
                continue;
            if (N <= 0)
                return;
            Text += N;
            Left -= static_cast<std::size_t>(N);
        }
    }

    const bool Shown;
    const std::chrono::steady_clock::time_point Start = std::chrono::steady_clock::now();
    const std::chrono::duration<double> After;
    static constexpr std::chrono::milliseconds Every{250};
    std::chrono::steady_clock::time_point Previous;
    bool Written = false;
};

} // namespace Quenlor::Detail
