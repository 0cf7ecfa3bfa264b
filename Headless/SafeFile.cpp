/*
 * Reads whole files into memory under a size limit, and passes the writing of files on to
 * TOutputFile. Failures come back as false with a message in Error.
 */
#include "SafeFile.h"

#include "InputFile.h"
#include "OutputFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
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
        // A signal can interrupt read before any data arrives; that is no failure, so the read is
        // tried again.
        if (N < 0 && errno == EINTR)
            continue;
        if (N < 0) {
            // The message is built before close, which can change errno.
            Error = std::string("read error: ") + std::strerror(errno);
            ::close(Fd);
            return false;
        }
        // Zero bytes means the end of the file.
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

bool CanWriteFileAtomically(const std::string& Path, std::string& Error) {
    return CheckOutputPath(Path, Error);
}

bool WriteFileAtomically(const std::string& Path, std::string_view Text, std::string& Error) {
    TOutputFile File;
    if (!File.Open(Path, Error))
        return false;
    File.Write(Text);
    // Nothing counts as written until Commit succeeds, so its result is the result of the whole
    // call.
    return File.Commit(Error);
}

} // namespace MainUnit
