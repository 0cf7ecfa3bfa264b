#pragma once

#include "files/QuotedText.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// What both programs read from their command lines the same way: whole numbers in plain
// decimal, and the user's text quoted in a message.
namespace App {

// Text as a whole number from Min to Max, written in plain decimal digits only: no sign, no
// space, no 0x (hexadecimal) or leading-zero (octal) meaning ("010" is ten). Nothing otherwise.
std::optional<std::uint64_t> ParseWholeNumber(std::string_view Text, std::uint64_t Min,
                                              std::uint64_t Max);

// "Name: 'Text' is not a whole number from Min to Max": the refusal of ParseWholeNumber.
std::string WholeNumberRefusal(std::string_view Name, std::string_view Text, std::uint64_t Min,
                               std::uint64_t Max);

// The refusal of a file name that looks like an option ("--save --trace" would otherwise write
// a file called --trace and drop the option); empty for any other name. "-" alone is a name.
std::string OptionLikeFileName(std::string_view Option, std::string_view Text);

// One option of a usage text: "  Left", padded to Column (or on a line of its own when longer),
// then Text wrapped into lines of at most 79 columns that start at Column.
std::string UsageEntry(std::string_view Left, std::string_view Text, std::size_t Column);

} // namespace App
