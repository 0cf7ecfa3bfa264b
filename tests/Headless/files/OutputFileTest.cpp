// Output files: what stands at the path survives, what cannot be written is refused up front,
// and an interrupted write leaves nothing behind.
#include "files/OutputFile.h"
#include "ProgramRunner.h"
#include "files/StandardDescriptors.h"

#include <gtest/gtest.h>

#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace Headless::Files;

namespace {

// A fresh folder of its own inside the test folder.
std::string Fresh(const std::string& Name) {
    const std::string Path = TestFolder() + "/" + Name;
    std::system(("rm -rf '" + Path + "'").c_str());
    ::mkdir(Path.c_str(), 0755);
    return Path;
}

// The names in Folder that start with Prefix.
std::vector<std::string> Names(const std::string& Folder, const std::string& Prefix) {
    std::vector<std::string> Found;
    if (DIR* D = ::opendir(Folder.c_str())) {
        while (const dirent* E = ::readdir(D))
            if (std::string(E->d_name).rfind(Prefix, 0) == 0)
                Found.emplace_back(E->d_name);
        ::closedir(D);
    }
    return Found;
}

struct stat Lstat(const std::string& Path) {
    struct stat Info {};
    ::lstat(Path.c_str(), &Info);
    return Info;
}

// Runs Body in a child process; gives its wait status.
int InChild(const std::function<void()>& Body) {
    const pid_t Child = ::fork();
    if (Child == 0) {
        Body();
        ::_exit(0);
    }
    int Status = 0;
    ::waitpid(Child, &Status, 0);
    return Status;
}

} // namespace

TEST(SafeFile, WritingKeepsTheKindModeAndOwnerOfWhatStandsThere) {
    struct TCase {
        const char* Name;
        std::function<void(const std::string& Dir)> Make; // what stands there before
        std::string Written;                              // the path given to the writer
        std::string Holder;                               // where the text must end up
        mode_t Mode;                                      // the holder's mode afterwards
        bool LinkStays;                                   // Written is still a symbolic link
    };
    const mode_t OldMask = ::umask(027);
    const std::vector<TCase> Cases = {
        {"new file gets 0666 less the umask", [](const std::string&) {}, "out.txt", "out.txt", 0640,
         false},
        {"existing file keeps 0600",
         [](const std::string& Dir) {
             WriteAll(Dir + "/out.txt", "old");
             ::chmod((Dir + "/out.txt").c_str(), 0600);
         },
         "out.txt", "out.txt", 0600, false},
        {"existing file keeps an odd mode",
         [](const std::string& Dir) {
             WriteAll(Dir + "/out.txt", "old");
             ::chmod((Dir + "/out.txt").c_str(), 0751);
         },
         "out.txt", "out.txt", 0751, false},
        {"link is written through",
         [](const std::string& Dir) {
             WriteAll(Dir + "/target.txt", "old");
             ::chmod((Dir + "/target.txt").c_str(), 0604);
             ::symlink("target.txt", (Dir + "/out.txt").c_str());
         },
         "out.txt", "target.txt", 0604, true},
        {"dangling link creates its target",
         [](const std::string& Dir) { ::symlink("made.txt", (Dir + "/out.txt").c_str()); },
         "out.txt", "made.txt", 0640, true},
        {"chain of links across folders",
         [](const std::string& Dir) {
             ::mkdir((Dir + "/a").c_str(), 0755);
             ::mkdir((Dir + "/b").c_str(), 0755);
             WriteAll(Dir + "/b/real.txt", "old");
             ::symlink("../b/real.txt", (Dir + "/a/middle").c_str());
             ::symlink((Dir + "/a/middle").c_str(), (Dir + "/out.txt").c_str());
         },
         "out.txt", "b/real.txt", 0640, true},
    };
    for (const TCase& Case : Cases) {
        const std::string Dir = Fresh("kinds");
        Case.Make(Dir);
        std::string Error;
        ASSERT_TRUE(WriteFileAtomically(Dir + "/" + Case.Written, "new text\n", Error))
            << Case.Name << ": " << Error;
        EXPECT_EQ(ReadAll(Dir + "/" + Case.Holder), "new text\n") << Case.Name;
        EXPECT_EQ(Lstat(Dir + "/" + Case.Holder).st_mode & 07777, Case.Mode) << Case.Name;
        EXPECT_EQ(S_ISLNK(Lstat(Dir + "/" + Case.Written).st_mode), Case.LinkStays) << Case.Name;
        for (const std::string& Folder : {Dir, Dir + "/a", Dir + "/b"})
            EXPECT_TRUE(Names(Folder, ".quenlor-").empty()) << Case.Name << " in " << Folder;
    }
    ::umask(OldMask);

    if (::geteuid() == 0) {
        // Root can give the file back to its owner; anyone else makes it their own.
        const std::string Dir = Fresh("owner");
        WriteAll(Dir + "/out.txt", "old");
        ASSERT_EQ(::chown((Dir + "/out.txt").c_str(), 4321, 4322), 0);
        std::string Error;
        ASSERT_TRUE(WriteFileAtomically(Dir + "/out.txt", "new", Error)) << Error;
        EXPECT_EQ(Lstat(Dir + "/out.txt").st_uid, 4321u);
        EXPECT_EQ(Lstat(Dir + "/out.txt").st_gid, 4322u);
    }
}

TEST(SafeFile, DevicesAndFifosAreWrittenIntoNotReplaced) {
    std::string Error;
    ASSERT_TRUE(WriteFileAtomically("/dev/null", "nothing\n", Error)) << Error;
    EXPECT_TRUE(S_ISCHR(Lstat("/dev/null").st_mode));
    EXPECT_TRUE(Names("/dev", ".quenlor-").empty());

    const std::string Dir = Fresh("fifo");
    const std::string Fifo = Dir + "/pipe";
    ASSERT_EQ(::mkfifo(Fifo.c_str(), 0600), 0);
    // Asking must not open it: a reader would take that for the end of the data.
    EXPECT_TRUE(CheckOutputPath(Fifo, Error)) << Error;
    // Nobody reads yet: refused at once instead of waited on.
    EXPECT_FALSE(WriteFileAtomically(Fifo, "lost", Error));
    EXPECT_EQ(Error, "is a FIFO that nobody reads");

    std::string Received;
    std::thread Reader([&] {
        const int Fd = ::open(Fifo.c_str(), O_RDONLY);
        char Buffer[256];
        for (ssize_t N; (N = ::read(Fd, Buffer, sizeof Buffer)) > 0;)
            Received.append(Buffer, static_cast<std::size_t>(N));
        ::close(Fd);
    });
    bool Written = false;
    for (int Try = 0; Try < 500 && !Written; ++Try) {
        Written = WriteFileAtomically(Fifo, "through the pipe\n", Error);
        if (!Written)
            std::this_thread::sleep_for(std::chrono::milliseconds(10)); // until the reader opens
    }
    Reader.join();
    EXPECT_TRUE(Written) << Error;
    EXPECT_EQ(Received, "through the pipe\n");
    EXPECT_TRUE(S_ISFIFO(Lstat(Fifo).st_mode));
    EXPECT_TRUE(Names(Dir, ".quenlor-").empty());
}

TEST(SafeFile, WhatCannotBeWrittenIsRefusedUpFront) {
    const std::string Dir = Fresh("refused");
    WriteAll(Dir + "/plain", "a file, not a folder");
    ::symlink("loop-b", (Dir + "/loop-a").c_str());
    ::symlink("loop-a", (Dir + "/loop-b").c_str());
    const std::string Socket = Dir + "/socket";
    const int Listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un Address{};
    Address.sun_family = AF_UNIX;
    Socket.copy(Address.sun_path, sizeof Address.sun_path - 1);
    ASSERT_EQ(::bind(Listener, reinterpret_cast<sockaddr*>(&Address), sizeof Address), 0);
    const struct {
        std::string Path;
        std::string Says;
    } Cases[] = {
        {Dir, "is a folder"},
        {Dir + "/", "is a folder"},
        {"", "no file name"},
        {Dir + "/" + std::string(300, 'n') + ".csv", "longer than the file system allows"},
        {Dir + "/plain/out.csv", "Not a directory"},
        {Dir + "/missing/out.csv", "No such file or directory"},
        {Dir + "/loop-a", "Too many levels of symbolic links"},
        {"/dev/full", "No space left on device"},
        {Socket, "is a socket"},
    };
    for (const auto& Case : Cases) {
        std::string Error;
        EXPECT_FALSE(CheckOutputPath(Case.Path, Error)) << Case.Path;
        EXPECT_NE(Error.find(Case.Says), std::string::npos) << Case.Path << ": " << Error;
        TOutputFile File;
        EXPECT_FALSE(File.Open(Case.Path, Error)) << Case.Path;
        EXPECT_NE(Error.find(Case.Says), std::string::npos) << Case.Path << ": " << Error;
    }
    ::close(Listener);
    EXPECT_TRUE(Names(Dir, ".quenlor-").empty());
    EXPECT_EQ(ReadAll(Dir + "/plain"), "a file, not a folder");
}

TEST(SafeFile, AFailedWriteLeavesTheOldFile) {
    const std::string Dir = Fresh("failed");
    const std::string Path = Dir + "/out.txt";
    WriteAll(Path, "old");
    // A file size limit stands in for a full disk: the check passes, the writing fails.
    const int Status = InChild([&] {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit Limit{10, 10};
        ::setrlimit(RLIMIT_FSIZE, &Limit);
        std::string Error;
        const bool Checked = CheckOutputPath(Path, Error);
        const bool Written = WriteFileAtomically(Path, std::string(100, 'x'), Error);
        ::_exit(Checked && !Written && Error == "write failed: File too large" ? 0 : 1);
    });
    EXPECT_TRUE(WIFEXITED(Status) && WEXITSTATUS(Status) == 0) << Status;
    EXPECT_EQ(ReadAll(Path), "old");
    EXPECT_TRUE(Names(Dir, ".quenlor-").empty());

    // Dropped on purpose, or by going out of scope: the same.
    TOutputFile File;
    std::string Error;
    ASSERT_TRUE(File.Open(Path, Error)) << Error;
    File.Write("never seen");
    EXPECT_EQ(Names(Dir, ".quenlor-").size(), 1u);
    File.Discard();
    EXPECT_EQ(ReadAll(Path), "old");
    EXPECT_TRUE(Names(Dir, ".quenlor-").empty());
}

TEST(SafeFile, ASignalRemovesThePendingTemporaryFile) {
    // SIGKILL cannot be caught: what it leaves carries the process id, to be found and removed.
    const struct {
        int Signal;
        bool Removed;
    } Cases[] = {{SIGINT, true},  {SIGTERM, true}, {SIGHUP, true},  {SIGALRM, true},
                 {SIGUSR1, true}, {SIGUSR2, true}, {SIGKILL, false}};
    for (const auto& Case : Cases) {
        const std::string Dir = Fresh("signal");
        WriteAll(Dir + "/out.csv", "old");
        int Ready[2];
        ASSERT_EQ(::pipe(Ready), 0);
        const pid_t Child = ::fork();
        if (Child == 0) {
            TOutputFile File;
            std::string Error;
            if (!File.Open(Dir + "/out.csv", Error))
                ::_exit(3);
            File.Write("half of it");
            (void)::write(Ready[1], "!", 1);
            for (;;)
                ::pause();
        }
        ::close(Ready[1]);
        char Byte = 0;
        ASSERT_EQ(::read(Ready[0], &Byte, 1), 1);
        ::close(Ready[0]);
        const std::string Mark = ".quenlor-" + std::to_string(Child) + "-";
        EXPECT_EQ(Names(Dir, Mark).size(), 1u) << Case.Signal;
        ::kill(Child, Case.Signal);
        int Status = 0;
        ::waitpid(Child, &Status, 0);
        EXPECT_TRUE(WIFSIGNALED(Status) && WTERMSIG(Status) == Case.Signal) << Status;
        EXPECT_EQ(Names(Dir, ".quenlor-").empty(), Case.Removed) << Case.Signal;
        EXPECT_EQ(Names(Dir, Mark).size(), Case.Removed ? 0u : 1u) << Case.Signal;
        EXPECT_EQ(ReadAll(Dir + "/out.csv"), "old");
    }
}

TEST(SafeFile, LineOutputRefusesAtOnceWhatCannotBeWritten) {
    const std::string Dir = Fresh("lines");
    const std::string Fifo = Dir + "/pipe";
    ASSERT_EQ(::mkfifo(Fifo.c_str(), 0600), 0);
    const std::string Socket = Dir + "/socket";
    const int Listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un Address{};
    Address.sun_family = AF_UNIX;
    Socket.copy(Address.sun_path, sizeof Address.sun_path - 1);
    ASSERT_EQ(::bind(Listener, reinterpret_cast<sockaddr*>(&Address), sizeof Address), 0);
    const struct {
        std::string Path;
        std::string Says; // empty: opened
    } Cases[] = {
        {"/dev/full", "No space left on device"},
        {Fifo, "is a FIFO that nobody reads"},
        {Socket, "is a socket, not a file"},
        {Dir, "is a folder"},
        {"", "no file name"},
        {Dir + "/" + std::string(300, 'n'), "longer than the file system allows"},
        {"/dev/null", ""},
        {Dir + "/session.jsonl", ""},
    };
    for (const auto& Case : Cases) {
        std::string Error;
        std::FILE* Stream = OpenLineOutput(Case.Path, Error);
        EXPECT_EQ(Stream != nullptr, Case.Says.empty()) << Case.Path;
        EXPECT_NE(Error.find(Case.Says), std::string::npos) << Case.Path << ": " << Error;
        if (Stream != nullptr) {
            EXPECT_TRUE(StartLineOutput(Stream, Error)) << Error;
            EXPECT_GE(std::fputs("{}\n", Stream), 0);
            EXPECT_EQ(std::fclose(Stream), 0);
        }
    }
    ::close(Listener);
    EXPECT_EQ(ReadAll(Dir + "/session.jsonl"), "{}\n");
}

// A recording may still fail to start after its file is opened (no window): the old file is
// emptied only when the writing begins.
TEST(SafeFile, LineOutputKeepsTheOldFileUntilItStarts) {
    const std::string Dir = Fresh("line-start");
    const std::string Path = Dir + "/session.jsonl";
    WriteAll(Path, "an older session that is longer than the new one\n");
    std::string Error;
    std::FILE* Stream = OpenLineOutput(Path, Error);
    ASSERT_NE(Stream, nullptr) << Error;
    EXPECT_EQ(ReadAll(Path), "an older session that is longer than the new one\n");
    ASSERT_TRUE(StartLineOutput(Stream, Error)) << Error;
    EXPECT_EQ(ReadAll(Path), "");
    std::fputs("new\n", Stream);
    std::fflush(Stream);
    EXPECT_EQ(ReadAll(Path), "new\n"); // line by line: there before the file is closed
    std::fclose(Stream);
}

// Two output names that end up in one file are one file, also through a link to a file that
// does not exist yet; a device takes any number of writers.
TEST(SafeFile, SameOutputFileFollowsLinksAsTheWriterDoes) {
    const std::string Dir = Fresh("same");
    ::symlink("picture.svg", (Dir + "/rows.csv").c_str()); // dangling: picture.svg is not made yet
    WriteAll(Dir + "/real.csv", "x");
    ::link((Dir + "/real.csv").c_str(), (Dir + "/hard.csv").c_str());
    ::mkdir((Dir + "/sub").c_str(), 0755);
    const struct {
        std::string A, B;
        bool Same;
    } Cases[] = {
        {Dir + "/rows.csv", Dir + "/picture.svg", true},
        {Dir + "/rows.csv", Dir + "/sub/../picture.svg", true},
        {Dir + "/real.csv", Dir + "/hard.csv", true},
        {Dir + "/new.csv", Dir + "/./new.csv", true},
        {Dir + "/new.csv", Dir + "/new.svg", false},
        {Dir + "/rows.csv", Dir + "/real.csv", false},
        {"/dev/null", "/dev/null", false},
    };
    for (const auto& Case : Cases) {
        EXPECT_EQ(SameOutputFile(Case.A, Case.B), Case.Same) << Case.A << " " << Case.B;
        EXPECT_EQ(SameOutputFile(Case.B, Case.A), Case.Same) << Case.B << " " << Case.A;
    }
}

// Descriptors 0-2 closed at the start must not be taken by the files opened later.
TEST(SafeFile, ClosedStandardDescriptorsAreFilledBeforeAFileOpens) {
    const std::string Dir = Fresh("descriptors");
    const int Status = InChild([&] {
        ::close(STDIN_FILENO);
        ::close(STDERR_FILENO);
        if (!OpenStandardDescriptors())
            ::_exit(3);
        std::string Error;
        std::FILE* Stream = OpenLineOutput(Dir + "/session.jsonl", Error);
        const bool Apart = Stream != nullptr && ::fileno(Stream) > STDERR_FILENO;
        struct stat Null {
        }, Err{};
        ::stat("/dev/null", &Null);
        ::fstat(STDERR_FILENO, &Err);
        ::_exit(Apart && Err.st_rdev == Null.st_rdev && ::fcntl(STDIN_FILENO, F_GETFD) >= 0 ? 0
                                                                                            : 1);
    });
    EXPECT_TRUE(WIFEXITED(Status) && WEXITSTATUS(Status) == 0) << Status;
}

// What a sticky folder that everyone may write into (like /tmp) does not allow is refused
// before anything is written: following another user's link there, and, for anyone but root,
// replacing another user's file.
TEST(SafeFile, StickyFoldersRulesAreKeptUpFront) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root, to make files of other users";
    const std::string Dir = "/tmp/quenlor-sticky-" + std::to_string(::getpid());
    std::system(("rm -rf '" + Dir + "'").c_str());
    ASSERT_EQ(::mkdir(Dir.c_str(), 0755), 0);
    ASSERT_EQ(::chmod(Dir.c_str(), 01777), 0);
    constexpr uid_t Other = 4321, Nobody = 65534;
    // What the other user can reach and wants root to overwrite.
    WriteAll(Dir + "/precious", "root's own");
    ::chmod((Dir + "/precious").c_str(), 0600);
    const auto Link = [&](const std::string& Name, uid_t Owner) {
        ::symlink("precious", (Dir + "/" + Name).c_str());
        ::lchown((Dir + "/" + Name).c_str(), Owner, Owner);
    };
    Link("planted", Other);
    Link("mine", 0);
    std::string Error;
    EXPECT_FALSE(CheckOutputPath(Dir + "/planted", Error));
    EXPECT_NE(Error.find("a symbolic link that another user made"), std::string::npos) << Error;
    TOutputFile File;
    EXPECT_FALSE(File.Open(Dir + "/planted", Error));
    EXPECT_EQ(OpenLineOutput(Dir + "/planted", Error), nullptr);
    EXPECT_NE(Error.find("a symbolic link that another user made"), std::string::npos) << Error;
    EXPECT_EQ(ReadAll(Dir + "/precious"), "root's own");
    // Root's own link is followed, and so is the folder owner's.
    EXPECT_TRUE(CheckOutputPath(Dir + "/mine", Error)) << Error;
    ASSERT_EQ(::chown(Dir.c_str(), Other, Other), 0);
    EXPECT_TRUE(CheckOutputPath(Dir + "/planted", Error)) << Error;
    ASSERT_EQ(::chown(Dir.c_str(), 0, 0), 0);

    // Another user's file that everyone may write: writable, but a sticky folder lets only its
    // owner rename over it.
    WriteAll(Dir + "/theirs.csv", "their rows");
    ::chmod((Dir + "/theirs.csv").c_str(), 0666);
    ::chown((Dir + "/theirs.csv").c_str(), Other, Other);
    const int Status = InChild([&] {
        if (::setgid(Nobody) != 0 || ::setuid(Nobody) != 0)
            ::_exit(3);
        std::string Why;
        const bool Refused = !CheckOutputPath(Dir + "/theirs.csv", Why) &&
                             Why.find("belongs to another user") != std::string::npos;
        const bool OwnTaken = CheckOutputPath(Dir + "/own.csv", Why);
        ::_exit(Refused && OwnTaken ? 0 : 1);
    });
    EXPECT_TRUE(WIFEXITED(Status) && WEXITSTATUS(Status) == 0) << Status;
    EXPECT_EQ(ReadAll(Dir + "/theirs.csv"), "their rows");
    std::system(("rm -rf '" + Dir + "'").c_str());
}
