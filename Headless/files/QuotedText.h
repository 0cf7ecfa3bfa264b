#pragma once

#include <string>
#include <string_view>

// How text from outside (arguments, lines of files) is shown in a message.
namespace Headless::Files {

// Text in single quotes, with what would not show escaped: control characters as \n, \t, \r or
// \xNN, bytes that are not UTF-8 as \xNN, invisible and direction-changing characters as \u{NNNN}
// and the backslash as \\, so that a message stays one line and shows what was typed or read.
std::string QuotedText(std::string_view Text);

} // namespace Headless::Files
