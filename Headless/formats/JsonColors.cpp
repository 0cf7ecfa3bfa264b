#include "formats/JsonColors.h"

#include "json/JsonWriter.h"

namespace MainUnit {

void AppendJsonColorNames(std::string& Out, const TColorQuad& Colors) {
    Out += '[';
    for (std::size_t K = 0; K < Colors.size(); ++K) {
        if (K > 0)
            Out += ',';
        AppendJsonString(Out, CaptionOfColor(Colors[K]));
    }
    Out += ']';
}

std::optional<TColor> JsonColorName(const TJsonValue* Value) {
    if (Value == nullptr || Value->Kind != TJsonValue::TKind::String)
        return std::nullopt;
    return ColorOfCaption(Value->Text);
}

std::optional<TColorQuad> JsonColorNames(const TJsonValue* Value) {
    if (Value == nullptr || Value->Kind != TJsonValue::TKind::Array || Value->Items.size() != 4)
        return std::nullopt;
    TColorQuad Colors{};
    for (std::size_t K = 0; K < Colors.size(); ++K) {
        const auto Color = JsonColorName(&Value->Items[K]);
        if (!Color)
            return std::nullopt;
        Colors[K] = *Color;
    }
    return Colors;
}

} // namespace MainUnit
