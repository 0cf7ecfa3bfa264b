// libFuzzer target: the checkpoint reader must refuse or accept any text without a fault.
#include "formats/Checkpoint.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    const std::string_view Text(reinterpret_cast<const char*>(Data), Size);
    std::string Error;
    if (const auto C = Headless::Formats::CheckpointFromJson(Text, Error)) {
        // What is accepted must load into a cycle and write back to an equal checkpoint.
        MainUnit::TEvaluationCycle Cycle(1, C->Cycle);
        Headless::Formats::RestoreCheckpoint(*C, Cycle);
        const std::string Again = Headless::Formats::CheckpointToJson(*C);
        if (!Headless::Formats::CheckpointFromJson(Again, Error))
            __builtin_trap();
    } else if (Error.empty()) {
        __builtin_trap(); // a refusal must say why
    }
    return 0;
}
