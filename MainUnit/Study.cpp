/*
 * Runs one configuration under many consecutive seeds on several threads, then turns the outcomes
 * into figures, a table or a picture. RunStudy yields one TStudyRun per seed, and that list feeds
 * Summarize, StudyCsv and StudyHistogramSvg, which read it without changing it. StudySummaryJson
 * takes the TStudySummary rather than the runs, so Summarize has to come before it. Percentile
 * serves both the summary and the histogram, on generation counts sorted beforehand.
 */
#include "Study.h"

#include "Json.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <exception>
#include <mutex>
#include <thread>

namespace MainUnit {

std::vector<TStudyRun> RunStudy(const TRunConfig& Base, std::uint64_t Runs, std::uint32_t SeedFrom,
                                unsigned Jobs,
                                const std::function<void(std::uint64_t Done)>& Progress) {
    std::vector<TStudyRun> Results(Runs);
    std::atomic<std::uint64_t> Next{0};
    std::atomic<std::uint64_t> Done{0};
    std::exception_ptr Failure;
    std::mutex FailureLock;

    // Each worker owns a random source that each of its runs seeds, so runs never share draws.
    auto Worker = [&] {
        // An exception that left a thread's function would end the program, so it is kept in
        // Failure and rethrown to the caller after the joins.
        try {
            Quenlor::TRandom Source;
            TRunConfig Config = Base;
            Config.Trace = false;
            // Left set, the path would make each run of the study write its final state to the
            // same checkpoint.
            Config.SavePath.clear();
            for (std::uint64_t I; (I = Next.fetch_add(1)) < Runs;) {
                // The sum is cut to 32 bits, so seeds wrap: from 4294967295 the next one is 0.
                Config.Seed = static_cast<std::uint32_t>(SeedFrom + I);
                const TRunResult R = Run(Config, nullptr, nullptr, &Source);
                TStudyRun& Out = Results[I];
                Out.Seed = *Config.Seed;
                Out.Solved = R.StopMessage.has_value();
                Out.Generations = R.Generations;
                Out.Ticks = R.Ticks;
                Out.StopMessage = R.StopMessage.value_or("");
                // Relaxed order is enough because Done is just a progress count; the joins are
                // what make the results visible to the caller.
                Done.fetch_add(1, std::memory_order_relaxed);
            }
        } catch (...) {
            const std::lock_guard Hold(FailureLock);
            Failure = std::current_exception();
            Next.store(Runs); // the others stop at their next run
        }
    };

    // Never more threads than runs and at least one: 8 jobs for 3 runs give 3, and 0 jobs give 1.
    const unsigned Threads =
        static_cast<unsigned>(std::max<std::uint64_t>(1, std::min<std::uint64_t>(Jobs, Runs)));
    std::vector<std::thread> Pool;
    // Starts at 1 because one worker is run below, either in Last or on the calling thread.
    for (unsigned T = 1; T < Threads; ++T)
        Pool.emplace_back(Worker);
    if (Progress) {
        // The calling thread reports while the pool works, then joins in.
        std::thread Last(Worker);
        // The calling thread takes no runs here, so Progress is called from this thread alone,
        // about five times a second.
        while (Done.load() < Runs && !Failure) {
            Progress(Done.load());
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        Last.join();
        // The loop can end without having reported the full count, so it is reported here; after a
        // failure it may be below Runs.
        Progress(Done.load());
    } else {
        Worker();
    }
    // The workers hold references to the locals above, so they must have finished before this
    // function returns or throws.
    for (std::thread& T : Pool)
        T.join();
    if (Failure)
        std::rethrow_exception(Failure);
    return Results;
}

// Nearest rank: gives a value that occurs in Sorted, without interpolating. For 4 values, 50
// percent is rank 2, the lower of the middle two. Sorted must be ascending.
std::int32_t Percentile(const std::vector<std::int32_t>& Sorted, double Percent) {
    if (Sorted.empty())
        return 0;
    const auto Rank =
        static_cast<std::size_t>(std::ceil(Percent / 100.0 * static_cast<double>(Sorted.size())));
    // The clamp keeps rank 0, which 0 percent gives, from indexing before the first element.
    return Sorted[std::clamp<std::size_t>(Rank, 1, Sorted.size()) - 1];
}

// Generation figures cover solved runs alone, while MeanTicks averages over solved and unsolved
// ones. With nothing solved, Min, Median, P90 and Max keep their initial values.
TStudySummary Summarize(const std::vector<TStudyRun>& Runs) {
    TStudySummary S;
    S.Runs = Runs.size();
    std::vector<std::int32_t> Generations;
    long double TickSum = 0;
    for (const TStudyRun& R : Runs) {
        TickSum += static_cast<long double>(R.Ticks);
        if (R.Solved)
            Generations.push_back(R.Generations);
    }
    std::sort(Generations.begin(), Generations.end());
    S.Solved = Generations.size();
    if (!Generations.empty()) {
        S.Min = Generations.front();
        S.Max = Generations.back();
        S.Median = Percentile(Generations, 50);
        S.P90 = Percentile(Generations, 90);
    }
    S.MeanTicks =
        Runs.empty() ? 0.0 : static_cast<double>(TickSum / static_cast<long double>(Runs.size()));
    return S;
}

std::string StudyCsv(const std::vector<TStudyRun>& Runs) {
    std::string Out = "seed,solved,generations,ticks,stop\n";
    for (const TStudyRun& R : Runs) {
        AppendJsonInteger(Out, R.Seed);
        Out += R.Solved ? ",true," : ",false,";
        AppendJsonInteger(Out, R.Generations);
        Out += ',';
        AppendJsonInteger(Out, static_cast<std::int64_t>(R.Ticks));
        Out += ',';
        // An unsolved run leaves the last field empty, so its row still has five columns.
        if (R.Solved) {
            Out += '"';
            for (const char C : R.StopMessage) {
                if (C == '"')
                    Out += '"'; // CSV doubles a quote inside a quoted field
                Out += C;
            }
            Out += '"';
        }
        Out += '\n';
    }
    return Out;
}

std::string StudyHistogramSvg(const std::vector<TStudyRun>& Runs) {
    std::vector<std::int32_t> Generations;
    for (const TStudyRun& R : Runs)
        if (R.Solved)
            Generations.push_back(R.Generations);
    std::sort(Generations.begin(), Generations.end());

    const int Width = 640, Height = 400, Left = 60, Right = 20, Top = 40, Bottom = 50;
    const int PlotW = Width - Left - Right, PlotH = Height - Top - Bottom;
    std::string Svg;
    // A piece longer than 511 characters would be cut off, and the arguments must match the
    // format's types.
    auto Add = [&Svg](const char* Format, auto... Args) {
        char Buffer[512];
        std::snprintf(Buffer, sizeof Buffer, Format, Args...);
        Svg += Buffer;
    };
    Add("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%d\" height=\"%d\" "
        "viewBox=\"0 0 %d %d\" font-family=\"sans-serif\" font-size=\"12\">\n",
        Width, Height, Width, Height);
    Add("<rect width=\"%d\" height=\"%d\" fill=\"white\"/>\n", Width, Height);
    Add("<text x=\"%d\" y=\"22\" text-anchor=\"middle\" font-size=\"14\">Generations to solution "
        "(%zu of %zu runs solved)</text>\n",
        Width / 2, Generations.size(), Runs.size());
    Add("<line x1=\"%d\" y1=\"%d\" x2=\"%d\" y2=\"%d\" stroke=\"black\"/>\n", Left, Top + PlotH,
        Left + PlotW, Top + PlotH);
    Add("<line x1=\"%d\" y1=\"%d\" x2=\"%d\" y2=\"%d\" stroke=\"black\"/>\n", Left, Top, Left,
        Top + PlotH);
    // Must come before the binning, which reads the first and last elements and divides by the
    // peak.
    if (Generations.empty()) {
        Add("<text x=\"%d\" y=\"%d\" text-anchor=\"middle\">no run was solved</text>\n",
            Left + PlotW / 2, Top + PlotH / 2);
        Svg += "</svg>\n";
        return Svg;
    }

    // A long tail would squeeze the bulk into one bar: bin up to the 95th percentile and
    // gather what lies beyond into one last bar of its own colour.
    const std::int64_t Lo = Generations.front();
    const std::int64_t Hi = Percentile(Generations, 95);
    // Values equal to Hi stay in the ordinary bins; just those above it count here.
    const std::int64_t Beyond =
        Generations.end() - std::upper_bound(Generations.begin(), Generations.end(), Hi);
    const std::int64_t Bins = std::min<std::int64_t>(40, Hi - Lo + 1);
    // From 10 to 109 there are 100 values and 40 bins, so the width is (99 + 40) / 40 = 3.
    // Rounding up makes the bins reach at least Hi, so no index below runs past them.
    const std::int64_t BinWidth = (Hi - Lo + Bins) / Bins; // ceiling of the range over Bins
    // The extra slot for the tail exists only when something lies beyond Hi.
    std::vector<std::uint64_t> Counts(static_cast<std::size_t>(Bins) + (Beyond > 0), 0);
    for (const std::int32_t G : Generations)
        ++Counts[G > Hi ? Counts.size() - 1 : static_cast<std::size_t>((G - Lo) / BinWidth)];
    const std::uint64_t Peak = *std::max_element(Counts.begin(), Counts.end());
    const double BarW = static_cast<double>(PlotW) / static_cast<double>(Counts.size());
    for (std::size_t B = 0; B < Counts.size(); ++B) {
        // Scaled so that the fullest bin fills the plot height. SVG's y grows downward, hence the
        // top edge at Top + PlotH - H.
        const double H =
            static_cast<double>(PlotH) * static_cast<double>(Counts[B]) / static_cast<double>(Peak);
        const bool Tail = static_cast<std::int64_t>(B) == Bins;
        const std::int64_t From = Tail ? Hi + 1 : Lo + static_cast<std::int64_t>(B) * BinWidth;
        const std::int64_t To = Tail ? Generations.back() : From + BinWidth - 1;
        Add("<rect x=\"%.2f\" y=\"%.2f\" width=\"%.2f\" height=\"%.2f\" fill=\"%s\" "
            "stroke=\"white\"><title>%lld to %lld generations: %llu runs</title></rect>\n",
            Left + BarW * static_cast<double>(B), Top + PlotH - H, BarW, H,
            Tail ? "#c0504d" : "#4a7ab5", static_cast<long long>(From), static_cast<long long>(To),
            static_cast<unsigned long long>(Counts[B]));
    }
    Add("<text x=\"%d\" y=\"%d\" text-anchor=\"start\">%lld</text>\n", Left, Top + PlotH + 16,
        static_cast<long long>(Lo));
    // Without a tail the label is the end of the last bin, which may exceed the largest value: 129
    // in the example of 10 to 109.
    if (Beyond > 0)
        Add("<text x=\"%d\" y=\"%d\" text-anchor=\"end\">%lld | over %lld: %lld runs</text>\n",
            Left + PlotW, Top + PlotH + 16, static_cast<long long>(Hi), static_cast<long long>(Hi),
            static_cast<long long>(Beyond));
    else
        Add("<text x=\"%d\" y=\"%d\" text-anchor=\"end\">%lld</text>\n", Left + PlotW,
            Top + PlotH + 16, static_cast<long long>(Lo + Bins * BinWidth - 1));
    Add("<text x=\"%d\" y=\"%d\" text-anchor=\"middle\">generations</text>\n", Left + PlotW / 2,
        Height - 12);
    Add("<text x=\"%d\" y=\"%d\" text-anchor=\"end\">%llu</text>\n", Left - 6, Top + 4,
        static_cast<unsigned long long>(Peak));
    Add("<text x=\"%d\" y=\"%d\" text-anchor=\"end\">0</text>\n", Left - 6, Top + PlotH);
    Add("<text x=\"16\" y=\"%d\" transform=\"rotate(-90 16 %d)\" text-anchor=\"middle\">runs"
        "</text>\n",
        Top + PlotH / 2, Top + PlotH / 2);
    Svg += "</svg>\n";
    return Svg;
}

// A negative RunsPerSecond means no rate is known, and the field is left out.
std::string StudySummaryJson(const TStudySummary& S, std::uint32_t SeedFrom, double RunsPerSecond) {
    std::string Out = "{\"runs\":";
    AppendJsonInteger(Out, static_cast<std::int64_t>(S.Runs));
    Out += ",\"seedFrom\":";
    AppendJsonInteger(Out, SeedFrom);
    Out += ",\"solved\":";
    AppendJsonInteger(Out, static_cast<std::int64_t>(S.Solved));
    Out += ",\"generations\":{\"min\":";
    AppendJsonInteger(Out, S.Min);
    Out += ",\"median\":";
    AppendJsonInteger(Out, S.Median);
    Out += ",\"p90\":";
    AppendJsonInteger(Out, S.P90);
    Out += ",\"max\":";
    AppendJsonInteger(Out, S.Max);
    Out += "},\"meanTicks\":";
    char Buffer[64];
    std::snprintf(Buffer, sizeof Buffer, "%.2f", S.MeanTicks);
    Out += Buffer;
    if (RunsPerSecond >= 0) {
        std::snprintf(Buffer, sizeof Buffer, "%.1f", RunsPerSecond);
        Out += ",\"runsPerSecond\":";
        Out += Buffer;
    }
    Out += '}';
    return Out;
}

} // namespace MainUnit
