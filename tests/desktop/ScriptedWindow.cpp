// The pacelink program on a script, offscreen, as scripts/run and a user would start it:
// its folders, its events, the screenshot it saves, and a console reached over TCP as the
// settings file names it.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "desktop/adapters/QtScheduler.h"
#include "desktop/tcp/SimServer.h"
#include "engine/headless/RecordingLog.h"
#include "support/EventLoop.h"

namespace pacelink::desktop {
namespace {

using testing::spinUntil;

// Gives each test a fresh temporary home. A test writes its files there, calls `run` once, and
// then reads what the program printed through `with`, which picks from the events that `run`
// collected.
class ScriptedWindowTest : public ::testing::Test {
protected:
    // EXPECT is used here because the ASSERT macros return from the function, which a constructor
    // does not allow.
    ScriptedWindowTest() { EXPECT_TRUE(home.isValid()); }

    QString path(const QString& name) const { return home.filePath(name); }

    // Makes the parent folders first, so a nested name such as config/pacelink/pacelink.ini works
    // in an empty home. The file is closed when `file` goes out of scope, so a program started
    // afterwards reads the whole text. A failed ASSERT leaves this helper but not the test that
    // called it.
    void writeFile(const QString& name, const std::string& text) {
        QDir().mkpath(QFileInfo(path(name)).path());
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray::fromStdString(text));
    }

    // Runs pacelink on `script` with the event loop of this test turning, so that servers
    // in this process answer it. Returns the exit code, or -1 when it did not finish.
    int run(const std::string& script, const QStringList& extra = {}) {
        writeFile("script.txt", script);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        // The XDG folders point into the temporary home, so the run neither reads nor changes the
        // data and settings of the user running the tests, and the tests can look for the
        // program's files under known names.
        environment.insert("XDG_DATA_HOME", path("data"));
        environment.insert("XDG_CACHE_HOME", path("cache"));
        environment.insert("XDG_STATE_HOME", path("state"));
        environment.insert("XDG_CONFIG_HOME", path("config"));
        program.setProcessEnvironment(environment);
        program.start(PACELINK_EXE, QStringList{"--script", path("script.txt")} + extra);
        if (!program.waitForStarted()) return -1;
        // A plain waitForFinished would block this thread and stop its event loop. A SimServer
        // living in this process could then not answer the program, which would wait for its
        // console in vain.
        if (!spinUntil([&] { return program.state() == QProcess::NotRunning; }, 60000)) {
            program.kill();
            program.waitForFinished();
            return -1;
        }
        // Each line of output that is not blank has to be one JSON value: parse throws on anything
        // else, which fails the test. The blank check also drops the empty piece that split leaves
        // after the last newline. Events are appended, so a second run in one test would add to
        // those of the first.
        for (const QByteArray& line : program.readAllStandardOutput().split('\n')) {
            if (!line.trimmed().isEmpty()) events.push_back(nlohmann::json::parse(line.toStdString()));
        }
        return program.exitCode();
    }

    // Returns copies of the whole events that have `key`, in the order they were printed. The
    // value is still to be looked up, as in with("dump")[0]["dump"]["device"].
    std::vector<nlohmann::json> with(const std::string& key) const {
        std::vector<nlohmann::json> found;
        for (const auto& event : events) {
            if (event.contains(key)) found.push_back(event);
        }
        return found;
    }

    // Declared before `program` so that it is destroyed after it: the folder is removed once the
    // process object, and with it a process still running, is gone.
    QTemporaryDir home;
    QProcess program;
    std::vector<nlohmann::json> events;
};

TEST_F(ScriptedWindowTest, RunsTheScriptInRealTimeAndSavesTheWindow) {
    const std::string shot = path("menu.png").toStdString();
    // The script does not stop at a failed command. Its last three lines are each wrong in their
    // own way, and all three have to show up as errors below, while the exit code becomes 1 just
    // once at the end.
    const int code =
        run("advance 3400\n"
            "connect\n"
            "advance 3700\n"
            "dump state device\n"
            "screenshot " +
            shot +
            "\n"
            "sim key warp\n"
            "http 200 {}\n"
            "frobnicate\n");
    ASSERT_NE(code, -1) << "pacelink did not finish";
    EXPECT_EQ(code, 1) << "a failed command makes the run fail";

    std::vector<std::string> scenes;
    for (const auto& event : with("scene")) scenes.push_back(event["scene"]);
    // The comparison is exact, so a scene shown twice or an additional one on the way to the menu
    // fails as well.
    EXPECT_EQ(scenes, (std::vector<std::string>{"loading", "menu"}));
    // The simulated treadmill answered the user frame that the link sent after connecting.
    const auto received = with("received");
    ASSERT_FALSE(received.empty());
    EXPECT_EQ(received[0]["received"].get<std::string>().substr(0, 6), "400464");
    ASSERT_EQ(with("dump").size(), 1u);
    EXPECT_EQ(with("dump")[0]["dump"]["device"], "DEV_Treadmill");
    EXPECT_EQ(with("error").size(), 3u) << "sim, http and the unknown command each fail";
    ASSERT_EQ(with("screenshot").size(), 1u);

    const QImage image(QString::fromStdString(shot));
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(1140, 640));
    std::set<QRgb> colours;
    // Looks at every fourth pixel both ways, 285 by 160 of them, which is enough to tell a drawn
    // menu from a plain area of few colours.
    for (int y = 0; y < image.height(); y += 4) {
        for (int x = 0; x < image.width(); x += 4) colours.insert(image.pixel(x, y));
    }
    EXPECT_GT(colours.size(), 200u) << "the menu, not a blank window";

    EXPECT_TRUE(QFile::exists(path("data/pacelink/data.db")));
    const QFileInfo temporary(path("cache/pacelink/tmp"));
    ASSERT_TRUE(temporary.isDir());
    // The mask keeps just the read bits of group and others, so the result is 0 when neither may
    // read the folder, whatever the owner may do.
    EXPECT_EQ(temporary.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0)
        << "the app's temporary folder is its own";
}

TEST_F(ScriptedWindowTest, ReachesTheConsoleThatTheSettingsFileNames) {
    virtualports::RecordingLog log;
    ports::ErrorGuard guard(log);
    QtScheduler scheduler(guard);
    // A bike, because the run without a settings file above reports DEV_Treadmill. DEV_Bike in the
    // dump can then come from this server alone. The server is built on the log and scheduler
    // above it, so they have to outlive it.
    SimServer server(scheduler, log, sim::defaultConfig(sim::Kind::Bike, sim::Units::Metric));
    ASSERT_TRUE(server.listen(0));
    // Port 0 lets the system choose a free port, so the settings can be written only after listen
    // has succeeded and the port is known.
    writeFile("config/pacelink/pacelink.ini",
              "[console]\ntransport=tcp://127.0.0.1:" + std::to_string(server.port()) + "\n");
    const int code = run("advance 3400\nconnect\nadvance 3700\ndump state device\n");
    ASSERT_EQ(code, 0);
    ASSERT_EQ(with("dump").size(), 1u);
    EXPECT_EQ(with("dump")[0]["dump"]["device"], "DEV_Bike");
    EXPECT_FALSE(with("sent").empty());
}

// Starts the program directly, since `run` would write a script file first. No server of this
// process takes part, so blocking in waitForFinished does no harm here.
TEST_F(ScriptedWindowTest, AScriptThatCannotBeReadIsRefused) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    program.setProcessEnvironment(environment);
    program.start(PACELINK_EXE, {"--script", path("missing.txt")});
    ASSERT_TRUE(program.waitForFinished(60000));
    // Code 2 tells a script that could not be read from one that ran with failed commands, which
    // ends with 1.
    EXPECT_EQ(program.exitCode(), 2);
    EXPECT_TRUE(program.readAllStandardError().contains("cannot be read"));
}

TEST_F(ScriptedWindowTest, ExportsAndShowsASavedWorkoutThroughTheWorkoutCommands) {
    const std::string exported = path("run.tcx").toStdString();
    const std::string shot = path("detail.png").toStdString();
    // A quick start of some twelve seconds is the first record of the fresh store.
    const int code =
        run("advance 3400\nconnect\nadvance 3600\ntap quick\nadvance 1300\ntap startBtn\n"
            "advance 16000\ntap back\nadvance 2500\n"
            "export 1 tcx " +
            exported +
            "\n"
            "detail 1\nadvance 500\nscreenshot " +
            shot +
            "\n"
            "dialogs close\n"
            "detail\n"
            "detail 99\n"
            "export 1 gpx " +
            exported + "\n");
    ASSERT_NE(code, -1) << "pacelink did not finish";
    EXPECT_EQ(code, 1) << "the missing record and the unknown format fail";
    EXPECT_EQ(with("error").size(), 2u);

    // Two export commands were given, but the one for gpx ends as an error and leaves no export
    // event.
    ASSERT_EQ(with("export").size(), 1u);
    EXPECT_EQ(with("export")[0]["export"], "Exported the workout as TCX to " + exported);
    QFile file(QString::fromStdString(exported));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains("<TrainingCenterDatabase"));

    std::vector<std::string> dialogs;
    for (const auto& event : with("dialog")) dialogs.push_back(event["dialog"]);
    // Off the history screen the detail action offers the list to pick from.
    EXPECT_EQ(dialogs, (std::vector<std::string>{"workoutDetailDialog", "exportWorkoutDialog"}));

    // The picture holds the dialog over the window: its light background where the menu
    // has none.
    const QImage image(QString::fromStdString(shot));
    ASSERT_EQ(image.size(), QSize(1140, 640));
    int light = 0;
    // Counts light pixels, with a grey value above 200, among the 200 pixels from x 100 to 299 in
    // row 500. More than 150 must be light, which leaves up to 49 for the text drawn there.
    for (int x = 100; x < 300; ++x) light += qGray(image.pixel(x, 500)) > 200 ? 1 : 0;
    EXPECT_GT(light, 150) << "the totals column of the detail dialog";
}

}  // namespace
}  // namespace pacelink::desktop
