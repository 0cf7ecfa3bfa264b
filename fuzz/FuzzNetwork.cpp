// libFuzzer target: the network and population readers must refuse or accept any text without
// a fault, and what they accept must write back to a text that reads to the same.
#include <Quenlor/NetworkFile.h>

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    const std::string_view Text(reinterpret_cast<const char*>(Data), Size);
    try {
        const Quenlor::TNeuralNet Net = Quenlor::NetworkFromText(Text, "fuzz");
        const std::string Again = Quenlor::NetworkToText(Net);
        if (Quenlor::NetworkToText(Quenlor::NetworkFromText(Again, "again")) != Again)
            __builtin_trap();
    } catch (const Quenlor::EFileError& E) {
        if (std::string(E.what()).rfind("fuzz: line ", 0) != 0)
            __builtin_trap(); // a refusal names the file and the line
    }
    try {
        const Quenlor::TPopulation Population = Quenlor::PopulationFromText(Text, "fuzz");
        const std::string Again = Quenlor::PopulationToText(Population);
        if (Quenlor::PopulationToText(Quenlor::PopulationFromText(Again, "again")) != Again)
            __builtin_trap();
    } catch (const Quenlor::EFileError& E) {
        if (std::string(E.what()).rfind("fuzz: line ", 0) != 0)
            __builtin_trap();
    }
    return 0;
}
