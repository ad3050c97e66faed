/*
 * Adjusts process-wide settings ahead of Qt's start; a sandbox variable that already has a value
 * is left as it is.
 */
#include "desktop/adapters/WebEngineSetup.h"

#include <unistd.h>

#include <QCoreApplication>

namespace pacelink::desktop {

void prepareWebEngine() {
    if (geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX")) {
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    }
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

}  // namespace pacelink::desktop
