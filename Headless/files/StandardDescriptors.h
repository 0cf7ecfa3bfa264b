#pragma once

// Descriptors 0, 1 and 2 are what every library writes to without asking. When a program is
// started with one of them closed (2>&-), the next file it opens takes that number, and a
// warning meant for standard error lands inside that file.
namespace Headless::Files {

// Opens /dev/null on each of descriptors 0-2 that is closed, so that no file opened later takes
// their place; call it before opening any file. False when /dev/null cannot be opened.
bool OpenStandardDescriptors();

} // namespace Headless::Files
