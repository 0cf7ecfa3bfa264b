#pragma once

#include <string>
#include <vector>

// A program built for another machine runs under this emulator (the command and a space).
#ifndef QUENLOR_RUN_EMULATOR
#define QUENLOR_RUN_EMULATOR ""
#endif

// What a program printed and how it ended.
struct TOutcome {
    int Status = -1;
    std::string Out;
    std::string Err;
};

// A folder of this test process's own, so tests that run side by side never share a file.
std::string TestFolder();

// The path of Name in TestFolder().
std::string Temp(const std::string& Name);

#ifdef QUENLOR_FIXTURES_DIR
// The folder of the recorded files the tests compare against.
inline const std::string Fixtures = QUENLOR_FIXTURES_DIR;
#endif

// How to start a program beyond its arguments.
struct TStartWith {
    std::string Before; // shell commands run first in the same shell (limits, traps)
    std::string Stdout; // where standard output goes instead of being collected
};

// Runs quenlor-run with Args (no standard input) and collects its output. Arguments are
// single-quoted for the shell, so none may hold a single quote.
TOutcome RunProgram(const std::vector<std::string>& Args, const TStartWith& With = {});

// The lines of Text, without their line ends.
std::vector<std::string> Lines(const std::string& Text);

// The contents of a file ("" when it cannot be read).
std::string ReadAll(const std::string& Path);

// Writes Text to a file, replacing it.
void WriteAll(const std::string& Path, const std::string& Text);

// A recorded file's text as this build writes it: the same bytes but for the version that wrote
// it (`"quenlor":"0.2.0"`, say), which every file names and nothing compares.
std::string AsThisBuildWrites(std::string Text);
