#include <Quenlor/Memory.h>

#include <fstream>
#include <string>

#include <sys/resource.h>
#include <unistd.h>

namespace Quenlor {

std::uint64_t ReachableMemoryBytes() {
    std::uint64_t Least = 0;
    const auto Bound = [&Least](std::uint64_t Bytes) {
        if (Bytes > 0 && (Least == 0 || Bytes < Least))
            Least = Bytes;
    };
    const long Pages = ::sysconf(_SC_PHYS_PAGES), PageSize = ::sysconf(_SC_PAGESIZE);
    if (Pages > 0 && PageSize > 0)
        Bound(static_cast<std::uint64_t>(Pages) * static_cast<std::uint64_t>(PageSize));
    for (const int Resource : {RLIMIT_AS, RLIMIT_DATA}) {
        rlimit Limit{};
        if (::getrlimit(Resource, &Limit) == 0 && Limit.rlim_cur != RLIM_INFINITY)
            Bound(static_cast<std::uint64_t>(Limit.rlim_cur));
    }
    // A control group's limit ("max" when it has none).
    std::ifstream Group("/sys/fs/cgroup/memory.max");
    std::string Text;
    if (Group >> Text && !Text.empty() && Text.find_first_not_of("0123456789") == std::string::npos)
        Bound(std::stoull(Text));
    return Least;
}

} // namespace Quenlor
