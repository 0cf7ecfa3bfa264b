/*
 * Starts the command-line program under test through the shell and returns its exit status and
 * printed text, with the small file and text helpers the tests need around that. RunProgram sends
 * the program's output to files in the process's own TestFolder and reads them back with ReadAll
 * once the shell has ended. The file names are fixed, so a later call overwrites what an earlier
 * one captured, and two calls must not overlap in one process.
 */
#include "ProgramRunner.h"

#include <Quenlor/Version.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

std::string ReadAll(const std::string& Path) {
    std::ifstream In(Path, std::ios::binary);
    std::stringstream S;
    S << In.rdbuf();
    return S.str();
}

void WriteAll(const std::string& Path, const std::string& Text) {
    std::ofstream Out(Path, std::ios::binary | std::ios::trunc);
    Out << Text;
}

std::string TestFolder() {
    static const std::string Folder = [] {
        const std::string Path =
            ::testing::TempDir() + "/quenlor-test-" + std::to_string(::getpid());
        ::mkdir(Path.c_str(), 0700);
        return Path;
    }();
    return Folder;
}

TOutcome RunProgram(const std::vector<std::string>& Args, const TStartWith& With) {
    const std::string Dir = TestFolder();
    const std::string OutPath = With.Stdout.empty() ? Dir + "/runner-out.txt" : With.Stdout;
    const std::string ErrPath = Dir + "/runner-err.txt";
    std::string Command = With.Before + (With.Before.empty() ? "" : "; ") +
                          QUENLOR_RUN_EMULATOR "'" QUENLOR_RUN_PATH "'";
    for (const std::string& A : Args)
        Command += " '" + A + "'";
    Command += " </dev/null >'" + OutPath + "' 2>'" + ErrPath + "'";
    const int Raw = std::system(Command.c_str());
    TOutcome O;
    // A normal end gives the exit code itself; an end by signal N gives 128 + N, so signal 9 reads
    // as 137.
    O.Status = WIFEXITED(Raw) ? WEXITSTATUS(Raw) : 128 + WTERMSIG(Raw);
    if (With.Stdout.empty())
        O.Out = ReadAll(OutPath);
    O.Err = ReadAll(ErrPath);
    return O;
}

std::string Temp(const std::string& Name) {
    return TestFolder() + "/" + Name;
}

std::vector<std::string> Lines(const std::string& Text) {
    std::vector<std::string> L;
    std::istringstream In(Text);
    for (std::string Line; std::getline(In, Line);)
        L.push_back(Line);
    return L;
}

std::string AsThisBuildWrites(std::string Text) {
    const std::string Member = "\"quenlor\":\"";
    const std::string Ours = std::string(Quenlor::Version);
    // The search resumes after the text just put in, so a version is replaced once, whatever its
    // length.
    for (auto At = Text.find(Member); At != std::string::npos; At = Text.find(Member, At)) {
        At += Member.size();
        const auto End = Text.find('"', At);
        if (End == std::string::npos)
            break;
        Text.replace(At, End - At, Ours);
        At += Ours.size();
    }
    return Text;
}
