#include "ProgramRunner.h"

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

TOutcome RunProgram(const std::vector<std::string>& Args) {
    const std::string Dir = TestFolder();
    const std::string OutPath = Dir + "/runner-out.txt";
    const std::string ErrPath = Dir + "/runner-err.txt";
    std::string Command = "'" QUENLOR_RUN_PATH "'";
    for (const std::string& A : Args)
        Command += " '" + A + "'";
    Command += " </dev/null >'" + OutPath + "' 2>'" + ErrPath + "'";
    const int Raw = std::system(Command.c_str());
    TOutcome O;
    O.Status = WIFEXITED(Raw) ? WEXITSTATUS(Raw) : 128 + WTERMSIG(Raw);
    O.Out = ReadAll(OutPath);
    O.Err = ReadAll(ErrPath);
    return O;
}

std::vector<std::string> Lines(const std::string& Text) {
    std::vector<std::string> L;
    std::istringstream In(Text);
    for (std::string Line; std::getline(In, Line);)
        L.push_back(Line);
    return L;
}
