// The desktop log: stamped lines with their level on standard error and in a log file that
// rotates at a bounded size, debug lines only when asked for, and secrets masked everywhere.

#include "desktop/shell/DesktopLog.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <vector>

namespace pacelink::desktop {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> linesOf(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Standard error read into a string for as long as it lives.
class CapturedStderr {
public:
    CapturedStderr() : saved_(std::cerr.rdbuf(text_.rdbuf())) {}
    ~CapturedStderr() { std::cerr.rdbuf(saved_); }
    std::vector<std::string> lines() const {
        std::istringstream in(text_.str());
        std::vector<std::string> found;
        for (std::string line; std::getline(in, line);) found.push_back(line);
        return found;
    }

private:
    std::ostringstream text_;
    std::streambuf* saved_;
};

TEST(DesktopLog, StampsEachLineWithItsLevelAndShowsDebugOnlyWhenAskedFor) {
    struct Case {
        const char* name;
        ports::LogLevel shown;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases{
        {"by default",
         ports::LogLevel::Info,
         {"T pacelink info: started", "T pacelink warning: no resources", "T pacelink error: broke"}},
        {"verbose",
         ports::LogLevel::Debug,
         {"T pacelink debug: key down", "T pacelink info: started", "T pacelink warning: no resources",
          "T pacelink error: broke"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        std::vector<std::string> observed;
        CapturedStderr stderrText;
        {
            DesktopLog log("pacelink", c.shown, [] { return std::string("T"); });
            log.keepIn(std::make_unique<LogFile>(dir.path().toStdString()));
            log.onLine = [&](const std::string& line) { observed.push_back(line); };
            log.debug("key down");
            log.write("started");
            log.warning("no resources");
            log.error("broke");
        }
        EXPECT_EQ(stderrText.lines(), c.expected);
        EXPECT_EQ(linesOf(dir.filePath("pacelink.log").toStdString()), c.expected);
        EXPECT_EQ(observed, (std::vector<std::string>{"key down", "started", "no resources", "broke"}))
            << "the scripted window hears every line";
    }
}

TEST(DesktopLog, SecretsAreMaskedInEveryPlaceTheLineGoes) {
    QTemporaryDir dir;
    std::string observed;
    CapturedStderr stderrText;
    DesktopLog log("pacelink", ports::LogLevel::Info, [] { return std::string("T"); });
    log.keepIn(std::make_unique<LogFile>(dir.path().toStdString()));
    log.onLine = [&](const std::string& line) { observed = line; };
    log.write("GET https://bob:hunter2@wex.example/login.asp?password=hunter2");

    const std::string masked = "GET https://bob:***@wex.example/login.asp?password=***";
    EXPECT_EQ(observed, masked);
    EXPECT_EQ(stderrText.lines(), std::vector<std::string>{"T pacelink info: " + masked});
    EXPECT_EQ(linesOf(dir.filePath("pacelink.log").toStdString()),
              std::vector<std::string>{"T pacelink info: " + masked});
}

TEST(DesktopLog, TheTimestampIsLocalTimeWithItsOffset) {
    const QRegularExpression form(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}(Z|[+-]\d\d:\d\d)$)");
    const std::string stamp = DesktopLog::localTimestamp();
    EXPECT_TRUE(form.match(QString::fromStdString(stamp)).hasMatch()) << stamp;
}

TEST(LogFile, RotatesAtItsLimitAndKeepsOnlyTheNewestFiles) {
    QTemporaryDir dir;
    const std::string folder = dir.path().toStdString();
    const std::string path = folder + "/pacelink.log";
    {
        // Eleven lines of eleven bytes with their line ends, three to a file of 33 bytes.
        LogFile file(folder, {33, 2});
        for (int i = 10; i <= 20; ++i) file.append("line " + std::to_string(i) + "...");
    }
    EXPECT_EQ(linesOf(path), (std::vector<std::string>{"line 19...", "line 20..."}));
    EXPECT_EQ(linesOf(path + ".1"), (std::vector<std::string>{"line 16...", "line 17...", "line 18..."}));
    EXPECT_EQ(linesOf(path + ".2"), (std::vector<std::string>{"line 13...", "line 14...", "line 15..."}));
    EXPECT_FALSE(fs::exists(path + ".3")) << "the oldest lines are gone";

    // A later run goes on in the same file and counts what is there already.
    {
        LogFile file(folder, {33, 2});
        file.append("line 21...");
        file.append("line 22...");
    }
    EXPECT_EQ(linesOf(path), std::vector<std::string>{"line 22..."});
    EXPECT_EQ(linesOf(path + ".1"), (std::vector<std::string>{"line 19...", "line 20...", "line 21..."}));
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::mask, fs::perms::owner_read | fs::perms::owner_write);
}

TEST(LogFile, AFolderThatCannotBeWrittenIsAProblemAndLinesAreDropped) {
    LogFile file("/nonexistent/pacelink-state");
    ASSERT_TRUE(file.problem().has_value());
    EXPECT_NE(file.problem()->find("/nonexistent/pacelink-state/pacelink.log"), std::string::npos);
    file.append("dropped");
}

}  // namespace
}  // namespace pacelink::desktop
