/*
 * Opens regular files under a size limit and reads them either line by line through a sliding
 * buffer or whole into a string. Both ways go through OpenInputFile, which turns away folders,
 * devices and the like with a message worded to follow the file's name. The line reader keeps its
 * descriptor until it is destroyed and reports failures through its own state, while ReadWholeFile
 * closes the descriptor before it returns.
 */
#include <Quenlor/InputFile.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace Quenlor {

namespace {

// What a path that is not a regular file is, in a user's words.
std::string NotAFile(mode_t Mode) {
    if (S_ISDIR(Mode))
        return "is a folder, not a file";
    if (S_ISFIFO(Mode))
        return "is a FIFO (named pipe), not a regular file";
    if (S_ISCHR(Mode) || S_ISBLK(Mode))
        return "is a device, not a regular file";
    if (S_ISSOCK(Mode))
        return "is a socket, not a regular file";
    return "is not a regular file";
}

// Uses MiB only for exact multiples, so a file just over a limit never reads as equal to it:
// 67108864 gives "64 MiB", 67108865 gives "67108865 bytes".
std::string SizeText(std::uint64_t Bytes) {
    if (Bytes >= (std::uint64_t{1} << 20) && Bytes % (std::uint64_t{1} << 20) == 0)
        return std::to_string(Bytes >> 20) + " MiB";
    return std::to_string(Bytes) + " bytes";
}

} // namespace

int OpenInputFile(const std::string& Path, std::uint64_t MaxBytes, std::string& Error,
                  TInputProblem* Problem) {
    using TKind = TInputProblem::TKind;
    // Returns -1 so that a refusal can be returned directly. It closes nothing: once the file is
    // open, the descriptor has to be closed first.
    const auto Refuse = [&](TKind Kind, int Errno, std::string Words) {
        Error = std::move(Words);
        if (Problem != nullptr)
            *Problem = {Kind, Errno};
        return -1;
    };
    // stat first: opening a device or a FIFO can itself block or have effects.
    struct stat Info {};
    if (::stat(Path.c_str(), &Info) != 0)
        return Refuse(TKind::CannotOpen, errno, std::strerror(errno));
    if (!S_ISREG(Info.st_mode))
        return Refuse(TKind::NotAFile, 0, NotAFile(Info.st_mode));
    // O_NONBLOCK in case the path was swapped for a FIFO after the stat; checked again below.
    const int Fd = ::open(Path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (Fd < 0)
        return Refuse(TKind::CannotOpen, errno, std::strerror(errno));
    if (::fstat(Fd, &Info) != 0 || !S_ISREG(Info.st_mode)) {
        ::close(Fd);
        return Refuse(TKind::NotAFile, 0, NotAFile(Info.st_mode));
    }
    // Info now describes the open descriptor, not the path, so the size belongs to the file that
    // will be read. A file of exactly MaxBytes passes.
    if (static_cast<std::uint64_t>(Info.st_size) > MaxBytes) {
        ::close(Fd);
        return Refuse(TKind::TooLarge, 0,
                      "is " + SizeText(static_cast<std::uint64_t>(Info.st_size)) +
                          ", more than the " + SizeText(MaxBytes) + " such a file can have");
    }
    ::fcntl(Fd, F_SETFL, ::fcntl(Fd, F_GETFL) & ~O_NONBLOCK);
    if (Problem != nullptr)
        *Problem = {};
    // From here the caller owns the descriptor and has to close it.
    return Fd;
}

TLineReader::TLineReader(const std::string& Path) {
    // No size limit here, since the file is never held whole; Next bounds the length of an
    // unfinished line instead. On failure Fd is negative and Next returns false.
    Fd = OpenInputFile(Path, UINT64_MAX, Problem);
}

TLineReader::~TLineReader() {
    if (Fd >= 0)
        ::close(Fd);
}

// Drops the part already handed out, then appends up to 64 KiB from one successful read. Returns
// false both at the end of the file and on an error; AtEnd and Problem tell them apart. Erasing
// and resizing invalidate views into Buffer.
bool TLineReader::Fill() {
    if (Start > 0) {
        Buffer.erase(0, Start);
        Start = 0;
    }
    const std::size_t Old = Buffer.size();
    Buffer.resize(Old + (std::size_t{1} << 16));
    for (;;) {
        const ssize_t N = ::read(Fd, Buffer.data() + Old, Buffer.size() - Old);
        if (N < 0 && errno == EINTR)
            continue;
        if (N < 0) {
            Problem = std::string("read error: ") + std::strerror(errno);
            Buffer.resize(Old);
            return false;
        }
        // Cuts the buffer back to the bytes really read, or the zeros added by the resize would
        // pass for file content.
        Buffer.resize(Old + static_cast<std::size_t>(N));
        if (N == 0)
            AtEnd = true;
        return N > 0;
    }
}

// Line points into Buffer without its newline and holds only until the next call, which may move
// the bytes. After a read error or an overlong line, each further call returns false.
bool TLineReader::Next(std::string_view& Line) {
    if (Fd < 0 || LineTooLong || !Problem.empty())
        return false;
    std::size_t Searched = Start;
    for (;;) {
        const auto End = Buffer.find('\n', Searched);
        if (End != std::string::npos) {
            Line = std::string_view(Buffer).substr(Start, End - Start);
            Start = End + 1;
            return true;
        }
        if (Buffer.size() - Start > MostBytes) {
            LineTooLong = true;
            return false;
        }
        // Kept relative to Start so that bytes already searched are not scanned again. With Start
        // 100 and 160 bytes buffered, this is 60; Fill moves Start to 0 and the search resumes at
        // 60.
        Searched = Buffer.size() - Start; // offsets move when Fill drops the part read
        if (AtEnd || !Fill()) {
            // A read error drops the unfinished line. Text ending in a newline gives no extra
            // empty line: "a\nb" gives a and b, "a\n" only a.
            if (!Problem.empty() || Start == Buffer.size())
                return false;
            // The last line has no newline.
            Line = std::string_view(Buffer).substr(Start);
            Start = Buffer.size();
            return true;
        }
        Searched = Start + Searched;
    }
}

// Text is left alone when the file can't be opened, but is cleared after that, so a later failure
// can leave part of the file in it.
bool ReadWholeFile(const std::string& Path, std::string& Text, std::string& Error,
                   TInputProblem* Problem) {
    const int Fd = OpenInputFile(Path, MaxInputFileBytes, Error, Problem);
    if (Fd < 0)
        return false;
    using TKind = TInputProblem::TKind;
    // Callers pass errno as an argument, so it is taken before close can overwrite it.
    const auto Fail = [&](TKind Kind, int Errno, std::string Words) {
        ::close(Fd);
        Error = std::move(Words);
        if (Problem != nullptr)
            *Problem = {Kind, Errno};
        return false;
    };
    Text.clear();
    // Room for the whole file at once: growing by appends would copy a large file several times
    // and, at the moment of each copy, hold it twice.
    struct stat Info {};
    // The size is only a hint for the reservation: if this fails, the appends below still grow
    // Text as needed.
    if (::fstat(Fd, &Info) == 0)
        Text.reserve(static_cast<std::size_t>(
            std::min<std::uint64_t>(static_cast<std::uint64_t>(Info.st_size), MaxInputFileBytes)));
    char Buffer[1 << 16];
    for (;;) {
        const ssize_t N = ::read(Fd, Buffer, sizeof Buffer);
        if (N < 0 && errno == EINTR)
            continue;
        if (N < 0)
            return Fail(TKind::CannotRead, errno,
                        std::string("read error: ") + std::strerror(errno));
        if (N == 0)
            break;
        Text.append(Buffer, static_cast<std::size_t>(N));
        // The size was checked before reading; this holds when the file grows meanwhile.
        if (Text.size() > MaxInputFileBytes)
            return Fail(TKind::TooLarge, 0,
                        "is more than the " + std::to_string(MaxInputFileBytes >> 20) +
                            " MiB such a file can have");
    }
    ::close(Fd);
    return true;
}

} // namespace Quenlor
