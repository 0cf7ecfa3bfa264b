#include "files/StandardDescriptors.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace Headless::Files {

bool OpenStandardDescriptors() {
    for (int Fd = 0; Fd <= 2; ++Fd) {
        if (::fcntl(Fd, F_GETFD) >= 0 || errno != EBADF)
            continue;
        // The lowest free number is Fd itself, as those below it are open.
        const int Null = ::open("/dev/null", O_RDWR);
        if (Null < 0)
            return false;
        if (Null != Fd) {
            const bool Moved = ::dup2(Null, Fd) == Fd;
            ::close(Null);
            if (!Moved)
                return false;
        }
    }
    return true;
}

} // namespace Headless::Files
