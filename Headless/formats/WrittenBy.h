#pragma once

#include <Quenlor/Version.h>

#include <string>
#include <string_view>

// Which build wrote a file: the first line or object of every trace, checkpoint and session
// names it after its format and version. Readers never compare it, so that a file verifies and
// resumes whichever build wrote it.
namespace Headless::Formats {

inline constexpr std::string_view WrittenByMember = "quenlor";

// Appends ,"quenlor":"<Version>", this build's unless another is given.
void AppendWrittenBy(std::string& Out, std::string_view Version = Quenlor::Version);

} // namespace Headless::Formats
