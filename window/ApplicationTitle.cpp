/*
 * Narrows a view of the path to the bare name before copying it: "/opt/QuenTest.x86.bin" gives
 * "Quentest", while "/opt/.tool" gives an empty title, which the loop leaves alone.
 */
#include "window/ApplicationTitle.h"

#include <cctype>

namespace MainUnit {

std::string ApplicationTitle(std::string_view ProgramPath) {
    const std::size_t Slash = ProgramPath.find_last_of('/');
    std::string_view Name =
        Slash == std::string_view::npos ? ProgramPath : ProgramPath.substr(Slash + 1);
    Name = Name.substr(0, Name.find('.'));
    std::string Title(Name);
    for (std::size_t I = 1; I < Title.size(); ++I)
        Title[I] = static_cast<char>(std::tolower(static_cast<unsigned char>(Title[I])));
    return Title;
}

} // namespace MainUnit
