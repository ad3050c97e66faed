// The main of every Qt test program: one QApplication for the whole run, offscreen unless
// the caller chose a platform, made after gtest has taken its own flags.

#include <gtest/gtest.h>

#include <QApplication>

#ifdef PACELINK_TEST_WEB_ENGINE
#include "desktop/adapters/WebEngineSetup.h"
#endif

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
#ifdef PACELINK_TEST_WEB_ENGINE
    pacelink::desktop::prepareWebEngine();
#endif
    testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
