/*
 * Checks that a QtLocation answers each location request once and from the event loop, whether its
 * source gives a fix, fails, stays silent or does not exist. A test hands the location a factory
 * for a scripted source and keeps a raw pointer to what the factory built, so that the source's
 * own request count can be read afterwards. The source replies through a zero timer, so its
 * answers arrive only while the test spins the loop.
 */
#include "desktop/adapters/QtLocation.h"

#include <gtest/gtest.h>

#include <QTimer>
#include <optional>
#include <vector>

#include "engine/headless/RecordingLog.h"
#include "support/EventLoop.h"

namespace pacelink::desktop {
namespace {

using testing::spinUntil;

// Silence emits nothing, so the code under test has to end such a request by itself.
enum class Reply { Fix, InvalidFix, Error, Silence };

// A position source that answers each request the way a test chooses, from the loop.
class FakeSource : public QGeoPositionInfoSource {
public:
    // Passing the parent on lets Qt delete the source together with it; the tests never delete
    // one.
    FakeSource(QObject* parent, Reply reply) : QGeoPositionInfoSource(parent), reply_(reply) {}

    QGeoPositionInfo lastKnownPosition(bool) const override { return {}; }
    PositioningMethods supportedPositioningMethods() const override { return AllPositioningMethods; }
    int minimumUpdateInterval() const override { return 0; }
    Error error() const override { return NoError; }
    void startUpdates() override {}
    void stopUpdates() override {}
    // Counts at the call but replies from a zero timer, since an emit here would reach the
    // receiver while it is still inside requestUpdate. The timer's context is this object, so a
    // source destroyed first never replies.
    void requestUpdate(int) override {
        ++requests;
        QTimer::singleShot(0, this, [this] {
            switch (reply_) {
                case Reply::Fix:
                    // The empty timestamp makes QGeoPositionInfo::isValid() false even here, so
                    // the case that expects a fix passes only if the coordinate alone is judged.
                    emit positionUpdated(QGeoPositionInfo(QGeoCoordinate(39.915, 116.404), {}));
                    break;
                case Reply::InvalidFix:
                    emit positionUpdated(QGeoPositionInfo());
                    break;
                case Reply::Error:
                    emit errorOccurred(AccessError);
                    break;
                case Reply::Silence:
                    break;
            }
        });
    }

    int requests = 0;

private:
    Reply reply_;
};

TEST(QtLocation, AnswersEachRequestOnce) {
    struct Case {
        const char* name;
        std::optional<Reply> reply;  // nothing: there is no source at all
        bool fix;
    };
    const std::vector<Case> cases{
        {"a fix", Reply::Fix, true},
        {"a fix without a valid coordinate", Reply::InvalidFix, false},
        {"the user refused", Reply::Error, false},
        {"a source that never answers", Reply::Silence, false},
        {"no source", std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        virtualports::RecordingLog log;
        ports::ErrorGuard guard{log};
        FakeSource* made = nullptr;
        QtLocation location(guard, [&](QObject* parent) -> QGeoPositionInfoSource* {
            // Without a source made stays null, and the request count below is skipped.
            if (!c.reply) return nullptr;
            return made = new FakeSource(parent, *c.reply);
        });
        std::vector<std::optional<ports::LocationFix>> answers;
        location.requestFix(10, [&](const auto& fix) { answers.push_back(fix); });
        EXPECT_TRUE(answers.empty()) << "answered inside requestFix";
        ASSERT_TRUE(spinUntil([&] { return !answers.empty(); }));
        // The wait ends at the first answer; running what is still queued lets a duplicate show up
        // in the count.
        testing::drainEvents();
        ASSERT_EQ(answers.size(), 1u);
        EXPECT_EQ(answers[0].has_value(), c.fix);
        if (c.fix) {
            EXPECT_DOUBLE_EQ(answers[0]->latitude, 39.915);
            EXPECT_DOUBLE_EQ(answers[0]->longitude, 116.404);
        }
        if (made) {
            EXPECT_EQ(made->requests, 1);
        }
    }
}

TEST(QtLocation, RequestsWhileOneRunsShareItsAnswer) {
    virtualports::RecordingLog log;
    ports::ErrorGuard guard{log};
    FakeSource* made = nullptr;
    QtLocation location(guard, [&](QObject* parent) { return made = new FakeSource(parent, Reply::Fix); });
    int answered = 0;
    location.requestFix(1000, [&](const auto& fix) { answered += fix.has_value(); });
    // The loop has not run since the first call, so that request is still open. An answer with a
    // fix adds 1 and an empty one 0, so 2 means both callers got the fix.
    location.requestFix(1000, [&](const auto& fix) { answered += fix.has_value(); });
    ASSERT_TRUE(spinUntil([&] { return answered == 2; }));
    EXPECT_EQ(made->requests, 1);

    // A later request asks the source again.
    location.requestFix(1000, [&](const auto& fix) { answered += fix.has_value(); });
    ASSERT_TRUE(spinUntil([&] { return answered == 3; }));
    EXPECT_EQ(made->requests, 2);
}

}  // namespace
}  // namespace pacelink::desktop
