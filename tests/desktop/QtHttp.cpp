// The HTTP adapter against a real server on loopback: cpp-httplib on its own thread.

#include "desktop/adapters/QtHttp.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QTcpServer>
#include <QTemporaryDir>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/headless/RecordingLog.h"
#include "support/EventLoop.h"

namespace pacelink::desktop {
namespace {

using testing::spinUntil;

// A time-out far shorter than the server's stalls, and a limit far longer than any
// answer that is expected, so that neither depends on how fast the machine is.
constexpr int kShortTimeoutMs = 300;
constexpr int kAmpleTimeoutMs = 15000;

// 8 + 3000 + 3 = 3011 bytes. The zeros show that the body is not cut at a zero byte, and the
// ending shows that the last bytes arrived.
const std::string kImage = std::string("\x89PNG\r\n\x1a\n", 8) + std::string(3000, '\0') + "end";

// The handlers run on the server's threads while the tests run on the main one. The release flag
// is the only state that changes on both sides, and the mutex guards it.
class LoopbackServer {
public:
    LoopbackServer() {
        // The echo handlers send back what they received as one line, so a test can check headers
        // and body with a single comparison.
        server_.Get("/echo", [](const httplib::Request& request, httplib::Response& response) {
            response.set_content("method=GET pace=" + request.get_header_value("X-Pace") +
                                     " token=" + request.get_header_value("Authorization"),
                                 "text/plain");
        });
        server_.Post("/echo", [](const httplib::Request& request, httplib::Response& response) {
            response.set_content("type=" + request.get_header_value("Content-Type") + " body=" + request.body,
                                 "text/plain");
        });
        server_.Get("/image.png", [](const httplib::Request&, httplib::Response& response) {
            response.set_content(kImage, "image/png");
        });
        server_.Get("/missing.png", [](const httplib::Request&, httplib::Response& response) {
            response.status = 404;
            response.set_content("no such image", "text/plain");
        });
        server_.Get("/slow", [this](const httplib::Request&, httplib::Response& response) {
            waitForRelease();
            response.set_content("late", "text/plain");
        });
        // Sends a quarter of the promised image, then stalls until the test ends.
        server_.Get("/stalling.png", [this](const httplib::Request&, httplib::Response& response) {
            // The full 3011 bytes are announced as the length, so the client knows that the body
            // is incomplete.
            response.set_content_provider(kImage.size(), "image/png",
                                          [this](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                              // The first call sends 3011 / 4 = 752 bytes. The
                                              // next one comes with offset 752, waits, and then
                                              // returns false, which ends the connection without
                                              // the rest.
                                              if (offset == 0)
                                                  return sink.write(kImage.data(), kImage.size() / 4);
                                              waitForRelease();
                                              return false;
                                          });
        });
        // The system picks a free port, so runs side by side do not collide. Binding comes before
        // the thread starts, so url() has the port as soon as the constructor returns.
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
    }

    ~LoopbackServer() {
        // The order matters: stalled handlers are let go first, then listening ends, then the
        // thread is joined. Without the release, the join could wait until the handlers' own limit
        // runs out.
        release();
        server_.stop();
        thread_.join();
    }

    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }

    void release() {
        std::lock_guard lock(mutex_);
        released_ = true;
        // Several handlers may be stalled at once, so all are woken. The flag stays set, and a
        // handler that starts waiting later returns at once.
        wake_.notify_all();
    }

private:
    void waitForRelease() {
        std::unique_lock lock(mutex_);
        // The condition covers false wake-ups and a release that came earlier. The 30 seconds are
        // longer than both client limits, so the client gives up first, yet a handler cannot hang
        // for good.
        wake_.wait_for(lock, std::chrono::seconds(30), [this] { return released_; });
    }

    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool released_ = false;
};

// A port that nothing listens on: listened on once, then closed again.
int closedPort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    // The port is read before closing, because a closed server reports 0.
    const int port = probe.serverPort();
    probe.close();
    return port;
}

class QtHttpTest : public ::testing::Test {
protected:
    // The first check shows that the answer never comes from within send, so callers can finish
    // their own work before the handler runs.
    std::vector<ports::HttpResponse> sendAndWait(const ports::HttpRequest& request) {
        std::vector<ports::HttpResponse> answers;
        http.send(request, [&](const ports::HttpResponse& response) { answers.push_back(response); });
        EXPECT_TRUE(answers.empty()) << "answered inside send";
        EXPECT_TRUE(spinUntil([&] { return !answers.empty(); }));
        return answers;
    }

    std::vector<ports::DownloadResult> downloadAndWait(const std::string& url, const QString& path,
                                                       int timeoutMs) {
        // Works as sendAndWait does, but the file is written by the adapter, so the caller looks
        // at the destination itself afterwards.
        std::vector<ports::DownloadResult> results;
        http.download(url, path.toStdString(), timeoutMs,
                      [&](const ports::DownloadResult& result) { results.push_back(result); });
        EXPECT_TRUE(results.empty()) << "answered inside download";
        EXPECT_TRUE(spinUntil([&] { return !results.empty(); }));
        return results;
    }

    // A later request that completes proves that an earlier one had every chance to
    // answer twice.
    void roundTrip() {
        ports::HttpRequest request;
        request.url = server.url("/echo");
        sendAndWait(request);
    }

    virtualports::RecordingLog log;
    ports::ErrorGuard guard{log};
    LoopbackServer server;
    // Declared after the server, so it is destroyed first and drops its requests before the server
    // shuts down.
    QtHttp http{guard};
    QTemporaryDir dir;
};

TEST_F(QtHttpTest, RequestsCarryTheirHeadersAndBody) {
    struct Case {
        const char* name;
        ports::HttpRequest request;
        std::string body;
    };
    // The last case spells the header in lower case: header names ignore case, so the form type
    // must not be added beside it or replace it.
    const std::vector<Case> cases{
        {"GET with headers",
         {ports::HttpMethod::Get,
          server.url("/echo"),
          {{"X-Pace", "8.5"}, {"Authorization", "Bearer abc"}},
          "",
          kAmpleTimeoutMs},
         "method=GET pace=8.5 token=Bearer abc"},
        {"POST with a form body and the default type",
         {ports::HttpMethod::Post, server.url("/echo"), {}, "name=ann&weight=70", kAmpleTimeoutMs},
         "type=application/x-www-form-urlencoded body=name=ann&weight=70"},
        {"POST with its own type",
         {ports::HttpMethod::Post,
          server.url("/echo"),
          {{"content-type", "application/json"}},
          R"({"a":1})",
          kAmpleTimeoutMs},
         R"(type=application/json body={"a":1})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto answers = sendAndWait(c.request);
        ASSERT_EQ(answers.size(), 1u);
        EXPECT_EQ(answers[0].outcome, ports::HttpOutcome::Answered);
        EXPECT_EQ(answers[0].status, 200);
        EXPECT_EQ(answers[0].body, c.body);
    }
}

TEST_F(QtHttpTest, EachWayOfEndingIsReportedOnce) {
    struct Case {
        const char* name;
        std::string url;
        int timeoutMs;
        ports::HttpOutcome outcome;
        int status;
    };
    // The status tells how far a request got. "/slow" times out before any header arrives and
    // reports 0, while "/stalling.png" has already delivered its 200 when its body stops.
    const std::vector<Case> cases{
        {"a status that is not 200 is an answer", server.url("/missing.png"), kAmpleTimeoutMs,
         ports::HttpOutcome::Answered, 404},
        {"a server slower than the time-out", server.url("/slow"), kShortTimeoutMs,
         ports::HttpOutcome::TimedOut, 0},
        {"a body that stalls past the time-out", server.url("/stalling.png"), kShortTimeoutMs,
         ports::HttpOutcome::TimedOut, 200},
        {"a refused connection", "http://127.0.0.1:" + std::to_string(closedPort()) + "/", kAmpleTimeoutMs,
         ports::HttpOutcome::Failed, 0},
        {"an address of another scheme", "ftp://127.0.0.1/file", kAmpleTimeoutMs, ports::HttpOutcome::Failed,
         0},
        {"no address at all", "", kAmpleTimeoutMs, ports::HttpOutcome::Failed, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ports::HttpRequest request;
        request.url = c.url;
        request.timeoutMs = c.timeoutMs;
        // The list belongs to the test and lives through the round trip below, so a second answer
        // to the same request would be counted.
        std::vector<ports::HttpResponse> answers;
        http.send(request, [&](const ports::HttpResponse& response) { answers.push_back(response); });
        EXPECT_TRUE(answers.empty()) << "answered inside send";
        ASSERT_TRUE(spinUntil([&] { return !answers.empty(); }));
        roundTrip();
        ASSERT_EQ(answers.size(), 1u);
        EXPECT_EQ(answers[0].outcome, c.outcome);
        EXPECT_EQ(answers[0].status, c.status);
        // An answer with any status carries its own explanation; the other outcomes have to give
        // an error text.
        if (c.outcome != ports::HttpOutcome::Answered) {
            EXPECT_FALSE(answers[0].error.empty());
        }
    }
}

TEST_F(QtHttpTest, DownloadsKeepOnlyACompleteOkAnswer) {
    struct Case {
        const char* name;
        std::string path;
        int timeoutMs;
        std::optional<std::string> earlier;  // what the destination held before
        ports::HttpOutcome outcome;
        bool saved;
    };
    // The outcome and the saving are separate: a 404 counts as answered but must not touch the
    // destination. The stalled cases break off after part of the image, when writing straight to
    // the destination would already have damaged an older file.
    const std::vector<Case> cases{
        {"a 200 answer is saved", "/image.png", kAmpleTimeoutMs, std::nullopt, ports::HttpOutcome::Answered,
         true},
        {"a 200 answer replaces an older file", "/image.png", kAmpleTimeoutMs, "old",
         ports::HttpOutcome::Answered, true},
        {"a 404 answer is not saved", "/missing.png", kAmpleTimeoutMs, std::nullopt,
         ports::HttpOutcome::Answered, false},
        {"a 404 answer leaves the older file", "/missing.png", kAmpleTimeoutMs, "old",
         ports::HttpOutcome::Answered, false},
        {"a time-out halfway leaves nothing", "/stalling.png", kShortTimeoutMs, std::nullopt,
         ports::HttpOutcome::TimedOut, false},
        {"a time-out halfway leaves the older file", "/stalling.png", kShortTimeoutMs, "old",
         ports::HttpOutcome::TimedOut, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a folder of its own, "1", "2" and so on, so the count of files at the end
        // sees nothing from the cases before it.
        QDir folder(dir.filePath(QString::number(++n)));
        // Naming a folder does not create it; making "." creates the folder itself.
        ASSERT_TRUE(folder.mkpath("."));
        const QString destination = folder.filePath("map.png");
        if (c.earlier) {
            // The inner scope closes the file, so the old content is on disk before the download
            // starts.
            QFile file(destination);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(c.earlier->data(), static_cast<qint64>(c.earlier->size()));
        }

        const auto results = downloadAndWait(server.url(c.path), destination, c.timeoutMs);
        roundTrip();
        ASSERT_EQ(results.size(), 1u);
        EXPECT_EQ(results[0].outcome, c.outcome);
        EXPECT_EQ(results[0].saved, c.saved);

        QFile file(destination);
        if (c.saved) {
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            // The whole content is compared, so a file of the right length with wrong bytes fails
            // too.
            EXPECT_EQ(file.readAll().toStdString(), kImage);
        } else if (c.earlier) {
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            EXPECT_EQ(file.readAll().toStdString(), *c.earlier);
        } else {
            EXPECT_FALSE(file.exists());
        }
        // No temporary file of the save is left behind either.
        EXPECT_EQ(folder.entryList(QDir::Files | QDir::Hidden).size(), (c.saved || c.earlier) ? 1 : 0);
    }
}

TEST_F(QtHttpTest, ADownloadIntoAMissingFolderFailsWithoutSaving) {
    // The folder "absent" is never made. The server answers normally, so what fails is the
    // writing, and the result has to say so in its error text.
    const auto results =
        downloadAndWait(server.url("/image.png"), dir.filePath("absent/map.png"), kAmpleTimeoutMs);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_FALSE(results[0].saved);
    EXPECT_FALSE(results[0].error.empty());
}

TEST_F(QtHttpTest, AThrowingHandlerIsCaughtByTheGuard) {
    ports::HttpRequest request;
    request.url = server.url("/echo");
    bool called = false;
    http.send(request, [&](const ports::HttpResponse&) {
        // Set before the throw, as nothing after it would run and the wait below would never end.
        called = true;
        throw std::runtime_error("handler broke");
    });
    ASSERT_TRUE(spinUntil([&] { return called; }));
    EXPECT_TRUE(log.contains("Handling the unhandled error handler broke"));
    // The adapter has to go on serving requests after a handler has thrown.
    roundTrip();
}

TEST_F(QtHttpTest, DestroyingTheAdapterDropsPendingAnswers) {
    bool called = false;
    {
        // A second adapter is used so that it can be destroyed in the middle of a request while
        // the fixture's own stays usable.
        QtHttp shortLived(guard);
        ports::HttpRequest request;
        request.url = server.url("/slow");
        shortLived.send(request, [&](const ports::HttpResponse&) { called = true; });
        // Gives the request a chance to get under way, so that the destructor meets a pending one.
        testing::drainEvents();
    }
    // The server answers this on another thread while "/slow" is still held back, which gives a
    // wrongly kept handler time to be called.
    roundTrip();
    EXPECT_FALSE(called);
}

}  // namespace
}  // namespace pacelink::desktop
