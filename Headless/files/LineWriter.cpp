#include "files/LineWriter.h"

#include <cerrno>

namespace Headless::Files {

void TLineWriter::EndLine() {
    Buffer += '\n';
    if (Stream != nullptr && Buffer.size() >= (1u << 16))
        Flush();
}

bool TLineWriter::Flush() {
    if (Stream == nullptr)
        return true;
    if (Failure != 0) {
        Buffer.clear(); // a stream that failed once takes nothing more: its reader has a gap
        return false;
    }
    errno = 0;
    if (!Buffer.empty()) {
        std::fwrite(Buffer.data(), 1, Buffer.size(), Stream);
        Buffer.clear();
    }
    if (std::fflush(Stream) != 0 || std::ferror(Stream)) {
        Failure = errno != 0 ? errno : EIO;
        return false;
    }
    return true;
}

} // namespace Headless::Files
