// Evolves a controller for the single pole on a cart, using only the installed library.
// Usage: quenlor-cartpole [--seed N] [--threads T] [--save-best FILE] [--check FILE]
// (--help, --version)
//
// The task: a cart of 1 kg on a track 4.8 m long (x from -2.4 to 2.4 m) carries a pole of
// 0.1 kg and half-length 0.5 m hinged on it; each step pushes the cart with +10 N or -10 N.
// Each run starts at rest at the middle of the track with the pole leaning 0.05 rad (about 2.9
// degrees). A controller fails when the pole leans more than 12 degrees or the cart leaves the
// track, and balances it when it lasts 100000 steps (2000 seconds).
//
// The controller is a logistic network: inputs x / 2.4, x' / 2, theta / 0.21 and theta' / 2,
// a hidden layer of 2 neurons, one output; an output of 0.5 or more pushes right (+10 N),
// less pushes left. Its score is the number of steps it lasts, a whole number.
#include <Quenlor/Evolution.h>
#include <Quenlor/Math.h>
#include <Quenlor/NetworkFile.h>
#include <Quenlor/OutputFile.h>
#include <Quenlor/Version.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <set>
#include <string>

#include <sys/stat.h>

namespace {

constexpr std::int32_t PopulationSize = 50;
constexpr std::int64_t MaxGenerations = 100;
constexpr std::int32_t Goal = 100000;
constexpr std::array<std::int32_t, 2> LayerSizes{2, 1};

constexpr double Gravity = 9.8;
constexpr double CartMass = 1.0;
constexpr double PoleMass = 0.1;
constexpr double TotalMass = CartMass + PoleMass;
constexpr double HalfLength = 0.5;
constexpr double PoleMoment = PoleMass * HalfLength;
constexpr double Force = 10.0;
constexpr double Tau = 0.02;
constexpr double TrackEnd = 2.4;
constexpr double MaxAngle = 12 * 3.14159265358979323846 / 180;

// The steps the network keeps the pole up, at most Goal. One step: the network reads the
// state, the accelerations follow from the textbook equations of the cart and pole, then Euler
// steps move positions by the old velocities and velocities by the accelerations.
double Balance(Quenlor::TNeuralNet& Net) {
    double X = 0, V = 0, Theta = 0.05, Omega = 0;
    std::array<double, 4> In{};
    std::array<double, 1> Out{};
    for (std::int32_t Step = 0; Step < Goal; ++Step) {
        In = {X / TrackEnd, V / 2, Theta / MaxAngle, Omega / 2};
        Net.Evaluate(In, Out);
        const double F = Out[0] >= 0.5 ? Force : -Force;
        // The library's sine and cosine are correctly rounded: the same bits on every machine.
        const double SinT = Quenlor::Sin(Theta), CosT = Quenlor::Cos(Theta);
        const double Temp = (F + PoleMoment * Omega * Omega * SinT) / TotalMass;
        const double ThetaAcc = (Gravity * SinT - CosT * Temp) /
                                (HalfLength * (4.0 / 3.0 - PoleMass * CosT * CosT / TotalMass));
        const double XAcc = Temp - PoleMoment * ThetaAcc * CosT / TotalMass;
        X += Tau * V;
        V += Tau * XAcc;
        Theta += Tau * Omega;
        Omega += Tau * ThetaAcc;
        if (X < -TrackEnd || X > TrackEnd || Theta < -MaxAngle || Theta > MaxAngle)
            return Step;
    }
    return Goal;
}

bool PlainNumber(const std::string& S, unsigned long Max, unsigned long& Value) {
    if (S.empty() || S.size() > 10 || S.find_first_not_of("0123456789") != std::string::npos)
        return false;
    Value = std::strtoul(S.c_str(), nullptr, 10);
    return Value <= Max;
}

} // namespace

int main(int argc, char** argv) {
    unsigned long Seed = 1, Threads = 1;
    std::string SaveBest, Check;
    bool Ok = true;
    std::set<std::string> Seen;
    for (int I = 1; I < argc && Ok; ++I) {
        const std::string Option = argv[I];
        const bool HasValue = I + 1 < argc;
        if (Option == "--help") {
            std::printf("usage: %s [--seed N] [--threads T] [--save-best FILE] [--check FILE]\n"
                        "Evolves a logistic 4-2-1 network that balances a pole on a cart.\n"
                        "  --seed N          the population's seed, 0 to 4294967295 (1)\n"
                        "  --threads T       threads that score the members, 1 to 64 (1)\n"
                        "  --save-best FILE  write the network that balanced the pole to FILE\n"
                        "  --check FILE      only run the network saved in FILE\n"
                        "  --version         print the library's version\n",
                        argv[0]);
            return 0;
        }
        if (Option == "--version") {
            std::printf("quenlor-cartpole %.*s\n", static_cast<int>(Quenlor::Version.size()),
                        Quenlor::Version.data());
            return 0;
        }
        if (!Seen.insert(Option).second) {
            std::fprintf(stderr, "%s: %s is given more than once\n", argv[0], Option.c_str());
            return 2;
        }
        if (Option == "--seed" && HasValue)
            Ok = PlainNumber(argv[++I], 4294967295ul, Seed);
        else if (Option == "--threads" && HasValue)
            Ok = PlainNumber(argv[++I], 64, Threads) && Threads >= 1;
        else if (Option == "--save-best" && HasValue)
            SaveBest = argv[++I];
        else if (Option == "--check" && HasValue)
            Check = argv[++I];
        else
            Ok = false;
    }
    if (!Ok) {
        std::fprintf(stderr,
                     "usage: %s [--seed N] [--threads T] [--save-best FILE] [--check FILE]\n",
                     argv[0]);
        return 2;
    }

    // Found out now rather than after the whole evolution. A FIFO or device is opened now and
    // held until the network is written, so that a FIFO's reader must be there now, not only
    // hoped for at the end. A plain file is only checked now and written whole at the end: a
    // temporary file beside it for the whole run would outlive a Ctrl-C.
    std::string Error;
    Quenlor::TOutputFile Direct;
    struct stat Info {};
    const bool Special = !SaveBest.empty() && Check.empty() &&
                         ::stat(SaveBest.c_str(), &Info) == 0 && !S_ISREG(Info.st_mode);
    if (!SaveBest.empty() &&
        !(Special ? Direct.Open(SaveBest, Error) : Quenlor::CheckOutputPath(SaveBest, Error))) {
        std::fprintf(stderr, "%s: %s: %s\n", argv[0], SaveBest.c_str(), Error.c_str());
        return 2;
    }

    try {
        if (!Check.empty()) {
            Quenlor::TNeuralNet Net = Quenlor::LoadNetwork(Check);
            // A network of another shape would leave the outputs unset and steer by nothing.
            if (Net.NumInputs != 4 || Net.NumOutputs != 1) {
                std::fprintf(stderr,
                             "%s: %s: a controller takes 4 inputs and gives 1 output; this "
                             "network takes %d and gives %d\n",
                             argv[0], Check.c_str(), static_cast<int>(Net.NumInputs),
                             static_cast<int>(Net.NumOutputs));
                return 2;
            }
            std::printf("%s: balanced %d steps\n", Check.c_str(), static_cast<int>(Balance(Net)));
            return 0;
        }

        Quenlor::TPopulation Population(4, LayerSizes, /*BinaryOutput=*/false, PopulationSize,
                                        static_cast<std::uint32_t>(Seed));
        Quenlor::TEvolutionSettings Settings;
        // Tournaments keep the pressure steady where a few long runs would take the whole
        // roulette, and added Gaussian steps let weights change sign, which drawn replacements
        // from [0, 1) never do.
        Settings.Operators.Selection = Quenlor::TSelection::Tournament;
        Settings.Operators.TournamentSize = 3;
        Settings.Operators.Elitism = 2;
        Settings.Operators.Mutation = Quenlor::TMutation::AddGaussian;
        Settings.Operators.MutationRate = 0.2;
        Settings.Operators.MutationStep = 0.5;
        Settings.Threads = static_cast<std::int32_t>(Threads);
        Settings.MaxGenerations = MaxGenerations;
        Settings.TargetScore = Goal;
        const Quenlor::TEvolutionResult Result =
            Quenlor::Evolve(Population, Balance, Settings, [](const Quenlor::TGenerationReport& R) {
                std::printf("generation %lld: best %.0f steps (network %d), mean %.1f\n",
                            static_cast<long long>(R.Generation), R.BestScore, R.BestMember,
                            R.MeanScore);
                return true;
            });
        if (Result.Stop != Quenlor::TStopReason::Target) {
            std::printf("seed %lu: not balanced in %lld generations\n", Seed,
                        static_cast<long long>(Result.Last.Generation));
            return 1;
        }
        // The result first: a network that then cannot be written loses nothing else.
        std::printf("seed %lu: balanced %d steps in generation %lld\n", Seed, Goal,
                    static_cast<long long>(Result.Last.Generation));
        std::fflush(stdout);
        if (!SaveBest.empty()) {
            const std::string Text =
                Quenlor::NetworkToText(Population.Network(Result.Last.BestMember));
            if (Special)
                Direct.Write(Text);
            if (!(Special ? Direct.Commit(Error)
                          : Quenlor::WriteFileAtomically(SaveBest, Text, Error))) {
                std::fprintf(stderr, "%s: %s: %s\n", argv[0], SaveBest.c_str(), Error.c_str());
                return 1;
            }
        }
        return 0;
    } catch (const std::exception& E) {
        std::fprintf(stderr, "%s: %s\n", argv[0], E.what());
        return 2;
    }
}
