/*
 * Keeps a queue of workout records and writes it from the front, stopping at the first record that
 * finds the store in use. Saving, retrying and the last attempt at exit all go through the same
 * drain, and a flag holds the retries to one pending timer. The try count sets the pace and the
 * moment the user is told; it and the told flag are reset when a drain empties the queue.
 */
#include "app/plugins/HistorySaver.h"

#include <utility>

namespace pacelink::plugins {

namespace {

constexpr const char* kNotSaved = "The workout could not be saved.";
constexpr const char* kKept =
    "The workout data is in use by another program. The workout is kept and saved as soon as the data is "
    "free; it is lost if the app is closed before then.";
constexpr const char* kSavedLater = "The workout that was kept has now been saved.";

}  // namespace

HistorySaver::HistorySaver(Database& database, ports::Scheduler& scheduler, ports::NativeAlert& alerts,
                           ports::Log& log, std::function<std::string()> title)
    : database_(database), scheduler_(scheduler), alerts_(alerts), log_(log), title_(std::move(title)) {}

void HistorySaver::save(const HistoryRow& row, std::function<void()> onWritten) {
    waiting_.push_back({row, std::move(onWritten)});
    // A record never overtakes one that is still waiting.
    if (waiting_.size() > 1) return;
    if (!writeWaiting()) scheduleRetry();
}

bool HistorySaver::writeWaiting() {
    while (!waiting_.empty()) {
        const WriteResult result = database_.insertHistory(waiting_.front().row);
        if (!result && result.problem == WriteProblem::InUse) {
            if (tries_ == 0) log_.write("The workout is kept until the store is free: " + result.error);
            return false;
        }
        // The callback is taken out before the pop destroys its record, and runs after it, so
        // `waiting` no longer counts the record by then.
        const std::function<void()> onWritten = std::move(waiting_.front().onWritten);
        waiting_.pop_front();
        if (result && onWritten) onWritten();
        if (!result) {
            // The record is lost: say so, rather than leave as if it had been kept.
            log_.write("The workout could not be saved: " + result.error);
            tell(kNotSaved);
        } else if (toldKept_) {
            log_.write("The workout that was kept is saved");
            tell(kSavedLater);
        }
    }
    tries_ = 0;
    toldKept_ = false;
    return true;
}

void HistorySaver::scheduleRetry() {
    if (scheduled_) return;
    scheduled_ = true;
    // The failed write in `save` is not counted, so a lock met at 0 ms is tried every 500 ms up to
    // 4000 ms; the eighth failed retry brings the alert, and the next try comes at 9000 ms.
    const std::int64_t delay = tries_ < kQuickRetries ? kQuickRetryMs : kSlowRetryMs;
    lifetime_.after(delay, [this] {
        scheduled_ = false;
        retry();
    });
}

void HistorySaver::retry() {
    if (writeWaiting()) return;
    ++tries_;
    if (tries_ == kQuickRetries && !toldKept_) {
        toldKept_ = true;
        tell(kKept);
    }
    scheduleRetry();
}

void HistorySaver::saveBeforeExit() {
    if (waiting_.empty() || writeWaiting()) return;
    log_.write("The app ends with " + std::to_string(waiting_.size()) +
               " workout(s) not saved: the store is in use by another program");
    // A retry timer still due finds the queue empty and sets no further one.
    waiting_.clear();
}

void HistorySaver::tell(const std::string& message) {
    alerts_.show(title_(), message, {"OK"}, [](int) {});
}

}  // namespace pacelink::plugins
