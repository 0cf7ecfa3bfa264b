#include "formats/FileKind.h"

#include "formats/Checkpoint.h"
#include "formats/Session.h"
#include "formats/Trace.h"
#include "json/JsonReader.h"

namespace Headless::Formats {

namespace {

std::string_view SkipSpace(std::string_view S) {
    while (!S.empty() && (S.front() == ' ' || S.front() == '\t' || S.front() == '\r'))
        S.remove_prefix(1);
    return S;
}

bool Take(std::string_view& S, std::string_view Token) {
    S = SkipSpace(S);
    if (!S.starts_with(Token))
        return false;
    S.remove_prefix(Token.size());
    return true;
}

// A checkpoint's first line is not a whole JSON value (its networks follow on later lines), so
// its leading "format" member is read by hand.
std::string_view LeadingFormat(std::string_view Line) {
    if (!Take(Line, "{") || !Take(Line, "\"format\"") || !Take(Line, ":") || !Take(Line, "\""))
        return {};
    const auto End = Line.find('"');
    return End == std::string_view::npos ? std::string_view() : Line.substr(0, End);
}

TFileKind KindOfFormat(std::string_view Format) {
    if (Format == TraceFormat)
        return TFileKind::Trace;
    if (Format == CheckpointFormat)
        return TFileKind::Checkpoint;
    if (Format == SessionFormat)
        return TFileKind::Session;
    return TFileKind::Unknown;
}

} // namespace

TFileKind FileKindOf(std::string_view FirstLine) {
    // Only the root's members are looked at, so a first line of any length costs no memory.
    std::string Error;
    const auto V = Json::ParseJson(FirstLine, Error, Json::TJsonLimits{SIZE_MAX, true, 256});
    if (!V)
        return KindOfFormat(LeadingFormat(FirstLine));
    if (V->Kind != Json::TJsonValue::TKind::Object)
        return TFileKind::Unknown;
    if (const Json::TJsonValue* Format = V->Find("format"))
        return Format->Kind == Json::TJsonValue::TKind::String ? KindOfFormat(Format->Text)
                                                               : TFileKind::Unknown;
    // Traces written before the "format" member began with the seed and the colours.
    if (V->Find("seed") != nullptr && V->Find("colors") != nullptr)
        return TFileKind::Trace;
    return TFileKind::Unknown;
}

std::string_view FileKindName(TFileKind Kind) {
    switch (Kind) {
    case TFileKind::Trace:
        return "a trace";
    case TFileKind::Checkpoint:
        return "a checkpoint";
    case TFileKind::Session:
        return "a session";
    default:
        return "";
    }
}

std::string WrongKindMessage(TFileKind Found, TFileKind Wanted) {
    if (Found == TFileKind::Unknown || Found == Wanted)
        return {};
    std::string Message = "is ";
    Message += FileKindName(Found);
    Message += ", not ";
    Message += FileKindName(Wanted);
    switch (Found) {
    case TFileKind::Trace:
        Message += " (give it to --verify)";
        break;
    case TFileKind::Checkpoint:
        Message += " (give it to --resume)";
        break;
    case TFileKind::Session:
        Message += " (give it to --replay)";
        break;
    default:
        break;
    }
    return Message;
}

} // namespace Headless::Formats
