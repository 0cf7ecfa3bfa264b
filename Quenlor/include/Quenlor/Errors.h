#pragma once

#include <stdexcept>
#include <string>

namespace Quenlor {

/// A fatal mismatch of two sizes that must agree. The program shows the text and ends.
class ESizeMismatch : public std::runtime_error {
  public:
    /// An error with the whole text of its message.
    explicit ESizeMismatch(const std::string& Message) : std::runtime_error(Message) {}
};

/// A call the library refuses because an argument is outside what it can work with
/// (a negative count, an array too short for the counts it must be read or written by).
class EInvalidArgument : public std::invalid_argument {
  public:
    /// An error with the whole text of its message.
    explicit EInvalidArgument(const std::string& Message) : std::invalid_argument(Message) {}
};

} // namespace Quenlor
