// What a path is, looked at before reading it: never a hang, never a read of a huge file.
#include "files/InputFile.h"
#include "ProgramRunner.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace Headless::Files;

// Runs the whole program on each path under each option, 3 x 5 = 15 runs, so the refusal is
// checked as a user would see it.
TEST(InputFile, PathsThatAreNoRegularFileOrTooLargeAreRefusedBeforeReading) {
    const std::string Dir = TestFolder();
    const std::string Fifo = Dir + "/fifo";
    ::unlink(Fifo.c_str());
    // mkfifo fails on a name that exists, so a FIFO left by an earlier run has to be unlinked
    // first.
    ASSERT_EQ(::mkfifo(Fifo.c_str(), 0600), 0);
    // Sparse: 300 MB that take no room.
    const std::string Huge = Dir + "/huge.json";
    WriteAll(Huge, "{");
    // 300,000,000 bytes is well over 64 MiB (67,108,864). The added bytes read as zeros with no
    // newline, so to a line reader the file is one enormous first line.
    ASSERT_EQ(::truncate(Huge.c_str(), 300'000'000), 0);

    struct TCase {
        std::string Path;
        std::string Said;
    };
    const std::vector<TCase> Paths = {
        {Dir, "is a folder"},
        {Fifo, "is a FIFO"},
        {"/dev/null", "is a device"},
        {Huge, "more than the 64 MiB"},
        {Dir + "/missing.json", "No such file"},
    };
    for (const char* Option : {"--resume", "--replay", "--verify"})
        for (const TCase& C : Paths) {
            // A trace has no size limit: the huge one fails on its first line instead.
            const bool HugeTrace = C.Path == Huge && std::string(Option) == "--verify";
            const auto Start = std::chrono::steady_clock::now();
            const TOutcome O = RunProgram({Option, C.Path});
            const auto Took = std::chrono::steady_clock::now() - Start;
            EXPECT_EQ(O.Status, 2) << Option << " " << C.Path << ": " << O.Out << O.Err;
            EXPECT_TRUE(O.Out.empty()) << Option << " " << C.Path;
            EXPECT_EQ(Lines(O.Err).size(), 1u) << O.Err;
            EXPECT_NE(O.Err.find(C.Path + ": "), std::string::npos) << O.Err;
            EXPECT_NE(O.Err.find(HugeTrace ? "too long" : C.Said), std::string::npos)
                << Option << ": " << O.Err;
            EXPECT_LT(Took, std::chrono::seconds(20)) << Option << " " << C.Path;
        }
}

TEST(InputFile, ReadsTheSizeFromTheFileItself) {
    const std::string Path = TestFolder() + "/small.json";
    WriteAll(Path, "12345");
    std::string Error;
    // The limit is inclusive: 5 bytes pass a limit of 5 and fail a limit of 4. A descriptor that
    // is not negative is the caller's to close.
    const int Fd = OpenInputFile(Path, 5, Error);
    EXPECT_GE(Fd, 0) << Error;
    if (Fd >= 0)
        ::close(Fd);
    EXPECT_LT(OpenInputFile(Path, 4, Error), 0);
    // With a limit of 4, the 5 can only be the file's real size.
    EXPECT_NE(Error.find("5 bytes"), std::string::npos) << Error;
}
