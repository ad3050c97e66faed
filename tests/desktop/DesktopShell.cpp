// The desktop app put together, in this process and offscreen: the menu's connect button
// opens the native device list, and a pick there connects the simulated machine, which
// then identifies itself to the app.

#include "desktop/shell/DesktopShell.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <filesystem>
#include <utility>
#include <vector>

#include "desktop/bridges/CompositeBridge.h"
#include "desktop/bridges/SimBridge.h"
#include "desktop/canvas/Canvas.h"
#include "desktop/devices/DeviceListDialog.h"
#include "desktop/workouts/WorkoutActions.h"
#include "support/EventLoop.h"

namespace pacelink::desktop {
namespace {

using testing::spinUntil;

// The shell's folders inside `home`, so that a test touches none of the user's.
ShellOptions optionsIn(const QTemporaryDir& home) {
    ShellOptions made;
    made.resourceDir = PACELINK_TEST_RESOURCES;
    made.documentsDir = home.filePath("documents").toStdString();
    made.temporaryDir = home.filePath("tmp").toStdString();
    made.logDir = home.filePath("state").toStdString();
    return made;
}

class DesktopShellTest : public ::testing::Test {
protected:
    DesktopShellTest() : shell(optionsIn(home)) {}

    // Taps the named object of the current screen, as a finger would.
    void tap(const std::string& name) {
        display::Object* object = shell.app().stage.findByName(name);
        ASSERT_NE(object, nullptr) << name;
        const display::Bounds box = object->contentBounds();
        shell.app().stage.touch(display::TouchPhase::Began, (box.xMin + box.xMax) / 2,
                                (box.yMin + box.yMax) / 2);
        shell.app().stage.touch(display::TouchPhase::Ended, (box.xMin + box.xMax) / 2,
                                (box.yMin + box.yMax) / 2);
    }

    // Presses OK on the alert that asks for the wearable first, when the settings ask it.
    void answerAnyAlert() {
        for (QMessageBox* box : shell.canvas().findChildren<QMessageBox*>()) {
            if (box->isVisible() && !box->buttons().isEmpty()) box->buttons().front()->click();
        }
    }

    QTemporaryDir home;
    DesktopShell shell;
};

TEST_F(DesktopShellTest, TheConnectButtonOpensTheListAndAPickConnectsTheMachine) {
    std::string shown;
    shell.app().scenes.onShown = [&](const std::string& name) { shown = name; };
    shell.start();
    ASSERT_TRUE(spinUntil([&] { return shown == "menu"; }));
    tap("mbtnConnect");
    ASSERT_TRUE(spinUntil([&] {
        answerAnyAlert();
        return shell.deviceList().dialog() != nullptr;
    }));
    ASSERT_TRUE(shell.deviceList().pick("0/bike"));
    ASSERT_TRUE(spinUntil([&] { return shell.app().state.device == "DEV_Bike"; }))
        << "the bike's status frame reached the app";
    EXPECT_TRUE(shell.app().state.isConnected);
    EXPECT_EQ(shell.bridge().holder(DeviceRole::Console), &shell.simulated());
    EXPECT_NE(shell.simulated().console(), nullptr);
}

TEST(DesktopShellSettings, TheMapSettingsReachTheApp) {
    QTemporaryDir home;
    ShellOptions options = optionsIn(home);
    options.settings.mapScheme = "http";
    options.settings.googleHost = "127.0.0.1:8090";
    options.settings.googleKey = "G";
    options.settings.baiduHost = "127.0.0.1:8091";
    options.settings.baiduKey = "B";
    DesktopShell shell(std::move(options));
    shell.start();
    EXPECT_EQ(shell.app().state.mapServices,
              (app::MapServices{"http", "127.0.0.1:8090", "G", "127.0.0.1:8091", "B"}));
}

TEST_F(DesktopShellTest, TheWindowIsTheScreenThatPicksTheContentArea) {
    // 1140 by 640 is wider than 1.72 to 1, which gives the 570 by 320 content area, at
    // scale 2 with no bands.
    EXPECT_DOUBLE_EQ(shell.app().stage.contentWidth(), 570);
    EXPECT_DOUBLE_EQ(shell.app().stage.contentHeight(), 320);
    EXPECT_DOUBLE_EQ(shell.canvas().letterbox().scale, 2);
}

// The app's own folders under the XDG base directories, while a test points them at a
// temporary home; the variables are put back when it ends.
class XdgHome {
public:
    XdgHome() {
        for (const char* name : kNames) {
            saved_.emplace_back(name, qgetenv(name));
            qputenv(name, home_.filePath(name).toUtf8());
        }
    }
    ~XdgHome() {
        for (const auto& [name, value] : saved_) {
            if (value.isNull()) {
                qunsetenv(name);
            } else {
                qputenv(name, value);
            }
        }
    }
    std::string path(const char* variable, const char* below) const {
        return home_.filePath(QString(variable) + "/" + below).toStdString();
    }

private:
    static constexpr const char* kNames[] = {"XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"};
    QTemporaryDir home_;
    std::vector<std::pair<const char*, QByteArray>> saved_;
};

TEST(DesktopShellFolders, TheAppsFoldersTheStoreAndTheLogAreTheUsersAlone) {
    namespace fs = std::filesystem;
    const XdgHome xdg;
    // An earlier version left the data folder open to all.
    fs::create_directories(xdg.path("XDG_DATA_HOME", "pacelink"));
    fs::permissions(xdg.path("XDG_DATA_HOME", "pacelink"), fs::perms::all);

    ShellOptions options;
    options.resourceDir = PACELINK_TEST_RESOURCES;
    DesktopShell shell(std::move(options));
    shell.start();
    const auto modeOf = [](const std::string& path) { return fs::status(path).permissions() & fs::perms::mask; };
    for (const std::string& folder : {xdg.path("XDG_DATA_HOME", "pacelink"), xdg.path("XDG_CACHE_HOME", "pacelink"),
                                      xdg.path("XDG_CACHE_HOME", "pacelink/tmp"), xdg.path("XDG_STATE_HOME", "pacelink")}) {
        SCOPED_TRACE(folder);
        EXPECT_EQ(modeOf(folder), fs::perms::owner_all);
    }
    for (const std::string& file :
         {xdg.path("XDG_DATA_HOME", "pacelink/data.db"), xdg.path("XDG_STATE_HOME", "pacelink/pacelink.log")}) {
        SCOPED_TRACE(file);
        EXPECT_EQ(modeOf(file), fs::perms::owner_read | fs::perms::owner_write);
    }
}

TEST_F(DesktopShellTest, TheWindowOffersTheWorkoutActionsByShortcutAndContextMenu) {
    WorkoutActions& workouts = shell.workouts();
    std::string shown;
    shell.app().scenes.onShown = [&](const std::string& name) { shown = name; };
    shell.start();
    ASSERT_TRUE(spinUntil([&] { return shown == "menu"; }));
    EXPECT_EQ(shell.canvas().contextMenuPolicy(), Qt::ActionsContextMenu);
    QStringList offered;
    for (const QAction* action : shell.canvas().actions()) offered << action->text();
    EXPECT_EQ(offered, (QStringList{"Export workout…", "Workout detail…"}));

    // The keys reach the actions through the canvas, which hands every other key to the app.
    QApplication::setActiveWindow(&shell.canvas());
    QTest::keyClick(&shell.canvas(), Qt::Key_E, Qt::ControlModifier);
    ASSERT_NE(workouts.exportList(), nullptr);
    EXPECT_TRUE(workouts.exportList()->isVisible());
    workouts.exportList()->close();
    // Off the history screen the detail action offers the list to pick from.
    QTest::keyClick(&shell.canvas(), Qt::Key_D, Qt::ControlModifier);
    ASSERT_NE(workouts.exportList(), nullptr);
    EXPECT_TRUE(workouts.exportList()->isVisible());
}

}  // namespace
}  // namespace pacelink::desktop
