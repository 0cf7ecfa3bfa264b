// Network and population files as earlier releases wrote them (tests/fixtures/formats): each
// loads, writes back to the same bytes, and gives the results recorded beside it (a network's
// outputs on a grid of inputs, a population's next generations), so that a change of the formats
// or of what they load into shows here. QUENLOR_WRITE_FIXTURES=1 records the results anew, for a
// change that is meant to move them.
#include <Quenlor/Evolution.h>
#include <Quenlor/NetworkFile.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace Quenlor;

namespace {

const std::string Folder = QUENLOR_FIXTURES_DIR "/formats/";

std::string ReadAll(const std::string& Path) {
    std::ifstream In(Path, std::ios::binary);
    std::ostringstream Text;
    Text << In.rdbuf();
    return Text.str();
}

std::string Hex(double X) {
    char Buffer[40];
    std::snprintf(Buffer, sizeof Buffer, "%a", X);
    return Buffer;
}

// Every input from {-2, -0.5, -0, 0.25, 1, 7} in every position, the first input changing
// slowest; the outputs of each as exact hexadecimal doubles, a line per input vector.
std::string OutputsOnAGrid(TNeuralNet& Net) {
    static constexpr double Values[] = {-2.0, -0.5, -0.0, 0.25, 1.0, 7.0};
    std::vector<double> In(static_cast<std::size_t>(Net.NumInputs));
    std::vector<double> Out(static_cast<std::size_t>(Net.NumOutputs));
    std::string Text;
    std::size_t Rows = 1;
    for (std::size_t K = 0; K < In.size(); ++K)
        Rows *= std::size(Values);
    for (std::size_t Row = 0; Row < Rows; ++Row) {
        std::size_t Rest = Row;
        for (std::size_t K = In.size(); K-- > 0;) {
            In[K] = Values[Rest % std::size(Values)];
            Rest /= std::size(Values);
        }
        Net.Evaluate(In, Out);
        for (std::size_t K = 0; K < Out.size(); ++K)
            Text += Hex(Out[K]) + (K + 1 == Out.size() ? "\n" : " ");
    }
    return Text;
}

// The population after three more generations of the real-valued operators with a hall of fame
// of four, scored on a few inputs; the record's seconds, the one thing that varies, set to 0.
std::string ThreeMoreGenerations(TPopulation P) {
    TEvolutionSettings Settings;
    Settings.Operators = RealValuedOperators();
    Settings.MaxGenerations = 3;
    Settings.HallOfFame = 4;
    Settings.Progress = false;
    const std::vector<std::vector<double>> Inputs = {{0.5, -1.0}, {-2.0, 0.25}, {1.0, 1.0}};
    Evolve(
        P,
        [&](TNeuralNet& Net) {
            double Score = 0.0;
            std::vector<double> Out(static_cast<std::size_t>(Net.NumOutputs));
            for (const std::vector<double>& In : Inputs) {
                Net.Evaluate(In, Out);
                Score += Out[0];
            }
            return Score;
        },
        Settings);
    for (TGenerationRecord& Line : P.Record)
        Line.Seconds = 0.0;
    return PopulationToText(P);
}

// Compares Got with the file Name of the folder, or writes it there when asked to record.
void ExpectRecorded(const std::string& Got, const std::string& Name) {
    const char* Write = std::getenv("QUENLOR_WRITE_FIXTURES");
    if (Write != nullptr && std::string(Write) == "1") {
        std::ofstream(Folder + Name, std::ios::binary) << Got;
        return;
    }
    const std::string Recorded = ReadAll(Folder + Name);
    ASSERT_FALSE(Recorded.empty()) << Folder + Name << " is missing";
    EXPECT_EQ(Got, Recorded) << "results differ from " << Name;
}

} // namespace

TEST(FormatFixtures, NetworksOfEarlierReleasesLoadToTheSameOutputs) {
    for (const char* Name : {"network-v1-binary", "network-v1-logistic"}) {
        SCOPED_TRACE(Name);
        const std::string Path = Folder + Name + ".txt";
        TNeuralNet Net = LoadNetwork(Path);
        EXPECT_EQ(NetworkToText(Net), ReadAll(Path));
        ExpectRecorded(OutputsOnAGrid(Net), std::string(Name) + ".outputs");
    }
}

TEST(FormatFixtures, PopulationsOfEarlierReleasesLoadAndEvolveOnAsRecorded) {
    for (const char* Name : {"population-v1", "population-v2", "population-v3"}) {
        SCOPED_TRACE(Name);
        const std::string Path = Folder + Name + ".txt";
        const TPopulation P = LoadPopulation(Path);
        EXPECT_EQ(PopulationToText(P), ReadAll(Path));
        ExpectRecorded(ThreeMoreGenerations(P), std::string(Name) + ".after");
    }
}
