#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

/// @file
/// Input files opened only after looking at what the path is: a folder, a FIFO or a device is
/// refused before anything is read from it, so reading never blocks and never runs forever. The
/// library reads its network and population files through them, and so do the programs built on
/// it: one rule and one limit for every file read (and OutputFile.h for every file written).

namespace Quenlor {

/// The most bytes of a file read whole: a network, a population, a checkpoint, a session.
inline constexpr std::uint64_t MaxInputFileBytes = std::uint64_t{64} << 20;

/// Why a file could not be read, for a caller that words the refusal itself.
struct TInputProblem {
    /// What went wrong.
    enum class TKind {
        None,       ///< Nothing.
        CannotOpen, ///< The system refused to look at the file or open it (see Errno).
        NotAFile,   ///< A folder, FIFO, device or socket stands at the path.
        TooLarge,   ///< The file has more bytes than the limit it was opened with.
        CannotRead  ///< Reading failed part of the way (see Errno).
    };
    /// What went wrong.
    TKind Kind = TKind::None;
    /// The system's error number of CannotOpen and CannotRead.
    int Errno = 0;
};

/// A descriptor open for reading on the regular file at Path, at most MaxBytes long; -1 with
/// Error set (what the path is, or why it cannot be opened) otherwise, and Problem too if given.
int OpenInputFile(const std::string& Path, std::uint64_t MaxBytes, std::string& Error,
                  TInputProblem* Problem = nullptr);

/// Reads a whole regular file of at most MaxInputFileBytes into Text; false with Error set (and
/// Problem, if given) when it cannot be read or is not such a file.
bool ReadWholeFile(const std::string& Path, std::string& Text, std::string& Error,
                   TInputProblem* Problem = nullptr);

/// Reads a file line by line with little memory, whatever its length.
class TLineReader {
  public:
    /// The most bytes of one line unless SetMostLineBytes says otherwise.
    static constexpr std::size_t MostLineBytes = std::size_t{1} << 20;

    /// Opens Path as OpenInputFile does, without a size limit; check Open() and Error().
    explicit TLineReader(const std::string& Path);
    TLineReader(const TLineReader&) = delete;
    TLineReader& operator=(const TLineReader&) = delete;
    /// Closes the file.
    ~TLineReader();

    /// Whether the file could be opened for reading.
    bool Open() const { return Fd >= 0; }
    /// Why the file could not be opened or read; empty when nothing went wrong.
    const std::string& Error() const { return Problem; }
    /// The next line without its newline; false at the end of the file or on an error (see
    /// Error()) or when the line is too long (see TooLong()).
    bool Next(std::string_view& Line);
    /// Whether reading stopped at a line longer than the most bytes of a line.
    bool TooLong() const { return LineTooLong; }
    /// The most bytes of the lines still to read: a line longer than that is not one that the
    /// writer of the file writes.
    void SetMostLineBytes(std::size_t Bytes) { MostBytes = Bytes; }
    /// The most bytes of a line now.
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

} // namespace Quenlor
