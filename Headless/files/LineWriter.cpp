#include "LineWriter.h"

namespace MainUnit {

void TLineWriter::EndLine() {
    Buffer += '\n';
    if (Stream != nullptr && Buffer.size() >= (1u << 16))
        Flush();
}

bool TLineWriter::Flush() {
    if (Stream == nullptr)
        return true;
    if (!Buffer.empty()) {
        std::fwrite(Buffer.data(), 1, Buffer.size(), Stream);
        Buffer.clear();
    }
    return std::fflush(Stream) == 0 && !std::ferror(Stream);
}

} // namespace MainUnit
