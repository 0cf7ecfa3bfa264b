#pragma once

#include <Quenlor/InputFile.h>

// The library's input files (see <Quenlor/InputFile.h> for what they refuse before reading), so
// that the programs read under the same rules and limit as the library's own readers.
namespace Headless::Files {

using Quenlor::OpenInputFile;
using Quenlor::ReadWholeFile;
using Quenlor::TLineReader;

} // namespace Headless::Files
