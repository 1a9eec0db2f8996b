#include "Help.h"

namespace tervane {

// No help files are installed yet, so no search can succeed and the earlier choice (none)
// stays in force.
bool SetupHelp(int32_t, const QString&) {
    return false;
}

}  // namespace tervane
