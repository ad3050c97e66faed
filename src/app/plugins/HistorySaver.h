#pragma once
// Writes the history records of finished workouts, and keeps the ones that meet a store
// held by another program until they can be written.
//
// Contract:
// - Thread: the event thread. `save` writes at once when it can; a record that meets a
//   lock waits in memory, in the order saved, and is tried again on timers: every
//   kQuickRetryMs for kQuickRetries tries without a word, then every kSlowRetryMs.
// - The user hears once that the workout is kept and will be saved when the store is
//   free, and hears again when it has been saved. A record that fails for any other
//   reason is given up with the alert that it could not be saved.
// - `saveBeforeExit` tries the waiting records one last time when the app ends and logs
//   every one that is lost.
// - `onWritten`, given with a record, runs once that record is in the store, and never
//   for a record that is given up or lost.
// - Ownership: borrows the store and the ports, which must outlive it. Timers still due
//   after it is gone do nothing.

#include <cstdint>
#include <deque>
#include <functional>
#include <string>

#include "app/plugins/database.h"
#include "engine/ports/Lifetime.h"
#include "engine/ports/Log.h"
#include "engine/ports/NativeAlert.h"
#include "engine/ports/Scheduler.h"

namespace pacelink::plugins {

class HistorySaver {
public:
    static constexpr std::int64_t kQuickRetryMs = 500;
    static constexpr int kQuickRetries = 8;
    static constexpr std::int64_t kSlowRetryMs = 5000;

    // `title` gives the alerts' title in the active language when they are shown.
    HistorySaver(Database& database, ports::Scheduler& scheduler, ports::NativeAlert& alerts, ports::Log& log,
                 std::function<std::string()> title);

    void save(const HistoryRow& row, std::function<void()> onWritten = {});
    void saveBeforeExit();
    std::size_t waiting() const { return waiting_.size(); }

private:
    void retry();
    void scheduleRetry();
    // Writes the oldest waiting records; false when the store is still held.
    bool writeWaiting();
    void tell(const std::string& message);

    Database& database_;
    ports::Scheduler& scheduler_;
    ports::NativeAlert& alerts_;
    ports::Log& log_;
    std::function<std::string()> title_;
    struct Waiting {
        HistoryRow row;
        std::function<void()> onWritten;
    };
    std::deque<Waiting> waiting_;
    int tries_ = 0;
    bool scheduled_ = false;
    bool toldKept_ = false;
    ports::Lifetime lifetime_{scheduler_};
};

}  // namespace pacelink::plugins
