/*
 * Lets the library's output files report their temporary files to the program's own list, through
 * one adapter object.
 */
#include "files/OutputFile.h"

#include "files/PendingTemporaries.h"

namespace Headless::Files {

namespace {

class TSignalTemporaries final : public Quenlor::ITemporaryFiles {
  public:
    int Remember(const char* Path) override { return RememberTemporary(Path); }
    void Forget(int Token) override { ForgetTemporary(Token); }
};

} // namespace

Quenlor::ITemporaryFiles& SignalTemporaries() {
    // Created on the first call and shared by all callers after that.
    static TSignalTemporaries Temporaries;
    return Temporaries;
}

} // namespace Headless::Files
