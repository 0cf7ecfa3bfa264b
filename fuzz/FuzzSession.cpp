// libFuzzer target: the session reader must refuse or accept any text without a fault.
#include "formats/Session.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    const std::string_view Text(reinterpret_cast<const char*>(Data), Size);
    std::string Error;
    const auto Session = Headless::Formats::SessionFromJsonLines(Text, Error);
    if (!Session && Error.empty())
        __builtin_trap(); // a refusal must say why
    if (Session) {
        // Applying what was accepted must stay in bounds.
        MainUnit::TEvaluationCycle Cycle(Session->Seed);
        MainUnit::TFixedOptions Options;
        for (const auto& Event : Session->Events)
            Headless::Formats::ApplySessionEvent(Event, Cycle, Options);
    }
    return 0;
}
