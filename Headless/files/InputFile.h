#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Opening a file to read only after looking at what the path is: a folder, a FIFO or a device is
// refused before anything is read from it, so reading never blocks and never runs forever.
namespace Headless::Files {

// The most bytes a checkpoint or a session may have; ours are far smaller.
inline constexpr std::uint64_t MostInputFileBytes = std::uint64_t{64} << 20;

// A descriptor open for reading on the regular file at Path, at most MaxBytes long; -1 with
// Error set (what the path is, or why it cannot be opened) otherwise.
int OpenInputFile(const std::string& Path, std::uint64_t MaxBytes, std::string& Error);

// Reads a whole regular file of at most MostInputFileBytes into Text; false with Error set
// when it cannot be read or is not such a file.
bool ReadWholeFile(const std::string& Path, std::string& Text, std::string& Error);

// Reads a trace line by line with little memory, whatever the file's length.
class TLineReader {
  public:
    // The most bytes of one line unless SetMostLineBytes says otherwise.
    static constexpr std::size_t MostLineBytes = std::size_t{1} << 20;

    // Opens Path as OpenInputFile does, without a size limit; check Open() and Error().
    explicit TLineReader(const std::string& Path);
    TLineReader(const TLineReader&) = delete;
    TLineReader& operator=(const TLineReader&) = delete;
    ~TLineReader();

    // Whether the file could be opened for reading.
    bool Open() const { return Fd >= 0; }
    // Why the file could not be opened or read; empty when nothing went wrong.
    const std::string& Error() const { return Problem; }
    // The next line without its newline; false at the end of the file or on an error (see
    // Error()) or when the line is too long (see TooLong()).
    bool Next(std::string_view& Line);
    // Whether reading stopped at a line longer than the most bytes of a line.
    bool TooLong() const { return LineTooLong; }
    // The most bytes of the lines still to read: a line longer than that is not one that the
    // writer of the file writes.
    void SetMostLineBytes(std::size_t Bytes) { MostBytes = Bytes; }
    std::size_t MostLine() const { return MostBytes; }

  private:
    int Fd = -1;
    std::string Problem;
    bool LineTooLong = false;
    bool AtEnd = false;
    std::size_t MostBytes = MostLineBytes;
    std::string Buffer;
    std::size_t Start = 0; // where the unread part of Buffer begins
    bool Fill();
};

} // namespace Headless::Files
