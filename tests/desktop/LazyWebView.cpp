// The web view that opens the web engine module on first show: the engine must not be
// mapped before a page is shown, and must serve the page once it is. Each test runs in a
// process of its own, so each starts without the engine.

#include "desktop/shell/LazyWebView.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/headless/RecordingLog.h"
#include "support/EventLoop.h"

namespace pacelink::desktop {
namespace {

using testing::spinUntil;

// Linux lists each file mapped into the process here, so a library opened at run time shows up as
// soon as it is loaded.
bool engineMapped() {
    std::ifstream maps("/proc/self/maps");
    const std::string text((std::istreambuf_iterator<char>(maps)), std::istreambuf_iterator<char>());
    return text.find("libQt6WebEngineCore") != std::string::npos;
}

// The page sends its answer as soon as its script runs, so a test needs no click to learn that the
// engine served it.
class LazyWebViewTest : public ::testing::Test {
protected:
    LazyWebViewTest() {
        host.resize(570, 320);
        host.show();
        // The file is flushed and closed when it leaves scope at the end of the constructor,
        // before a test body loads it.
        QFile file(dir.filePath("answer.html"));
        file.open(QIODevice::WriteOnly);
        file.write(
            "<!doctype html><html><body><script>location.href = 'road://ok?0%7B%7D';</script></body></html>");
    }

    virtualports::RecordingLog log;
    // The guard is built from the log, so the log has to be declared first.
    ports::ErrorGuard guard{log};
    QWidget host;
    QTemporaryDir dir;
    std::vector<std::string> heard;
};

TEST_F(LazyWebViewTest, OpensTheEngineOnlyWhenAPageIsFirstShown) {
    // The first place does not exist, so the view has to go on to the second. The log line checked
    // below names the place that worked.
    LazyWebView web(guard, log, &host, {"/nonexistent/libpacelink-web.so", PACELINK_WEB_MODULE_PATH});
    EXPECT_FALSE(engineMapped()) << "the engine must not be loaded before a page is shown";
    web.close();
    EXPECT_FALSE(engineMapped()) << "closing what was never shown loads nothing";
    EXPECT_EQ(web.loaded(), nullptr);

    web.show(dir.filePath("answer.html").toStdString(), "", [&](const std::string& url) {
        heard.push_back(url);
        return true;
    });
    EXPECT_TRUE(engineMapped());
    ASSERT_NE(web.loaded(), nullptr);
    ASSERT_TRUE(spinUntil([&] { return !heard.empty(); }));
    // The address arrives still percent-encoded; the handler does the decoding, not the view.
    EXPECT_EQ(heard, std::vector<std::string>{"road://ok?0%7B%7D"});
    EXPECT_TRUE(log.contains("the web engine is loaded from " PACELINK_WEB_MODULE_PATH));
    web.close();
    testing::drainEvents();
}

TEST_F(LazyWebViewTest, AMissingModuleIsLoggedAndTheAppGoesOn) {
    LazyWebView web(guard, log, &host, {dir.filePath("libpacelink-web.so").toStdString()});
    // The second attempt shows that a failed opening leaves the view usable and does not crash
    // when a page is asked for again.
    for (int attempt = 0; attempt < 2; ++attempt) {
        web.show(dir.filePath("answer.html").toStdString(), "", [&](const std::string& url) {
            heard.push_back(url);
            return true;
        });
    }
    testing::drainEvents();
    EXPECT_EQ(web.loaded(), nullptr);
    EXPECT_TRUE(heard.empty());
    EXPECT_TRUE(log.contains("the web engine module cannot be opened"));
    EXPECT_FALSE(engineMapped());
}

TEST(WebModuleCandidates, LookBesideTheProgramThenInTheInstalledLibraryFolder) {
    const std::vector<std::string> places = webModuleCandidates("/opt/pacelink/bin");
    ASSERT_EQ(places.size(), 2u);
    EXPECT_EQ(places[0], "/opt/pacelink/bin/libpacelink-web.so");
    // A search that may only match at position 0 is a test for a prefix. What follows "lib" in the
    // folder's name is left open.
    EXPECT_EQ(places[1].rfind("/opt/pacelink/bin/../lib", 0), 0u) << places[1];
    EXPECT_TRUE(webModuleCandidates("").empty());
}

}  // namespace
}  // namespace pacelink::desktop
