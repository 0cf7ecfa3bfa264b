// Scores a population in worker processes, using only the installed library.
// Usage: quenlor-workers [--seed N] [--workers W] (--help, --version)
//
// The whole-population fitness is the door to other processes: each generation it hands every
// worker a batch of consecutive members (their genes, as raw doubles over a pipe), each worker
// rebuilds the networks with MakeNetwork and sends back their scores, and the scores are put in
// place by member index. Breeding and the random source stay in this process, so the run is
// the one of scoring here: the program evolves the same seed both ways and checks that.
//
// The task: a logistic 2-4-1 network should give x * y on a 17 x 17 grid over [-1, 1]^2 mapped
// to [0, 1]; its score is minus the sum of squared errors.
#include <Quenlor/Evolution.h>
#include <Quenlor/Version.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr std::int32_t NumInputs = 2;
constexpr std::array<std::int32_t, 2> LayerSizes{4, 1};
constexpr std::int32_t PopulationSize = 60;
constexpr std::int64_t Generations = 40;
constexpr int GridSide = 17;

double Score(Quenlor::TNeuralNet& Net) {
    double Error = 0.0;
    std::array<double, 1> Out{};
    for (int I = 0; I < GridSide; ++I)
        for (int J = 0; J < GridSide; ++J) {
            const std::array<double, 2> In{-1.0 + I / 8.0, -1.0 + J / 8.0};
            Net.Evaluate(In, Out);
            const double Want = (1.0 + In[0] * In[1]) / 2.0;
            Error += (Out[0] - Want) * (Out[0] - Want);
        }
    return -Error;
}

// Whole reads and writes over a pipe, Step being ::read or ::write; false when the other end is
// gone.
template <typename TByte, typename TStep>
bool Whole(int Fd, TByte* Data, std::size_t Size, TStep Step) {
    auto* P = reinterpret_cast<std::conditional_t<std::is_const_v<TByte>, const char, char>*>(Data);
    while (Size > 0) {
        const ssize_t N = Step(Fd, P, Size);
        if (N < 0 && errno == EINTR)
            continue;
        if (N <= 0)
            return false;
        P += N;
        Size -= static_cast<std::size_t>(N);
    }
    return true;
}

bool WriteAll(int Fd, const void* Data, std::size_t Size) {
    return Whole(Fd, Data, Size, ::write);
}

bool ReadAll(int Fd, void* Data, std::size_t Size) {
    return Whole(Fd, Data, Size, ::read);
}

// What a worker is sent instead of a member count when it should end.
constexpr std::int64_t StopMessage = -1;

// A worker's loop: a member count, then that many rows of genes; back go the scores. A count
// may be 0 (more workers than members): the worker has nothing to score and sends nothing.
// StopMessage, or the pipe closing, ends it.
[[noreturn]] void Work(int In, int Out, std::int32_t NumGenes) {
    std::vector<double> Genes, Scores;
    for (;;) {
        std::int64_t Count = 0;
        if (!ReadAll(In, &Count, sizeof Count) || Count == StopMessage)
            ::_exit(0);
        if (Count < 0)
            ::_exit(1);
        Genes.resize(static_cast<std::size_t>(Count * NumGenes));
        if (!ReadAll(In, Genes.data(), Genes.size() * sizeof(double)))
            ::_exit(1);
        Scores.clear();
        for (std::int64_t M = 0; M < Count; ++M) {
            const std::span<const double> Row(Genes.data() + M * NumGenes,
                                              static_cast<std::size_t>(NumGenes));
            Quenlor::TNeuralNet Net = Quenlor::MakeNetwork(NumInputs, LayerSizes, false, Row);
            Scores.push_back(Score(Net));
        }
        if (!WriteAll(Out, Scores.data(), Scores.size() * sizeof(double)))
            ::_exit(1);
    }
}

// Worker processes started with fork, each with a pipe there and a pipe back.
class TWorkers {
  public:
    TWorkers(int Count, std::int32_t NumGenes) {
        for (int K = 0; K < Count; ++K) {
            int ToWorker[2], FromWorker[2];
            if (::pipe(ToWorker) != 0 || ::pipe(FromWorker) != 0)
                throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
            const pid_t Pid = ::fork();
            if (Pid < 0)
                throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
            if (Pid == 0) {
                // The child keeps its own two ends; the pipes of earlier workers are closed so
                // that each worker sees its pipe close when this process ends.
                for (const TWorker& Earlier : Workers) {
                    ::close(Earlier.To);
                    ::close(Earlier.From);
                }
                ::close(ToWorker[1]);
                ::close(FromWorker[0]);
                Work(ToWorker[0], FromWorker[1], NumGenes);
            }
            ::close(ToWorker[0]);
            ::close(FromWorker[1]);
            Workers.push_back({Pid, ToWorker[1], FromWorker[0]});
        }
    }
    TWorkers(const TWorkers&) = delete;
    TWorkers& operator=(const TWorkers&) = delete;
    ~TWorkers() {
        for (const TWorker& W : Workers) {
            WriteAll(W.To, &StopMessage, sizeof StopMessage);
            ::close(W.To);
            ::close(W.From);
            int Status = 0;
            ::waitpid(W.Pid, &Status, 0);
        }
    }

    // The whole-population fitness: worker K scores members K * Size / W up to (K + 1) * Size
    // / W - 1, and each score lands at its member's index.
    void Score(std::span<const double> Genes, std::int32_t NumGenes, std::span<double> Scores) {
        const std::size_t Size = Scores.size(), W = Workers.size();
        for (std::size_t K = 0; K < W; ++K) {
            const std::size_t First = K * Size / W, Last = (K + 1) * Size / W;
            const auto Count = static_cast<std::int64_t>(Last - First);
            if (!WriteAll(Workers[K].To, &Count, sizeof Count) ||
                !WriteAll(Workers[K].To, Genes.data() + First * NumGenes,
                          (Last - First) * NumGenes * sizeof(double)))
                throw std::runtime_error("worker " + std::to_string(K) + " is gone");
        }
        for (std::size_t K = 0; K < W; ++K) {
            const std::size_t First = K * Size / W, Last = (K + 1) * Size / W;
            if (!ReadAll(Workers[K].From, Scores.data() + First, (Last - First) * sizeof(double)))
                throw std::runtime_error("worker " + std::to_string(K) + " stopped");
        }
    }

  private:
    struct TWorker {
        pid_t Pid;
        int To;
        int From;
    };
    std::vector<TWorker> Workers;
};

struct TRun {
    Quenlor::TEvolutionResult Result;
    std::vector<double> Genes;
    std::vector<double> Reported;
};

template <class TFitness> TRun Evolve(std::uint32_t Seed, const TFitness& Fitness) {
    Quenlor::TPopulation Population(NumInputs, LayerSizes, false, PopulationSize, Seed,
                                    Quenlor::TStart::Uniform(-1.0, 1.0));
    Quenlor::TEvolutionSettings Settings;
    Settings.Operators = Quenlor::RealValuedOperators();
    Settings.MaxGenerations = Generations;
    TRun Run;
    Run.Result =
        Quenlor::Evolve(Population, Fitness, Settings, [&Run](const Quenlor::TGenerationReport& R) {
            Run.Reported.insert(Run.Reported.end(), R.Scores.begin(), R.Scores.end());
            return true;
        });
    Run.Genes.assign(Population.Genes().begin(), Population.Genes().end());
    return Run;
}

// A whole number from Low to High in plain decimal, or nothing.
std::optional<unsigned long> Number(std::string_view Text, unsigned long Low, unsigned long High) {
    unsigned long Value = 0;
    const auto [End, Error] = std::from_chars(Text.data(), Text.data() + Text.size(), Value);
    if (Text.empty() || Error != std::errc() || End != Text.data() + Text.size() || Value < Low ||
        Value > High)
        return std::nullopt;
    return Value;
}

constexpr const char* Usage = "usage: %s [--seed N] [--workers W]\n";

} // namespace

int main(int argc, char** argv) {
    // Each option once, with its value.
    struct TOption {
        const char* Name;
        unsigned long Low, High, Value;
        bool Given;
    };
    std::array<TOption, 2> Options = {
        {{"--seed", 0, 4294967295ul, 1, false}, {"--workers", 1, 64, 2, false}}};
    for (int I = 1; I < argc; ++I) {
        const std::string_view Arg = argv[I];
        if (Arg == "--help" || Arg == "--version") {
            if (Arg == "--help")
                std::printf(
                    "%s  --seed N      the population's seed (default 1)\n"
                    "  --workers W   worker processes, 1 to 64 (default 2)\n"
                    "  --version     print the library's version\n",
                    (std::string("usage: ") + argv[0] + " [--seed N] [--workers W]\n").c_str());
            else
                std::printf("quenlor-workers %.*s\n", static_cast<int>(Quenlor::Version.size()),
                            Quenlor::Version.data());
            return 0;
        }
        TOption* Found = nullptr;
        for (TOption& O : Options)
            if (Arg == O.Name)
                Found = &O;
        std::optional<unsigned long> Value;
        if (Found != nullptr && !Found->Given && I + 1 < argc)
            Value = Number(argv[++I], Found->Low, Found->High);
        if (!Value) {
            if (Found != nullptr && Found->Given)
                std::fprintf(stderr, "%s: %s is given more than once\n", argv[0], Found->Name);
            std::fprintf(stderr, Usage, argv[0]);
            return 2;
        }
        Found->Value = *Value;
        Found->Given = true;
    }
    const unsigned long Seed = Options[0].Value, Count = Options[1].Value;
    // A worker that is gone makes a write to its pipe fail with EPIPE, which is reported,
    // rather than end this program silently by SIGPIPE.
    std::signal(SIGPIPE, SIG_IGN);
    try {
        const auto S = static_cast<std::uint32_t>(Seed);
        TRun Spread;
        {
            TWorkers Workers(
                static_cast<int>(Count),
                Quenlor::TNeuralNet(NumInputs, LayerSizes, false).GetNumberOfWeights());
            const Quenlor::TPopulationFitness Fitness =
                [&Workers](std::span<const double> Genes, std::int32_t NumGenes,
                           std::span<double> Scores) { Workers.Score(Genes, NumGenes, Scores); };
            Spread = Evolve(S, Fitness);
        }
        const TRun Here = Evolve(S, Quenlor::TFitnessFunction(Score));
        if (Spread.Genes != Here.Genes || Spread.Reported != Here.Reported ||
            Spread.Result.Last.Generation != Here.Result.Last.Generation) {
            std::fprintf(stderr, "%s: the workers' run differs from scoring in this process\n",
                         argv[0]);
            return 1;
        }
        std::printf("seed %lu: best error %.6f after %lld generations on %lu worker%s, as in this "
                    "process\n",
                    Seed, -Spread.Result.Last.BestScore,
                    static_cast<long long>(Spread.Result.Last.Generation), Count,
                    Count == 1 ? "" : "s");
    } catch (const std::exception& E) {
        std::fprintf(stderr, "%s: %s\n", argv[0], E.what());
        return 1;
    }
    return 0;
}
