#pragma once

#include <string>
#include <string_view>

// Reading whole files and writing files so that a good file is never replaced by a half-written
// one.
namespace MainUnit {

// Reads a whole regular file of at most MostInputFileBytes into Text; false with Error set
// when it cannot be read or is not such a file.
bool ReadWholeFile(const std::string& Path, std::string& Text, std::string& Error);

// Whether WriteFileAtomically can put a file at Path (see CheckOutputPath). False with Error
// set when not.
bool CanWriteFileAtomically(const std::string& Path, std::string& Error);

// Writes Text to Path as TOutputFile does: a plain file through a temporary file renamed into
// place, a device or FIFO directly.
bool WriteFileAtomically(const std::string& Path, std::string_view Text, std::string& Error);

} // namespace MainUnit
