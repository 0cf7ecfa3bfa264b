#include "SafeFile.h"

#include "OutputFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace MainUnit {

bool ReadWholeFile(const std::string& Path, std::string& Text, std::string& Error) {
    std::FILE* F = std::fopen(Path.c_str(), "rb");
    if (F == nullptr) {
        Error = std::strerror(errno);
        return false;
    }
    Text.clear();
    char Buffer[1 << 16];
    std::size_t N;
    while ((N = std::fread(Buffer, 1, sizeof Buffer, F)) > 0) {
        Text.append(Buffer, N);
        if (Text.size() > (std::size_t{256} << 20)) {
            std::fclose(F);
            Error = "the file is too large";
            return false;
        }
    }
    const bool Failed = std::ferror(F) != 0;
    std::fclose(F);
    if (Failed) {
        Error = "read error";
        return false;
    }
    return true;
}

bool CanWriteFileAtomically(const std::string& Path, std::string& Error) {
    return CheckOutputPath(Path, Error);
}

bool WriteFileAtomically(const std::string& Path, std::string_view Text, std::string& Error) {
    TOutputFile File;
    if (!File.Open(Path, Error))
        return false;
    File.Write(Text);
    return File.Commit(Error);
}

} // namespace MainUnit
