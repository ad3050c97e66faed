// The one guard around every dispatched callback: an exception is logged with its text and
// the event loop carries on.

#include <gtest/gtest.h>

#include <stdexcept>

#include "engine/headless/RecordingLog.h"
#include "engine/headless/VirtualScheduler.h"
#include "engine/ports/ErrorGuard.h"

namespace pacelink::ports {
namespace {

TEST(ErrorGuardTest, LogsWhatEscapesAndCarriesOn) {
    struct Case {
        const char* name;
        std::function<void()> body;
        std::string expectedLine;
    };
    // What derives from std::exception is logged with its what() text. The thrown int carries
    // none, so it needs a separate catch-all and a fixed text.
    const std::vector<Case> cases = {
        {"standard exception", [] { throw std::runtime_error("bad frame"); },
         "Handling the unhandled error bad frame"},
        {"logic error", [] { throw std::out_of_range("index 7"); }, "Handling the unhandled error index 7"},
        {"anything else", [] { throw 42; }, "Handling the unhandled error unknown exception"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        virtualports::RecordingLog log;
        ErrorGuard guard(log);
        guard.run(c.body);
        ASSERT_EQ(log.lines.size(), 1u);
        EXPECT_EQ(log.lines[0], c.expectedLine);
    }
}

TEST(ErrorGuardTest, QuietCallbacksAndEmptyOnesLogNothing) {
    virtualports::RecordingLog log;
    ErrorGuard guard(log);
    int ran = 0;
    guard.run([&] { ++ran; });
    // Calling an empty std::function throws std::bad_function_call. The guard has to test for it
    // first, or the log checked below would hold a line.
    guard.run(nullptr);
    EXPECT_EQ(ran, 1);
    EXPECT_TRUE(log.lines.empty());
}

TEST(ErrorGuardTest, ATimerThatThrowsDoesNotStopLaterTimers) {
    virtualports::RecordingLog log;
    ErrorGuard guard(log);
    virtualports::VirtualScheduler scheduler(&guard);
    std::vector<std::int64_t> ran;
    // Both timers are due at 10 and run in the order they were set, so the failing one comes first
    // and would take the second down with it if the guard let the exception through.
    scheduler.after(10, [] { throw std::runtime_error("timer broke"); });
    scheduler.after(10, [&] { ran.push_back(scheduler.nowMs()); });
    scheduler.after(20, [&] {
        // A timer set before the throw remains set, and it counts from the time of the callback:
        // 20 + 5 = 25.
        scheduler.after(5, [&] { ran.push_back(scheduler.nowMs()); });
        throw std::runtime_error("after setting a timer");
    });
    scheduler.advance(100);
    EXPECT_EQ(ran, (std::vector<std::int64_t>{10, 25}));
    EXPECT_EQ(log.lines, (std::vector<std::string>{"Handling the unhandled error timer broke",
                                                   "Handling the unhandled error after setting a timer"}));
}

}  // namespace
}  // namespace pacelink::ports
