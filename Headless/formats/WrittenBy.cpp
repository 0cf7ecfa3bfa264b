#include "formats/WrittenBy.h"

#include "json/JsonWriter.h"

namespace Headless::Formats {

void AppendWrittenBy(std::string& Out, std::string_view Version) {
    Out += ",\"";
    Out += WrittenByMember;
    Out += "\":";
    Json::AppendJsonString(Out, Version);
}

} // namespace Headless::Formats
