#include <Quenlor/OutputFile.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Quenlor {

namespace {

std::string Folder(const std::string& Path) {
    const auto Slash = Path.find_last_of('/');
    return Slash == std::string::npos ? std::string() : Path.substr(0, Slash + 1);
}

std::string Describe(int Code) {
    if (Code == ENAMETOOLONG)
        return "the name is longer than the file system allows";
    return std::strerror(Code);
}

// Whether the folder of a link is shared: writable by all and sticky, like /tmp.
bool SharedFolder(const struct stat& Folder) {
    return S_ISDIR(Folder.st_mode) && (Folder.st_mode & S_ISVTX) != 0 &&
           (Folder.st_mode & S_IWOTH) != 0;
}

// Follows symbolic links by hand to the name that a rename must replace; Exists tells whether
// something stands there, Info what. A link that another user planted in a shared folder is not
// followed, as the kernel does not follow it there either: it could point anywhere that user
// wants us to write, and root can write everywhere.
bool ResolveTarget(const std::string& Path, std::string& Target, bool& Exists, struct stat& Info,
                   std::string& Error) {
    Target = Path;
    for (int Hops = 0;; ++Hops) {
        if (::lstat(Target.c_str(), &Info) != 0) {
            if (errno != ENOENT) {
                Error = Describe(errno);
                return false;
            }
            Exists = false;
            return true;
        }
        if (!S_ISLNK(Info.st_mode)) {
            Exists = true;
            return true;
        }
        if (Hops == 40) {
            Error = std::strerror(ELOOP);
            return false;
        }
        struct stat Where {};
        const std::string LinkFolder = Folder(Target).empty() ? "." : Folder(Target);
        if (::stat(LinkFolder.c_str(), &Where) == 0 && SharedFolder(Where) &&
            Info.st_uid != ::geteuid() && Info.st_uid != Where.st_uid) {
            Error = (Hops == 0 ? std::string("is") : "leads to " + Target + ",") +
                    " a symbolic link that another user made in a folder that everyone may write "
                    "into (sticky, like /tmp): it is not followed";
            return false;
        }
        char Link[PATH_MAX];
        const ssize_t N = ::readlink(Target.c_str(), Link, sizeof Link);
        if (N < 0 || N == static_cast<ssize_t>(sizeof Link)) {
            Error = N < 0 ? std::strerror(errno) : Describe(ENAMETOOLONG);
            return false;
        }
        const std::string To(Link, static_cast<std::size_t>(N));
        Target = To.front() == '/' ? To : Folder(Target) + To;
    }
}

// Whether Info is the file that standard output or error already writes to.
int SameAsStandardStream(const struct stat& Info) {
    for (const int Fd : {STDOUT_FILENO, STDERR_FILENO}) {
        struct stat Stream {};
        if (::fstat(Fd, &Stream) == 0 && Stream.st_dev == Info.st_dev &&
            Stream.st_ino == Info.st_ino)
            return Fd;
    }
    return -1;
}

// A new file beside Target, named so that a stray one shows whose it was; -1 with errno set.
int CreateTemporary(const std::string& Target, mode_t Mode, std::string& Temp) {
    static std::atomic<unsigned> Counter{0};
    static const char Letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    for (int Attempt = 0; Attempt < 100; ++Attempt) {
        auto Mix = static_cast<unsigned long long>(
                       std::chrono::steady_clock::now().time_since_epoch().count()) ^
                   (static_cast<unsigned long long>(Counter.fetch_add(1)) << 40);
        std::string Suffix;
        for (int I = 0; I < 6; ++I, Mix /= 36)
            Suffix += Letters[Mix % 36];
        Temp = Folder(Target) + ".quenlor-" + std::to_string(::getpid()) + "-" + Suffix;
        // The umask applies to Mode as to any new file.
        const int Fd = ::open(Temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, Mode);
        if (Fd >= 0 || errno != EEXIST)
            return Fd;
    }
    return -1;
}

thread_local TWriteInterruptCheck* InnermostCheck = nullptr;

} // namespace

TWriteInterruptCheck::TWriteInterruptCheck(std::function<bool()> Interrupted)
    : Interrupted(std::move(Interrupted)), Outer(InnermostCheck) {
    InnermostCheck = this;
}

TWriteInterruptCheck::~TWriteInterruptCheck() {
    InnermostCheck = Outer;
}

bool TWriteInterruptCheck::Asked() {
    return InnermostCheck != nullptr && InnermostCheck->Interrupted &&
           InnermostCheck->Interrupted();
}

bool TWriteInterruptCheck::Active() {
    return InnermostCheck != nullptr;
}

bool CheckOutputPath(const std::string& Path, std::string& Error, ITemporaryFiles* Temporaries) {
    TOutputFile Probe; // its destructor drops whatever the probe opened
    Probe.Temporaries = Temporaries;
    Error.clear();
    return Probe.Probe(Path, Error);
}

TOutputFile::~TOutputFile() {
    Discard();
}

bool TOutputFile::Open(const std::string& Path, std::string& Error, ITemporaryFiles* Temporaries) {
    Discard();
    this->Temporaries = Temporaries;
    Error.clear();
    return Prepare(Path, Error);
}

struct TOutputFile::TInfo {
    struct stat St {};
};

TOutputFile::TPlace TOutputFile::Examine(const std::string& Path, TInfo& Info, std::string& Error) {
    if (Path.empty()) {
        Error = "no file name";
        return TPlace::Refused;
    }
    if (Path.back() == '/') {
        Error = "is a folder, not a file name";
        return TPlace::Refused;
    }
    // Links first, so that the rule for shared folders holds for devices and FIFOs too.
    bool Exists = false;
    if (!ResolveTarget(Path, Target, Exists, Info.St, Error))
        return TPlace::Refused;
    struct stat Followed {};
    if (::stat(Path.c_str(), &Followed) == 0 && !S_ISREG(Followed.st_mode)) {
        Info.St = Followed;
        if (S_ISDIR(Info.St.st_mode)) {
            Error = "is a folder, not a file name";
            return TPlace::Refused;
        }
        if (S_ISSOCK(Info.St.st_mode)) {
            Error = "is a socket, not a file";
            return TPlace::Refused;
        }
        return TPlace::Special;
    }
    if (Exists && S_ISDIR(Info.St.st_mode)) {
        Error = "is a folder, not a file name";
        return TPlace::Refused;
    }
    return Exists ? TPlace::File : TPlace::Nothing;
}

bool TOutputFile::OpenSpecial(const std::string& Path, const TInfo& Info, std::string& Error) {
    // Non-blocking, so that a FIFO without a reader is refused instead of waited on.
    Fd = ::open(Path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (Fd < 0) {
        Error = errno == ENXIO && S_ISFIFO(Info.St.st_mode) ? "is a FIFO that nobody reads"
                                                            : std::strerror(errno);
        return false;
    }
    Direct = true;
    Special = true;
    // A write of nothing finds a device that takes nothing, such as /dev/full.
    if (::fcntl(Fd, F_SETFL, ::fcntl(Fd, F_GETFL) & ~O_NONBLOCK) != 0 || ::write(Fd, "", 0) < 0) {
        Error = std::string("cannot be written: ") + std::strerror(errno);
        Discard();
        return false;
    }
    return true;
}

bool TOutputFile::OpenFile(bool Exists, const TInfo& Info, std::string& Error) {
    if (Exists && SameAsStandardStream(Info.St) >= 0) {
        // Replacing the file would cut off the stream that writes into it: write beside it.
        Fd = ::dup(SameAsStandardStream(Info.St));
        if (Fd < 0) {
            Error = std::strerror(errno);
            return false;
        }
        Direct = true;
        return true;
    }
    const std::string Where = Folder(Target).empty() ? "." : Folder(Target);
    const std::string Name = Target.substr(Folder(Target).size());
    errno = 0;
    const long NameMax = ::pathconf(Where.c_str(), _PC_NAME_MAX);
    if (NameMax > 0 && Name.size() > static_cast<std::size_t>(NameMax)) {
        Error = Describe(ENAMETOOLONG) + " (" + std::to_string(Name.size()) + " bytes, at most " +
                std::to_string(NameMax) + ")";
        return false;
    }
    if (Exists && ::access(Target.c_str(), W_OK) != 0) {
        Error = std::strerror(errno);
        return false;
    }
    // In a sticky folder only the file's owner, the folder's owner or root may rename over a
    // file: find that out now rather than lose the whole run to it at the end.
    struct stat Place {};
    if (Exists && ::geteuid() != 0 && ::stat(Where.c_str(), &Place) == 0 &&
        (Place.st_mode & S_ISVTX) != 0 && Info.St.st_uid != ::geteuid() &&
        Place.st_uid != ::geteuid()) {
        Error = "belongs to another user, and its folder is sticky (like /tmp): only that user "
                "may replace it";
        return false;
    }
    Fd = CreateTemporary(Target, Exists ? (Info.St.st_mode & 0777) : 0666, Temp);
    if (Fd < 0) {
        Error = std::string("cannot create a file in its folder: ") + std::strerror(errno);
        Temp.clear();
        return false;
    }
    Token = Temporaries != nullptr ? Temporaries->Remember(Temp.c_str()) : -1;
    if (Exists) {
        // Owner first: changing it clears the set-id bits that the mode then restores.
        if (::geteuid() == 0 && (Info.St.st_uid != ::geteuid() || Info.St.st_gid != ::getegid()))
            (void)::fchown(Fd, Info.St.st_uid, Info.St.st_gid);
        if (::fchmod(Fd, Info.St.st_mode & 07777) != 0) {
            Error = std::strerror(errno);
            Discard();
            return false;
        }
    }
    return true;
}

bool TOutputFile::Prepare(const std::string& Path, std::string& Error) {
    TInfo Info{};
    const TPlace Place = Examine(Path, Info, Error);
    if (Place == TPlace::Refused)
        return false;
    return Place == TPlace::Special ? OpenSpecial(Path, Info, Error)
                                    : OpenFile(Place == TPlace::File, Info, Error);
}

bool TOutputFile::Probe(const std::string& Path, std::string& Error) {
    TInfo Info{};
    const TPlace Place = Examine(Path, Info, Error);
    if (Place == TPlace::Refused)
        return false;
    // A FIFO's reader would take our closing it for the end of the data: only ask.
    if (Place == TPlace::Special && S_ISFIFO(Info.St.st_mode)) {
        if (::access(Path.c_str(), W_OK) != 0) {
            Error = std::strerror(errno);
            return false;
        }
        return true;
    }
    const bool Opened = Place == TPlace::Special ? OpenSpecial(Path, Info, Error)
                                                 : OpenFile(Place == TPlace::File, Info, Error);
    Discard();
    return Opened;
}

void TOutputFile::Write(std::string_view Text) {
    if (Fd < 0 || Failure != 0)
        return;
    Pending.append(Text);
    if (Pending.size() >= (std::size_t{1} << 16))
        Drain();
}

void TOutputFile::Drain() {
    // With a check, a device or FIFO is written only when it has room, and then no more than
    // PIPE_BUF bytes at once, which a pipe with room takes without waiting: so the check is
    // asked at least every fifth of a second while a reader keeps the writer waiting.
    const bool Checked = Special && TWriteInterruptCheck::Active();
    std::size_t Done = 0;
    while (Failure == 0 && Done < Pending.size()) {
        std::size_t Size = Pending.size() - Done;
        if (Checked) {
            pollfd Room{Fd, POLLOUT, 0};
            const int Ready = ::poll(&Room, 1, 200);
            if (Ready < 0 && errno != EINTR) {
                Failure = errno;
                break;
            }
            if (Ready <= 0) {
                if (TWriteInterruptCheck::Asked())
                    Failure = EINTR;
                continue;
            }
            Size = std::min<std::size_t>(Size, PIPE_BUF);
        }
        const ssize_t N = ::write(Fd, Pending.data() + Done, Size);
        if (N < 0 && errno == EINTR) {
            if (TWriteInterruptCheck::Asked())
                Failure = EINTR;
            continue;
        }
        if (N <= 0)
            Failure = N < 0 ? errno : EIO;
        else
            Done += static_cast<std::size_t>(N);
    }
    Pending.clear();
}

bool TOutputFile::Commit(std::string& Error) {
    if (Fd < 0) {
        Error = "not open";
        return false;
    }
    Drain();
    // A plain file must be on the disk before it replaces the old one.
    if (Failure == 0 && !Direct && ::fsync(Fd) != 0)
        Failure = errno;
    if (::close(Fd) != 0 && Failure == 0 && errno != EINTR)
        Failure = errno;
    Fd = -1;
    if (Failure == 0 && !Direct && std::rename(Temp.c_str(), Target.c_str()) != 0) {
        Error = std::string("cannot put the file in place: ") + std::strerror(errno);
        Discard();
        return false;
    }
    if (Failure != 0) {
        Error = std::string("write failed: ") + std::strerror(Failure);
        Discard();
        return false;
    }
    Forget();
    Temp.clear();
    Discard();
    return true;
}

void TOutputFile::Forget() {
    if (Token >= 0 && Temporaries != nullptr)
        Temporaries->Forget(Token);
    Token = -1;
}

void TOutputFile::Discard() {
    if (Fd >= 0)
        ::close(Fd);
    Fd = -1;
    if (!Temp.empty())
        ::unlink(Temp.c_str());
    Forget();
    Temp.clear();
    Target.clear();
    Pending.clear();
    Direct = false;
    Special = false;
    Failure = 0;
}

std::FILE* OpenLineOutput(const std::string& Path, std::string& Error) {
    Error.clear();
    if (Path.empty()) {
        Error = "no file name";
        return nullptr;
    }
    std::string Target;
    bool Exists = false;
    struct stat Info {};
    if (!ResolveTarget(Path, Target, Exists, Info, Error))
        return nullptr;
    if (::stat(Path.c_str(), &Info) == 0 && (S_ISDIR(Info.st_mode) || S_ISSOCK(Info.st_mode))) {
        Error = S_ISDIR(Info.st_mode) ? "is a folder, not a file name" : "is a socket, not a file";
        return nullptr;
    }
    // Not emptied yet: the program may still fail to start, and the old file must survive that.
    const int Fd =
        ::open(Path.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (Fd < 0) {
        Error = errno == ENXIO ? "is a FIFO that nobody reads" : Describe(errno);
        return nullptr;
    }
    if (::fcntl(Fd, F_SETFL, ::fcntl(Fd, F_GETFL) & ~O_NONBLOCK) != 0 ||
        (::fstat(Fd, &Info) == 0 && !S_ISREG(Info.st_mode) && ::write(Fd, "", 0) < 0)) {
        Error = std::string("cannot be written: ") + std::strerror(errno);
        ::close(Fd);
        return nullptr;
    }
    std::FILE* Stream = ::fdopen(Fd, "w");
    if (Stream == nullptr) {
        Error = std::strerror(errno);
        ::close(Fd);
    }
    return Stream;
}

bool StartLineOutput(std::FILE* Stream, std::string& Error) {
    const int Fd = ::fileno(Stream);
    struct stat Info {};
    if (::fstat(Fd, &Info) != 0) {
        Error = std::strerror(errno);
        return false;
    }
    // A device or FIFO has nothing to empty, and a standard stream's file is the user's log.
    if (!S_ISREG(Info.st_mode) || SameAsStandardStream(Info) >= 0)
        return true;
    if (::ftruncate(Fd, 0) != 0) {
        Error = std::string("cannot be emptied: ") + std::strerror(errno);
        return false;
    }
    return true;
}

bool SameOutputFile(const std::string& A, const std::string& B) {
    namespace fs = std::filesystem;
    // The file each name would end up in: links followed as the writer follows them, so that a
    // link to a file not made yet still names that file.
    const auto Place = [](const std::string& Path, struct stat& Info, bool& Exists) {
        std::string Target, Unused;
        Exists = false;
        if (!ResolveTarget(Path, Target, Exists, Info, Unused))
            Target = Path;
        Exists = ::stat(Path.c_str(), &Info) == 0;
        std::error_code Error;
        const fs::path Whole = fs::weakly_canonical(fs::absolute(Target, Error), Error);
        return Error ? fs::path(Target) : Whole;
    };
    struct stat InfoA {
    }, InfoB{};
    bool ExistsA = false, ExistsB = false;
    const fs::path PlaceA = Place(A, InfoA, ExistsA), PlaceB = Place(B, InfoB, ExistsB);
    if (ExistsA && ExistsB && InfoA.st_dev == InfoB.st_dev && InfoA.st_ino == InfoB.st_ino)
        return !S_ISCHR(InfoA.st_mode); // a device such as /dev/null takes any number of writers
    return A == B || PlaceA == PlaceB;
}

bool WriteFileAtomically(const std::string& Path, std::string_view Text, std::string& Error,
                         ITemporaryFiles* Temporaries) {
    TOutputFile File;
    if (!File.Open(Path, Error, Temporaries))
        return false;
    File.Write(Text);
    return File.Commit(Error);
}

} // namespace Quenlor
