#pragma once

#include <Quenlor/OutputFile.h>

#include <string>
#include <string_view>

// The library's output files (see <Quenlor/OutputFile.h> for what they never destroy), with
// their temporary files removed when a signal ends the program.
namespace Headless::Files {

using Quenlor::OpenLineOutput;
using Quenlor::SameOutputFile;
using Quenlor::StartLineOutput;

// The temporary files that a signal ending the program removes (see PendingTemporaries.h).
Quenlor::ITemporaryFiles& SignalTemporaries();

// Whether a file can be written at Path; false with Error set when not.
inline bool CheckOutputPath(const std::string& Path, std::string& Error) {
    return Quenlor::CheckOutputPath(Path, Error, &SignalTemporaries());
}

// Writes Text to Path through a temporary file renamed into place (a device or FIFO directly).
inline bool WriteFileAtomically(const std::string& Path, std::string_view Text,
                                std::string& Error) {
    return Quenlor::WriteFileAtomically(Path, Text, Error, &SignalTemporaries());
}

// One output file whose temporary file a signal that ends the program removes.
class TOutputFile : public Quenlor::TOutputFile {
  public:
    // Opens Path for writing; false with Error set when it cannot be written.
    bool Open(const std::string& Path, std::string& Error) {
        return Quenlor::TOutputFile::Open(Path, Error, &SignalTemporaries());
    }
};

} // namespace Headless::Files
