#pragma once

#include <string>
#include <string_view>

namespace MainUnit {

// The application title for a program file: the name without folder and without everything
// from its first '.' on, the first character unchanged and the rest in lower case. It captions
// every message box.
std::string ApplicationTitle(std::string_view ProgramPath);

} // namespace MainUnit
