// A route planned as a user plans one in the window: the route screen opens the Google
// planning page in the real web view, the page (with the network blocked, so the service
// cannot load) offers its offline form, the chosen straight route comes back to the app,
// and the app fetches the route's overview picture from the map stub on loopback, as the
// settings point it there.

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QTemporaryDir>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>
#include <mutex>
#include <sstream>
#include <thread>

#include "MapStub.h"
#include "desktop/canvas/Canvas.h"
#include "desktop/shell/DesktopShell.h"
#include "desktop/shell/ScriptRunner.h"
#include "support/EventLoop.h"

namespace pacelink::desktop {
namespace {

using testing::spinUntil;

// The page may load its own files and nothing from the network.
class OfflinePages : public QWebEngineUrlRequestInterceptor {
public:
    void interceptRequest(QWebEngineUrlRequestInfo& info) override {
        const QString scheme = info.requestUrl().scheme();
        if (scheme != "file" && scheme != "data") info.block(true);
    }
};

class ServedStub {
public:
    ServedStub()
        : stub_({}, [this](const std::string& line) {
              std::lock_guard lock(mutex_);
              log_ += line + "\n";
          }) {
        port_ = stub_.bind("127.0.0.1", 0).value_or(0);
        thread_ = std::thread([this] { stub_.run(); });
    }
    ~ServedStub() {
        stub_.stop();
        thread_.join();
    }
    int port() const { return port_; }
    std::string log() {
        std::lock_guard lock(mutex_);
        return log_;
    }

private:
    std::mutex mutex_;
    std::string log_;
    mapstub::MapStub stub_;
    int port_ = 0;
    std::thread thread_;
};

QString evaluate(QWebEngineView& view, const QString& script) {
    QString result;
    bool done = false;
    view.page()->runJavaScript(script, [&](const QVariant& value) {
        result = value.toString();
        done = true;
    });
    EXPECT_TRUE(spinUntil([&] { return done; }));
    return result;
}

TEST(RoutePlanning, TheOfflinePagesRouteLoadsWithItsPictureFromTheStub) {
    ServedStub served;
    ASSERT_NE(served.port(), 0);
    OfflinePages offline;
    QWebEngineProfile::defaultProfile()->setUrlRequestInterceptor(&offline);

    QTemporaryDir home;
    ShellOptions options;
    options.resourceDir = PACELINK_TEST_RESOURCES;
    options.documentsDir = home.filePath("documents").toStdString();
    options.temporaryDir = home.filePath("tmp").toStdString();
    options.logDir = home.filePath("state").toStdString();
    options.settings.mapScheme = "http";
    options.settings.googleHost = "127.0.0.1:" + std::to_string(served.port());
    options.settings.googleKey = "TestKey";
    options.webModulePaths = {PACELINK_WEB_MODULE_PATH};
    DesktopShell shell(std::move(options));
    shell.canvas().show();
    shell.start();

    // To the route screen and its Google page, as the driver's script does it.
    std::ostringstream events;
    ScriptRunner runner(shell,
                        {"advance 3400", "connect", "advance 3600", "tap maps", "advance 2000", "tap maps",
                         "advance 1300", "tap \"Okay\"", "advance 1200", "tap showMap"},
                        events);
    runner.start();
    QWebEngineView* view = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (view = shell.canvas().findChild<QWebEngineView*>()) != nullptr; }, 40000))
        << events.str();
    ASSERT_TRUE(spinUntil([&] {
        return evaluate(*view, "document.body && document.body.classList.contains('offline') ? 'yes' : 'no'") ==
               "yes";
    }));
    evaluate(*view,
             "document.getElementById('start').value = '40.7034, -114.1825';"
             "document.getElementById('end').value = '40.7134, -114.1825';"
             "document.getElementById('go').click();"
             "document.getElementById('choose0').click(); ''");

    const app::AppState& state = shell.app().state;
    ASSERT_TRUE(spinUntil([&] { return state.route.planned && state.mapImage.has_value(); }))
        << served.log() << events.str();
    EXPECT_DOUBLE_EQ(state.route.routeLength, 1.11);
    EXPECT_GE(state.route.points.size(), 2u);
    EXPECT_GT(QFileInfo(QString::fromStdString(*state.mapImage)).size(), 4000);
    EXPECT_EQ(shell.canvas().findChild<QWebEngineView*>(), nullptr) << "the answer closes the page";
    const std::string log = served.log();
    EXPECT_NE(log.find("GET /maps/api/staticmap"), std::string::npos) << log;
    EXPECT_NE(log.find("GET /maps/api/elevation/json"), std::string::npos) << log;
    EXPECT_EQ(log.find("TestKey"), std::string::npos) << "the stub masks the key";

    QWebEngineProfile::defaultProfile()->setUrlRequestInterceptor(nullptr);
}

}  // namespace
}  // namespace pacelink::desktop
