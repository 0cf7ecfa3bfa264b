#include "Memory.h"

#include <fstream>
#include <string>

#include <sys/resource.h>
#include <unistd.h>

namespace Quenlor::Detail {

namespace {

// A whole number read from a one-line file, or false.
bool ReadCount(const char* Path, std::uint64_t& Value) {
    std::ifstream In(Path);
    std::string Text;
    if (!(In >> Text) || Text.empty() || Text.size() > 19 ||
        Text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    Value = std::stoull(Text);
    return true;
}

} // namespace

std::uint64_t ReachableMemoryBytes() {
    std::uint64_t Least = 0;
    const auto Bound = [&Least](std::uint64_t Bytes) {
        if (Bytes > 0 && (Least == 0 || Bytes < Least))
            Least = Bytes;
    };
    // What is left of a limit once what the process holds is taken away: at least one byte, so
    // that a limit already reached refuses everything rather than reading as no limit.
    const auto Left = [](std::uint64_t Limit, std::uint64_t Held) {
        return Held < Limit ? Limit - Held : std::uint64_t{1};
    };
    const long Pages = ::sysconf(_SC_PHYS_PAGES), PageSize = ::sysconf(_SC_PAGESIZE);
    if (Pages > 0 && PageSize > 0)
        Bound(static_cast<std::uint64_t>(Pages) * static_cast<std::uint64_t>(PageSize));
    // The address space and the data segment the process holds now, in pages (0 if unknown).
    std::uint64_t Mapped = 0, Data = 0;
    {
        std::ifstream Statm("/proc/self/statm");
        std::uint64_t Resident = 0, Shared = 0, Text = 0, Library = 0;
        if (!(Statm >> Mapped >> Resident >> Shared >> Text >> Library >> Data))
            Mapped = Data = 0;
    }
    const auto Page = static_cast<std::uint64_t>(PageSize > 0 ? PageSize : 0);
    for (const int Resource : {RLIMIT_AS, RLIMIT_DATA}) {
        rlimit Limit{};
        if (::getrlimit(Resource, &Limit) == 0 && Limit.rlim_cur != RLIM_INFINITY)
            Bound(Left(static_cast<std::uint64_t>(Limit.rlim_cur),
                       (Resource == RLIMIT_AS ? Mapped : Data) * Page));
    }
    // A control group's limit ("max" when it has none). What the group uses is not taken away:
    // it counts the file cache, which the kernel gives back when asked.
    std::uint64_t GroupLimit = 0;
    if (ReadCount("/sys/fs/cgroup/memory.max", GroupLimit))
        Bound(GroupLimit);
    return Least;
}

} // namespace Quenlor::Detail
