#include "formats/WrittenBy.h"

#include "json/JsonWriter.h"

namespace MainUnit {

void AppendWrittenBy(std::string& Out, std::string_view Version) {
    Out += ",\"";
    Out += WrittenByMember;
    Out += "\":";
    AppendJsonString(Out, Version);
}

} // namespace MainUnit
