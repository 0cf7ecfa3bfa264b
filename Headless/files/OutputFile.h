#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <sys/types.h>

// Output files that never destroy what stands at their path. A plain file is written to a
// temporary file beside it (".quenlor-<pid>-XXXXXX", the writer's process id inside) and
// renamed into place at the end: a new file gets mode 0666 less the umask, an existing one keeps
// its mode (and, for root, its owner). A symbolic link is written through: its target is
// replaced and the link stays, unless another user planted it in a folder that everyone may
// write into (sticky, like /tmp): such a link is refused, never followed. A device or FIFO, or
// the program's own standard output or error, is written into as it stands. A folder or a
// socket is refused, and so is a file that a sticky folder would not let us replace.
namespace MainUnit {

// Whether a file can be written at Path, found out without writing it: the name's length, what
// stands there, the folder taking a new file. False with Error set when not.
bool CheckOutputPath(const std::string& Path, std::string& Error);

// Writes Text to Path as TOutputFile does: a plain file through a temporary file renamed into
// place, a device or FIFO directly.
bool WriteFileAtomically(const std::string& Path, std::string_view Text, std::string& Error);

// One output file, written in pieces and put in place by Commit.
class TOutputFile {
  public:
    TOutputFile() = default;
    TOutputFile(const TOutputFile&) = delete;
    TOutputFile& operator=(const TOutputFile&) = delete;
    // Drops a file that was not committed.
    ~TOutputFile();

    // Opens Path for writing; false with Error set when it cannot be written. A FIFO that
    // nobody reads is refused rather than waited for.
    bool Open(const std::string& Path, std::string& Error);
    // Adds Text; a failure is kept for Commit to report.
    void Write(std::string_view Text);
    // Puts the file in place; false with Error set when any of it could not be written, and
    // then what stood at the path is left as it was.
    bool Commit(std::string& Error);
    // Removes the temporary file; what stands at the path is left as it was.
    void Discard();

  private:
    int Fd = -1;
    bool Direct = false; // written into what stands at the path: no temporary file
    std::string Target;  // where the temporary file goes, symbolic links followed
    std::string Temp;
    int Token = -1; // for the signal handler that removes Temp
    std::string Pending;
    int Failure = 0; // errno of the first write that failed
    bool Prepare(const std::string& Path, bool Probe, std::string& Error);
    friend bool CheckOutputPath(const std::string& Path, std::string& Error);
    void Drain();
};

// Opens Path to be written line by line while the program runs (a recording): a plain file is
// created but not yet emptied (see StartLineOutput), a device or FIFO is written into. What
// cannot take a write is refused at once, without waiting; nullptr with Error set then.
std::FILE* OpenLineOutput(const std::string& Path, std::string& Error);

// Empties the plain file of a stream from OpenLineOutput, once its writing really begins (a
// device, a FIFO or the file of standard output or error is left as it is); false with Error
// set when it cannot be emptied.
bool StartLineOutput(std::FILE* Stream, std::string& Error);

// Whether writing to A and to B would write one file: the same name, or the same place once
// symbolic links are followed (also to a file that does not exist yet), or the same file. A
// character device such as /dev/null is never one file: it takes any number of writers.
bool SameOutputFile(const std::string& A, const std::string& B);

} // namespace MainUnit
