#include "SafeFile.h"

#include "InputFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace MainUnit {

bool ReadWholeFile(const std::string& Path, std::string& Text, std::string& Error) {
    const int Fd = OpenInputFile(Path, MostInputFileBytes, Error);
    if (Fd < 0)
        return false;
    Text.clear();
    char Buffer[1 << 16];
    for (;;) {
        const ssize_t N = ::read(Fd, Buffer, sizeof Buffer);
        if (N < 0 && errno == EINTR)
            continue;
        if (N < 0) {
            Error = std::string("read error: ") + std::strerror(errno);
            ::close(Fd);
            return false;
        }
        if (N == 0)
            break;
        Text.append(Buffer, static_cast<std::size_t>(N));
        // The size was checked before reading; this holds when the file grows meanwhile.
        if (Text.size() > MostInputFileBytes) {
            ::close(Fd);
            Error = "is more than the " + std::to_string(MostInputFileBytes >> 20) +
                    " MiB such a file can have";
            return false;
        }
    }
    ::close(Fd);
    return true;
}

namespace {

// A temporary file in Path's folder, open for writing; -1 with Error set on failure.
int CreateTemporaryBeside(const std::string& Path, std::string& Temp, std::string& Error) {
    struct stat Info {};
    if (Path.empty() || Path.back() == '/' ||
        (::stat(Path.c_str(), &Info) == 0 && S_ISDIR(Info.st_mode))) {
        Error = "is a folder, not a file name";
        return -1;
    }
    const auto Slash = Path.find_last_of('/');
    Temp = (Slash == std::string::npos ? std::string("./") : Path.substr(0, Slash + 1)) +
           ".quenlor-XXXXXX";
    const int Fd = ::mkstemp(Temp.data());
    if (Fd < 0)
        Error = std::string("cannot create a file in its folder: ") + std::strerror(errno);
    return Fd;
}

} // namespace

bool CanWriteFileAtomically(const std::string& Path, std::string& Error) {
    std::string Temp;
    const int Fd = CreateTemporaryBeside(Path, Temp, Error);
    if (Fd < 0)
        return false;
    ::close(Fd);
    ::unlink(Temp.c_str());
    return true;
}

bool WriteFileAtomically(const std::string& Path, std::string_view Text, std::string& Error) {
    std::string Temp;
    const int Fd = CreateTemporaryBeside(Path, Temp, Error);
    if (Fd < 0)
        return false;
    std::size_t Done = 0;
    while (Done < Text.size()) {
        const ssize_t N = ::write(Fd, Text.data() + Done, Text.size() - Done);
        if (N < 0 && errno == EINTR)
            continue;
        if (N <= 0) {
            Error = std::string("write failed: ") + std::strerror(errno);
            ::close(Fd);
            ::unlink(Temp.c_str());
            return false;
        }
        Done += static_cast<std::size_t>(N);
    }
    ::fchmod(Fd, 0644);
    if (::fsync(Fd) != 0 || ::close(Fd) != 0) {
        Error = std::string("write failed: ") + std::strerror(errno);
        ::unlink(Temp.c_str());
        return false;
    }
    if (std::rename(Temp.c_str(), Path.c_str()) != 0) {
        Error = std::string("cannot put the file in place: ") + std::strerror(errno);
        ::unlink(Temp.c_str());
        return false;
    }
    return true;
}

} // namespace MainUnit
