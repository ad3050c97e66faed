// The web view's interception with real Chromium pages. Runs offscreen; the pages
// navigate by script, as the planning pages do.

#include "desktop/web/QtWebView.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <string>
#include <vector>

#include "engine/headless/RecordingLog.h"
#include "support/EventLoop.h"

namespace pacelink::desktop {
namespace {

using testing::spinUntil;

class QtWebViewTest : public ::testing::Test {
protected:
    QtWebViewTest() {
        host.resize(570, 320);
        host.show();
    }

    QString page(const QString& name, const std::string& script) {
        const QString path = dir.filePath(name);
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(("<!doctype html><html><body><script>" + script + "</script></body></html>").c_str());
        return path;
    }

    virtualports::RecordingLog log;
    ports::ErrorGuard guard{log};
    QWidget host;
    QtWebView web{guard, log, &host};
    QTemporaryDir dir;
    std::vector<std::string> heard;
};

TEST_F(QtWebViewTest, HandsOnTheAnswerAndNothingElse) {
    // The first page moves on to a second by an ordinary address, which must load; the
    // second tries a foreign host first, which must be refused, then answers.
    page("second.html",
         "location.href = 'road://evil.example.com/?stolen';"
         "setTimeout(function () { location.href = 'road://ok?0%7B%22a%22%3A1%7D'; }, 100);");
    const QString first = page("first.html", "location.href = 'second.html';");
    web.show(first.toStdString(), "", [&](const std::string& url) {
        heard.push_back(url);
        return true;
    });
    ASSERT_TRUE(spinUntil([&] { return !heard.empty(); }));
    testing::drainEvents();
    EXPECT_EQ(heard, std::vector<std::string>{"road://ok?0%7B%22a%22%3A1%7D"});
    EXPECT_TRUE(log.contains("refused a navigation to a road address"));
    ASSERT_NE(web.view(), nullptr);
    EXPECT_TRUE(web.view()->url().toString().endsWith("second.html")) << "the answer must not navigate away";
    EXPECT_EQ(web.view()->geometry(), host.rect());
}

TEST_F(QtWebViewTest, TheHandlerMayCloseTheView) {
    const QString path = page("exit.html", "location.href = 'exit://finish?';");
    web.show(path.toStdString(), "", [&](const std::string& url) {
        heard.push_back(url);
        web.close();
        return true;
    });
    ASSERT_TRUE(spinUntil([&] { return !heard.empty(); }));
    testing::drainEvents();
    EXPECT_EQ(heard, std::vector<std::string>{"exit://finish?"});
    EXPECT_EQ(web.view(), nullptr);
}

TEST_F(QtWebViewTest, AnswersOfAnEarlierPageAreDropped) {
    // The first page answers only after a while; by then a second page is shown, whose
    // handler must not hear the first page's answer.
    const QString slow =
        page("slow.html", "setTimeout(function () { location.href = 'road://ok?old'; }, 300);");
    const QString fast =
        page("fast.html", "setTimeout(function () { location.href = 'road://ok?new'; }, 600);");
    std::vector<std::string> first;
    web.show(slow.toStdString(), "", [&](const std::string& url) {
        first.push_back(url);
        return true;
    });
    web.show(fast.toStdString(), "", [&](const std::string& url) {
        heard.push_back(url);
        return true;
    });
    ASSERT_TRUE(spinUntil([&] { return !heard.empty(); }));
    testing::drainEvents();
    EXPECT_TRUE(first.empty());
    EXPECT_EQ(heard, std::vector<std::string>{"road://ok?new"});
}

}  // namespace
}  // namespace pacelink::desktop
