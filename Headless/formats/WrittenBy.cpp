/*
 * Starts an object that the caller must close: the brace goes out here, and the returned writer
 * keeps appending to Out, with a comma before its next member.
 */
#include "formats/WrittenBy.h"

#include "json/JsonWriter.h"

namespace Headless::Formats {

Json::TJsonMembers OpenFileHeader(std::string& Out, std::string_view Format, std::int64_t Version,
                                  std::optional<std::string_view> WrittenBy) {
    Out += '{';
    Json::TJsonMembers Members(Out);
    Members.String("format", Format).Integer("version", Version);
    if (WrittenBy)
        Members.String(WrittenByMember, *WrittenBy);
    return Members;
}

} // namespace Headless::Formats
