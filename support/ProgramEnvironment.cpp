/*
 * Fills in environment variables that the session leaves unset or empty. Qt reads them when the
 * application object is built, so both functions must run before that.
 */
#include "ProgramEnvironment.h"

#include <QByteArray>
#include <QtGlobal>

#include <sys/stat.h>
#include <unistd.h>

namespace tervane {

bool UseDisplayOrOffscreen() {
    // After a false answer a second call returns true, as QT_QPA_PLATFORM is then set.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return false;
    }
    return true;
}

void EnsureRuntimeFolder() {
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        const QByteArray runtime =
            QByteArray("/tmp/tervane-runtime-") + QByteArray::number(getuid());
        ::mkdir(runtime.constData(), 0700);
        qputenv("XDG_RUNTIME_DIR", runtime);
    }
}

}  // namespace tervane
