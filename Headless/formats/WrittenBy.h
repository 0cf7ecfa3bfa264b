#pragma once

#include "json/JsonWriter.h"

#include <Quenlor/Version.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Which build wrote a file: the first line or object of every trace, checkpoint and session
// names it after its format and version. Readers never compare it, so that a file verifies and
// resumes whichever build wrote it.
namespace Headless::Formats {

inline constexpr std::string_view WrittenByMember = "quenlor";

// Opens a file's first object with its stamps, {"format":Format,"version":Version, then
// "quenlor":WrittenBy (this build's unless another is given; none in formats older than the
// stamp), and gives the writer of the members that follow.
Json::TJsonMembers OpenFileHeader(std::string& Out, std::string_view Format, std::int64_t Version,
                                  std::optional<std::string_view> WrittenBy = Quenlor::Version);

} // namespace Headless::Formats
