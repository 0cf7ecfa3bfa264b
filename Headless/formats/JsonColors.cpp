/*
 * Writes colours as caption strings and reads them back, with both directions going through the
 * caption functions of MainUnit. The array reader hands its items to the single-colour reader, and
 * one bad item makes the whole result empty.
 */
#include "formats/JsonColors.h"

#include "json/JsonWriter.h"

namespace Headless::Formats {

void AppendJsonColorNames(std::string& Out, const MainUnit::TColorQuad& Colors) {
    Out += '[';
    for (std::size_t K = 0; K < Colors.size(); ++K) {
        if (K > 0)
            Out += ',';
        Json::AppendJsonString(Out, MainUnit::CaptionOfColor(Colors[K]));
    }
    Out += ']';
}

std::optional<MainUnit::TColor> JsonColorName(const Json::TJsonValue* Value) {
    if (Value == nullptr || Value->Kind != Json::TJsonValue::TKind::String)
        return std::nullopt;
    return MainUnit::ColorOfCaption(Value->Text);
}

std::optional<MainUnit::TColorQuad> JsonColorNames(const Json::TJsonValue* Value) {
    // The size test comes before the loop, which indexes Items without checking; null is accepted
    // and gives nothing.
    if (Value == nullptr || Value->Kind != Json::TJsonValue::TKind::Array ||
        Value->Items.size() != 4)
        return std::nullopt;
    MainUnit::TColorQuad Colors{};
    for (std::size_t K = 0; K < Colors.size(); ++K) {
        const auto Color = JsonColorName(&Value->Items[K]);
        if (!Color)
            return std::nullopt;
        Colors[K] = *Color;
    }
    return Colors;
}

} // namespace Headless::Formats
