// The child of the crash test: the whole app, headless, runs quick-start workouts on a
// simulated treadmill and saves them through the real store, on the documents folder it is
// given. Each record that the store has committed is acknowledged on stdout as one line,
// "ack ROW", ROW being the row as JSON, before the next workout starts. After the last one
// the app receives the exit event, so that the store closes with its checkpoint, and the
// child writes "done COUNT" with the number of store writes and syncs it made.
//
//   crash_child DOCUMENTS WORKOUTS KILL_AT before|after
//
// KILL_AT 0 runs to the end; otherwise the child kills itself at that write or sync of a
// data.db file, before or after it.

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include "KillingVfs.h"
#include "app/plugins/database.h"
#include "headless/Driver.h"

namespace {

constexpr const char* kWorkout =
    "tap quick\nadvance 1300\ntap startBtn\nadvance 19000\ntap back\nadvance 2000\n";

void say(const std::string& line) {
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    using namespace pacelink;
    if (argc != 5) {
        std::fprintf(stderr, "usage: crash_child DOCUMENTS WORKOUTS KILL_AT before|after\n");
        return 2;
    }
    const int workouts = std::atoi(argv[2]);
    crash::install(std::strtoull(argv[3], nullptr, 10),
                   std::string(argv[4]) == "after" ? crash::KillWhen::After : crash::KillWhen::Before);

    std::string problem;
    const auto options = driver::parseOptions({"--documents", argv[1], "--console", "sim:treadmill"}, problem);
    if (!options) {
        std::fprintf(stderr, "crash_child: %s\n", problem.c_str());
        return 2;
    }
    std::ostringstream events;
    driver::Driver driver(*options, events);
    const auto run = [&](const std::string& script) {
        std::istringstream lines(script);
        for (std::string line; std::getline(lines, line);) driver.run(line);
        events.str("");
    };
    run("advance 3400\nconnect\nadvance 3200\n");

    std::int64_t acknowledged = 0;
    for (const auto& row : driver.app().database().dumpTable("history")) {
        acknowledged = std::max<std::int64_t>(acknowledged, row["id"].get<std::int64_t>());
    }
    for (int n = 0; n < workouts; ++n) {
        run(kWorkout);
        for (const auto& row : driver.app().database().dumpTable("history")) {
            const std::int64_t id = row["id"].get<std::int64_t>();
            if (id <= acknowledged) continue;
            acknowledged = id;
            say("ack " + row.dump());
        }
    }
    run("system exit\n");
    say("done " + std::to_string(crash::operations()));
    return 0;
}
