#pragma once

#include <cstdio>
#include <string>

namespace Headless::Files {

// Collects output lines and writes them to a stream in large pieces; without a stream it keeps
// them all.
class TLineWriter {
  public:
    explicit TLineWriter(std::FILE* Stream) : Stream(Stream) {}
    TLineWriter(const TLineWriter&) = delete;
    TLineWriter& operator=(const TLineWriter&) = delete;
    ~TLineWriter() { Flush(); }
    // The line being built; finish it with EndLine.
    std::string& Line() { return Buffer; }
    void EndLine();
    // Writes what is buffered; false when the stream reported an error, now or before.
    bool Flush();
    // Whether a write has failed (a full disk, a reader gone): nothing more gets out.
    bool Failed() const { return Failure != 0; }
    // The errno of the first failed write; 0 while none failed.
    int FailureCode() const { return Failure; }
    // Everything kept, for a writer without a stream.
    const std::string& Kept() const { return Buffer; }

  private:
    std::FILE* Stream;
    std::string Buffer;
    int Failure = 0;
};

} // namespace Headless::Files
