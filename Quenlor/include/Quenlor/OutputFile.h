#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

/// @file
/// Output files that never destroy what stands at their path: every file that the library, the
/// Python module and the programs write goes through them. A plain file is written to a
/// temporary file beside it (".quenlor-<pid>-XXXXXX", the writer's process id inside), synced and
/// renamed into place at the end: a new file gets mode 0666 less the umask, an existing one keeps
/// its mode (and, for root, its owner). A symbolic link is written through: its target is
/// replaced and the link stays, unless another user planted it in a folder that everyone may
/// write into (sticky, like /tmp): such a link is refused, never followed. A device, or a FIFO
/// that someone reads, or the program's own standard output or error, is written into as it
/// stands; a FIFO that nobody reads is refused rather than waited for. A folder or a socket is
/// refused, and so is a file that a sticky folder would not let us replace.
///
/// The library installs no signal handlers: a program that wants its temporary files removed
/// when a signal ends it hands in an ITemporaryFiles that does so.

namespace Quenlor {

/// Told of each temporary file while it exists, for a program that removes such files when a
/// signal ends it.
class ITemporaryFiles {
  public:
    /// Path is a temporary file from now on; gives a token for Forget (or -1).
    virtual int Remember(const char* Path) = 0;
    /// The temporary file of Token is in place or gone.
    virtual void Forget(int Token) = 0;

  protected:
    ~ITemporaryFiles() = default;
};

/// Whether a file can be written at Path, found out without writing it: the name's length, what
/// stands there, the folder taking a new file. False with Error set when not.
bool CheckOutputPath(const std::string& Path, std::string& Error,
                     ITemporaryFiles* Temporaries = nullptr);

/// Writes Text to Path as TOutputFile does; false with Error set (the reason included) when it
/// could not, and then what stood at Path is as it was.
bool WriteFileAtomically(const std::string& Path, std::string_view Text, std::string& Error,
                         ITemporaryFiles* Temporaries = nullptr);

/// While it lives, a write of this thread into a device or FIFO waits for room a fifth of a second
/// at a time and asks Interrupted between the waits (and when a signal cut a write short): true
/// gives the write up, and the file then fails as a file that could not be written fails. For a
/// program whose signal handlers only take note of a signal, such as an interpreter's, so that a
/// reader that stops reading cannot keep it from its Ctrl-C. Checks nest; the innermost is asked.
class TWriteInterruptCheck {
  public:
    /// Makes Interrupted this thread's innermost check.
    explicit TWriteInterruptCheck(std::function<bool()> Interrupted);
    /// Gives the check that was innermost before back its place.
    ~TWriteInterruptCheck();
    TWriteInterruptCheck(const TWriteInterruptCheck&) = delete;
    TWriteInterruptCheck& operator=(const TWriteInterruptCheck&) = delete;

    /// Whether the innermost check of this thread says to give up (false without one).
    static bool Asked();
    /// Whether this thread has a check.
    static bool Active();

  private:
    std::function<bool()> Interrupted;
    TWriteInterruptCheck* Outer;
};

/// One output file, written in pieces and put in place by Commit.
class TOutputFile {
  public:
    /// A file not yet open.
    TOutputFile() = default;
    TOutputFile(const TOutputFile&) = delete;
    TOutputFile& operator=(const TOutputFile&) = delete;
    /// Drops a file that was not committed.
    ~TOutputFile();

    /// Opens Path for writing; false with Error set when it cannot be written.
    bool Open(const std::string& Path, std::string& Error, ITemporaryFiles* Temporaries = nullptr);
    /// Adds Text; a failure is kept for Commit to report.
    void Write(std::string_view Text);
    /// Puts the file in place; false with Error set when any of it could not be written, and
    /// then what stood at the path is left as it was.
    bool Commit(std::string& Error);
    /// Removes the temporary file; what stands at the path is left as it was.
    void Discard();

  private:
    int Fd = -1;
    bool Direct = false;  // written into what stands at the path: no temporary file
    bool Special = false; // a device or FIFO, whose writes may wait for a reader
    std::string Target;   // where the temporary file goes, symbolic links followed
    std::string Temp;
    ITemporaryFiles* Temporaries = nullptr;
    int Token = -1; // Temporaries' token of Temp
    std::string Pending;
    int Failure = 0; // errno of the first write that failed
    // What stands at an output's path, once the checks that hold for every output are passed.
    enum class TPlace { Refused, Special, File, Nothing };
    // What the system says stands at a path, kept out of this header.
    struct TInfo;
    // Follows Path's links into Target and finds what stands there (Info); Error when refused.
    TPlace Examine(const std::string& Path, TInfo& Info, std::string& Error);
    // Opens a device or FIFO to be written directly.
    bool OpenSpecial(const std::string& Path, const TInfo& Info, std::string& Error);
    // Opens a temporary file beside Target (or the standard stream that is Target).
    bool OpenFile(bool Exists, const TInfo& Info, std::string& Error);
    // Opens Path for writing.
    bool Prepare(const std::string& Path, std::string& Error);
    // Whether Path could be opened, leaving nothing open; a FIFO is not opened, only asked.
    bool Probe(const std::string& Path, std::string& Error);
    friend bool CheckOutputPath(const std::string& Path, std::string& Error,
                                ITemporaryFiles* Temporaries);
    void Drain();
    void Forget();
};

/// Opens Path to be written line by line while the program runs (a recording): a plain file is
/// created but not yet emptied (see StartLineOutput), a device or FIFO is written into. What
/// cannot take a write is refused at once, without waiting; nullptr with Error set then.
std::FILE* OpenLineOutput(const std::string& Path, std::string& Error);

/// Empties the plain file of a stream from OpenLineOutput, once its writing really begins (a
/// device, a FIFO or the file of standard output or error is left as it is); false with Error
/// set when it cannot be emptied.
bool StartLineOutput(std::FILE* Stream, std::string& Error);

/// Whether writing to A and to B would write one file: the same name, or the same place once
/// symbolic links are followed (also to a file that does not exist yet), or the same file. A
/// character device such as /dev/null is never one file: it takes any number of writers.
bool SameOutputFile(const std::string& A, const std::string& B);

} // namespace Quenlor
