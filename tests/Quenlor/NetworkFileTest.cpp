#include <Quenlor/Errors.h>
#include <Quenlor/Evolution.h>
#include <Quenlor/NetworkFile.h>

#include "Genes.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <bit>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <limits>
#include <new>
#include <span>
#include <string>
#include <vector>

using namespace Quenlor;

namespace {

std::vector<std::uint64_t> Bits(const TNeuralNet& Net) {
    std::vector<double> W(static_cast<std::size_t>(Net.GetNumberOfWeights()));
    Net.GetWeights(W);
    std::vector<std::uint64_t> B;
    for (const double X : W)
        B.push_back(std::bit_cast<std::uint64_t>(X));
    return B;
}

// Weights that a careless writer loses: a third, a signed zero, a subnormal, the extremes.
TNeuralNet AwkwardNet(bool Binary) {
    TRandom R(3);
    TNeuralNet Net(3, std::array<std::int32_t, 3>{2, 0, 2}, Binary, R);
    const std::vector<double> W{1.0 / 3,
                                -0.0,
                                4.9e-324,
                                std::numeric_limits<double>::max(),
                                -std::numeric_limits<double>::min(),
                                0.1,
                                1e-310,
                                -2.5,
                                123456789.123456789,
                                0x1.fffffffffffffp-1,
                                7,
                                -1};
    Net.PutWeights(
        std::span<const double>(W).first(static_cast<std::size_t>(Net.GetNumberOfWeights())));
    return Net;
}

double RealScore(TNeuralNet& Net) {
    std::vector<double> W(static_cast<std::size_t>(Net.GetNumberOfWeights()));
    Net.GetWeights(W);
    double S = 0;
    for (const double X : W)
        S -= (X - 0.3) * (X - 0.3);
    return S;
}

} // namespace

TEST(NetworkFile, ANetworkReadsBackToTheSameBits) {
    for (const bool Binary : {true, false}) {
        const TNeuralNet Net = AwkwardNet(Binary);
        const std::string Text = NetworkToText(Net);
        TNeuralNet Back = NetworkFromText(Text, "net.txt");
        EXPECT_EQ(Bits(Back), Bits(Net));
        EXPECT_EQ(Back.BinaryOutput, Binary);
        EXPECT_EQ(Back.NumInputs, 3);
        ASSERT_EQ(Back.NumLayers, 3);
        EXPECT_EQ(Back.Layers[1].NumNeurons, 0);
        EXPECT_EQ(NetworkToText(Back), Text);
    }
    // The format as documented.
    TRandom R(1);
    TNeuralNet Small(1, std::array<std::int32_t, 1>{1}, false, R);
    Small.PutWeights(std::array<double, 2>{-0.5, 0.1});
    EXPECT_EQ(NetworkToText(Small), "quenlor-network 1\ninputs 1\nlayers 1 1\nmode logistic\n"
                                    "weights 2\n-0.5 0.1\nend\n");
}

TEST(NetworkFile, SavesAndLoadsFiles) {
    const std::string Path = testing::TempDir() + "quenlor-net.txt";
    const TNeuralNet Net = AwkwardNet(false);
    SaveNetwork(Net, Path);
    EXPECT_EQ(Bits(LoadNetwork(Path)), Bits(Net));
    std::remove(Path.c_str());

    const auto Refusal = [](const std::string& P) {
        try {
            LoadNetwork(P);
        } catch (const EFileError& E) {
            return std::string(E.what());
        }
        return std::string("(accepted)");
    };
    EXPECT_EQ(Refusal(testing::TempDir()), testing::TempDir() + ": is not a regular file");
    EXPECT_EQ(Refusal(Path), Path + ": cannot be opened: No such file or directory");
    // Larger than the limit: refused by its size, before a byte is read (a sparse file).
    const std::string Big = testing::TempDir() + "quenlor-big.txt";
    std::ofstream(Big) << "quenlor-network 1\n";
    std::filesystem::resize_file(Big, MaxNetworkFileBytes + 1);
    EXPECT_EQ(Refusal(Big), Big + ": is larger than the limit of 67108864 bytes");
    std::remove(Big.c_str());
    EXPECT_THROW(SaveNetwork(Net, testing::TempDir() + "no-such-folder/net.txt"), EFileError);
    // A weight that could not be read back is refused before the file is touched.
    TNeuralNet Infinite = AwkwardNet(true);
    std::vector<double> W(static_cast<std::size_t>(Infinite.GetNumberOfWeights()), 0.5);
    W[3] = std::numeric_limits<double>::infinity();
    Infinite.PutWeights(W);
    try {
        SaveNetwork(Infinite, Path);
        ADD_FAILURE() << "an infinite weight was written";
    } catch (const EInvalidArgument& E) {
        EXPECT_STREQ(E.what(), "weight 3 is not a finite number and cannot be written");
    }
    EXPECT_FALSE(std::filesystem::exists(Path));
}

// Every cut of a good file is refused, however it falls: at a line's end, inside a number.
TEST(NetworkFile, EveryTextCutShortIsRefused) {
    const std::string Net = NetworkToText(AwkwardNet(true));
    for (std::size_t Length = 0; Length + 1 < Net.size(); ++Length) {
        const std::string Error = FileErrorOf(Net.substr(0, Length));
        EXPECT_EQ(Error.rfind("f.txt: line ", 0), 0u) << Length << ": " << Error;
    }
    TPopulation P(2, std::array<std::int32_t, 2>{2, 1}, true, 3, 4);
    const std::string Pop = PopulationToText(P);
    for (std::size_t Length = 0; Length + 1 < Pop.size(); ++Length)
        EXPECT_EQ(FileErrorOf(Pop.substr(0, Length), true).rfind("f.txt: line ", 0), 0u) << Length;
}

TEST(NetworkFile, DamagedTextsAreRefusedWithTheLineAndTheProblem) {
    const std::string Head = "quenlor-network 1\ninputs 1\nlayers 1 1\nmode binary\n";
    struct TCase {
        std::string Text, Error;
    };
    const std::vector<TCase> Cases{
        {"", "f.txt: line 1: not a network file: it does not begin with \"quenlor-network\""},
        {"quenlor-population 1\n", "f.txt: line 1: is a population file, not a network file"},
        {"quenlor-network 2\n", "f.txt: line 1: the format version must be from 1 to 1, got 2"},
        {Head + "weights 3\n1 2 3\nend\n",
         "f.txt: line 5: the weight count must be from 0 to 2, got 3"},
        {Head + "weights 2\n1 x\nend\n", "f.txt: line 6: weight 1 is not a finite number: \"x\""},
        {Head + "weights 2\n1 nan\nend\n", "f.txt: line 6: weight 1 is not a finite number"},
        {Head + "weights 2\n1 1e999\nend\n", "f.txt: line 6: weight 1 is not a finite number"},
        {Head + "weights 2\n1 0x10\nend\n", "f.txt: line 6: weight 1 is not a finite number"},
        {Head + "weights 2\n1 2 3\nend\n", "f.txt: line 6: \"end\" expected, found \"3\""},
        {Head + "weights 2\n1 2\nend\nmore\n", "f.txt: line 8: text after \"end\": \"more\""},
        {"quenlor-network 1\ninputs -1\n", "f.txt: line 2: the input count must be from 0"},
        {"quenlor-network 1\ninputs 1\nlayers 0\n",
         "f.txt: line 3: the layer count must be from 1 to 1024, got 0"},
        {"quenlor-network 1\ninputs 1\nlayers 2 1 mode binary\n",
         "f.txt: line 3: the size of layer 1 is not a whole number: \"mode\""},
        {"quenlor-network 1\ninputs 1\nlayers 1 1\nmode fuzzy\n",
         "f.txt: line 4: the mode must be \"binary\" or \"logistic\""},
        {"quenlor-network 1\nlayers 1\n", "f.txt: line 2: \"inputs\" expected, found \"layers\""},
        // A shape far larger than its text: refused before anything is allocated for it.
        {"quenlor-network 1\ninputs 2000000000\nlayers 1 2000000000\n",
         "f.txt: line 3: the file declares 4000000002000000000 weights but holds only"},
        {"quenlor-network 1\ninputs 1\nlayers 1 1\x01\n",
         "f.txt: line 3: the size of layer 0 is not a whole number: \"1\\x01\""},
    };
    for (const TCase& C : Cases) {
        const std::string Error = FileErrorOf(C.Text);
        EXPECT_EQ(Error.substr(0, C.Error.size()), C.Error) << C.Text;
    }
    const std::string PopHead = "quenlor-population 1\ninputs 1\nlayers 1 1\nmode binary\n";
    const std::vector<TCase> PopCases{
        {PopHead + "members 2\ngenes 3\n", "f.txt: line 6: the gene count must be from 0 to 2"},
        {PopHead + "members 0\n", "f.txt: line 5: the member count must be from 1"},
        {PopHead + "members 2000000000\ngenes 2\n",
         "f.txt: line 5: the file declares 4000000000 genes in all but holds only"},
        {PopHead + "members 1\ngenes 2\nseed 4294967296\n",
         "f.txt: line 7: the seed must be from 0 to 4294967295"},
        {"quenlor-population 1\ninputs 1\nlayers 2 1 0\n",
         "f.txt: line 3: the size of layer 1 must be from 1"},
        {NetworkToText(AwkwardNet(true)), "f.txt: line 1: is a network file, not a population"},
    };
    for (const TCase& C : PopCases) {
        const std::string Error = FileErrorOf(C.Text, true);
        EXPECT_EQ(Error.substr(0, C.Error.size()), C.Error) << C.Text;
    }
}

// A population saved in the middle of a run and loaded again goes on exactly as the run that
// saved it: the same networks and the same random source at the end.
TEST(NetworkFile, ALoadedPopulationContinuesTheRun) {
    TEvolutionSettings Settings;
    Settings.Operators.Selection = TSelection::Tournament;
    Settings.Operators.Mutation = TMutation::AddGaussian;
    Settings.Operators.Elitism = 1;
    Settings.MaxGenerations = 10;
    TPopulation Whole(3, std::array<std::int32_t, 2>{3, 2}, false, 15, 21);
    Evolve(Whole, RealScore, Settings);

    TPopulation First(3, std::array<std::int32_t, 2>{3, 2}, false, 15, 21);
    Evolve(First, RealScore, Settings, [](const TGenerationReport& R) { return R.Generation < 4; });
    const std::string Path = testing::TempDir() + "quenlor-pop.txt";
    SavePopulation(First, Path);
    TPopulation Loaded = LoadPopulation(Path);
    std::remove(Path.c_str());
    EXPECT_EQ(Loaded.Generation, 3);
    EXPECT_EQ(PopulationToText(Loaded), PopulationToText(First));
    Settings.MaxGenerations = 6; // generation 4 bred from its kept scores, 5 to 10 evaluated
    const TEvolutionResult Rest = Evolve(Loaded, RealScore, Settings);
    EXPECT_EQ(Rest.Last.Generation, 10);
    // The record's times are the one thing two runs of a seed do not share.
    for (TPopulation* P : {&Loaded, &Whole})
        for (TGenerationRecord& Line : P->Record)
            Line.Seconds = 0;
    EXPECT_EQ(PopulationToText(Loaded), PopulationToText(Whole));
}

// Saving never leaves a damaged file behind: a write that fails (a full disk, here a file size
// limit) keeps the old file whole and says why; what cannot take a file is refused at once,
// before it blocks or is overwritten; reading opens once and refuses what is not a plain file.
TEST(NetworkFile, SavingKeepsTheOldFileAndRefusesWhatCannotTakeIt) {
    const std::string Dir = testing::TempDir() + "quenlor-save-" + std::to_string(::getpid());
    std::filesystem::remove_all(Dir);
    std::filesystem::create_directory(Dir);
    const std::string Path = Dir + "/net.txt";
    TRandom R(5);
    const TNeuralNet Old(2, std::array<std::int32_t, 1>{1}, true, R);
    SaveNetwork(Old, Path);
    const TNeuralNet Big(64, std::array<std::int32_t, 2>{256, 16}, false, R);

    // In a child process: 0 when the save failed as a full disk fails it, with the reason.
    const auto SaveUnderLimit = [&] {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit Limit{8192, 8192};
        ::setrlimit(RLIMIT_FSIZE, &Limit);
        try {
            SaveNetwork(Big, Path);
        } catch (const EFileError& E) {
            return std::string(E.what()) == Path + ": write failed: File too large" ? 0 : 2;
        }
        return 1;
    };
    EXPECT_EXIT(std::_Exit(SaveUnderLimit()), ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(Bits(LoadNetwork(Path)), Bits(Old));
    std::size_t Files = 0;
    for ([[maybe_unused]] const auto& Entry : std::filesystem::directory_iterator(Dir))
        ++Files;
    EXPECT_EQ(Files, 1u) << "a temporary file was left behind";

    // A FIFO that nobody reads or writes: refused both ways at once instead of waited on.
    const std::string Fifo = Dir + "/fifo";
    ASSERT_EQ(::mkfifo(Fifo.c_str(), 0600), 0);
    EXPECT_THROW(
        {
            try {
                SaveNetwork(Old, Fifo);
            } catch (const EFileError& E) {
                EXPECT_EQ(std::string(E.what()), Fifo + ": is a FIFO that nobody reads");
                throw;
            }
        },
        EFileError);
    EXPECT_THROW(
        {
            try {
                LoadNetwork(Fifo);
            } catch (const EFileError& E) {
                EXPECT_EQ(std::string(E.what()), Fifo + ": is not a regular file");
                throw;
            }
        },
        EFileError);
    EXPECT_THROW(SavePopulation(TPopulation(2, std::vector<std::int32_t>{1}, true, 2, 1), Dir),
                 EFileError);

    // A link that another user planted in a shared folder is not followed (root only can plant
    // one for another user here).
    if (::geteuid() == 0) {
        const std::string Shared = "/tmp/quenlor-planted-" + std::to_string(::getpid());
        std::filesystem::remove_all(Shared);
        std::filesystem::create_directory(Shared);
        ::chmod(Shared.c_str(), 01777);
        SaveNetwork(Old, Shared + "/precious");
        ::symlink("precious", (Shared + "/x.net").c_str());
        ::lchown((Shared + "/x.net").c_str(), 4321, 4321);
        try {
            SaveNetwork(Big, Shared + "/x.net");
            ADD_FAILURE() << "the planted link was followed";
        } catch (const EFileError& E) {
            EXPECT_NE(std::string(E.what()).find("a symbolic link that another user made"),
                      std::string::npos)
                << E.what();
        }
        EXPECT_EQ(Bits(LoadNetwork(Shared + "/precious")), Bits(Old));
        std::filesystem::remove_all(Shared);
    } else {
        std::cout << "[  SKIPPED ] the planted link needs root, to make a link of another user\n";
    }
    std::filesystem::remove_all(Dir);
}

// The text of a population file of Members members of one input and one layer of Neurons
// threshold neurons, every weight 0 or -1.
std::string TinyMembers(std::int64_t Members, int Neurons) {
    std::string Row;
    for (int K = 0; K < 2 * Neurons; ++K)
        Row += K % 2 == 0 ? "-1 " : "0 ";
    Row.back() = '\n';
    std::string T = "quenlor-population 1\ninputs 1\nlayers 1 " + std::to_string(Neurons) +
                    "\nmode binary\nmembers " + std::to_string(Members) + "\ngenes " +
                    std::to_string(2 * Neurons) + "\nseed 1\ngeneration 0\n";
    T.reserve(T.size() + static_cast<std::size_t>(Members) * Row.size() + 4);
    for (std::int64_t I = 0; I < Members; ++I)
        T += Row;
    T += "end\n";
    return T;
}

// A network file of one input and Neurons threshold neurons, every weight 0; with Cut, only
// the header.
std::string WideNetwork(std::int64_t Neurons, bool Cut = false) {
    std::string T = "quenlor-network 1\ninputs 1\nlayers 1 " + std::to_string(Neurons) +
                    "\nmode binary\nweights " + std::to_string(2 * Neurons) + "\n";
    if (Cut)
        return T;
    T.reserve(T.size() + static_cast<std::size_t>(Neurons) * 4 + 4);
    for (std::int64_t I = 0; I < 2 * Neurons; ++I)
        T += "0 ";
    T += "end\n";
    return T;
}

// In a child process under a 256 MiB address-space limit: three million members of two genes
// (15 MB of text) are built, evolved and loaded, as a population holds little more than its
// genes (a network and a chromosome apiece, as populations once held them, came to some 900 MB);
// a population file whose members could not fit is refused before any is read, saying how much
// it would need, and so is a network file. 0 when all do as they should.
int LoadUnderAMemoryLimit() {
    constexpr std::int64_t Tiny = 3000000;
    const rlimit Limit{std::size_t{1} << 28, std::size_t{1} << 28};
    if (setrlimit(RLIMIT_AS, &Limit) != 0)
        return 3;
    try {
        const std::int32_t One[] = {1};
        TPopulation Built(1, One, true, static_cast<std::int32_t>(Tiny), 1);
        TEvolutionSettings Two;
        Two.MaxGenerations = 2;
        Evolve(
            Built,
            [](std::span<const double> Genes, std::int32_t G, std::span<double> Scores) {
                for (std::size_t I = 0; I < Scores.size(); ++I)
                    Scores[I] = Genes[I * static_cast<std::size_t>(G)] == 0.0 ? 1 : 0;
            },
            Two);
        if (Built.Generation != 1 || Built.Size() != Tiny)
            return 6;
    } catch (const std::bad_alloc&) {
        return 7;
    }
    try {
        const TPopulation Loaded = PopulationFromText(TinyMembers(Tiny, 1), "small.txt");
        if (Loaded.Size() != Tiny || Loaded.GenesOf(Tiny - 1)[0] != -1.0 ||
            Loaded.GenesOf(Tiny - 1)[1] != 0.0)
            return 5;
    } catch (...) {
        return 8;
    }
    try {
        // 16 million weights in 32 MB of text: over 400 MB as a network.
        NetworkFromText(WideNetwork(8000000), "wide.net");
        return 9;
    } catch (const EFileError& E) {
        const std::string What = E.what();
        if (What.find("wide.net: line 5: its 16000000 weights would need at least ") != 0 ||
            What.find(" MiB this process can have") == std::string::npos)
            return 10;
    } catch (...) {
        return 11;
    }
    try {
        const TNeuralNet Net = NetworkFromText(WideNetwork(1000000), "fits.net");
        if (Net.GetNumberOfWeights() != 2000000)
            return 12;
    } catch (...) {
        return 13;
    }
    try {
        PopulationFromText(TinyMembers(1000000, 15), "large.txt");
        return 1;
    } catch (const EFileError& E) {
        const std::string What = E.what();
        if (What.find("large.txt: line 5: its 1000000 members would need at least ") != 0 ||
            What.find(" MiB this process can have") == std::string::npos)
            return 2;
    } catch (...) {
        return 4;
    }
    return 0;
}

TEST(NetworkFile, TinyMembersTakeLittleMemoryAndWhatCannotFitIsRefused) {
    QUENLOR_SKIP_UNDER_ADDRESS_LIMITS_THAT_CANNOT_BIND();
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::_Exit(LoadUnderAMemoryLimit()), ::testing::ExitedWithCode(0), "");
}
