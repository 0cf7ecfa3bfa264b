/*
 * Runs Work under the settings guard, whose destructor gives the caller's settings back, even
 * after a throw.
 */
#include <Quenlor/FloatingPoint.h>

#include "FloatSettings.h"

namespace Quenlor {

void InLibraryFloatSettings(const std::function<void()>& Work) {
    const Detail::TFloatSettingsGuard Settings;
    Work();
}

} // namespace Quenlor
