#pragma once

#include <string>
#include <string_view>

// Telling our files apart by their first line, so that a file given to the wrong option is
// named for what it is rather than refused with a parse error.
namespace Headless::Formats {

enum class TFileKind { Unknown, Trace, Checkpoint, Session };

// The kind of file whose first line is FirstLine: its "format" member, or the shape of a trace
// header written before traces carried one.
TFileKind FileKindOf(std::string_view FirstLine);

// "a trace", "a checkpoint", "a session" or "" for Unknown.
std::string_view FileKindName(TFileKind Kind);

// When Found is a known kind other than Wanted: "is a checkpoint, not a trace (give it to
// --resume)"; otherwise "".
std::string WrongKindMessage(TFileKind Found, TFileKind Wanted);

} // namespace Headless::Formats
