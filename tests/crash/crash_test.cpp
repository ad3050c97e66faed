// The crash test: a child process (crash_child) runs workouts through the real app and store
// while it is killed with SIGKILL, at every write and sync of the data.db files in turn,
// before and after each, and at random moments. After every kill the store is opened the
// way the app opens it, and then:
// - it is not moved aside, and the user is told nothing;
// - every record the child acknowledged is there, column for column;
// - SQLite's integrity check says ok.
//
//   crash_test --child PATH [--kills N] [--seed S]
//
// It prints the kills, the rows lost and the stores moved aside, and fails on any loss.

#include <fcntl.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "../unit/app/StoreChecks.h"
#include "app/plugins/database.h"
#include "engine/headless/DiskFiles.h"
#include "engine/headless/RecordedAlerts.h"
#include "engine/headless/RecordingLog.h"
#include "engine/headless/VirtualScheduler.h"
#include "engine/ports/ErrorGuard.h"

namespace {

namespace fs = std::filesystem;
using namespace pacelink;

constexpr int kWorkoutsPerChild = 3;

struct ChildRun {
    bool killed = false;
    std::vector<nlohmann::json> acknowledged;
    std::uint64_t operations = 0;  // from "done", when it got there
    double seconds = 0;
};

// Runs the child to its end, to its own kill, or until `killAfter` passes and it is killed.
ChildRun runChild(const std::string& child, const std::string& documents, std::uint64_t killAt,
                  const char* when, std::chrono::microseconds killAfter) {
    int out[2];
    if (pipe(out) != 0) std::exit(3);
    const auto started = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        const std::string at = std::to_string(killAt);
        const std::string count = std::to_string(kWorkoutsPerChild);
        execl(child.c_str(), child.c_str(), documents.c_str(), count.c_str(), at.c_str(), when,
              static_cast<char*>(nullptr));
        _exit(127);
    }
    close(out[1]);
    if (killAfter.count() > 0) {
        std::this_thread::sleep_for(killAfter);
        kill(pid, SIGKILL);
    }
    std::string text;
    char buffer[65536];
    for (ssize_t got; (got = read(out[0], buffer, sizeof buffer)) > 0;) text.append(buffer, got);
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);

    ChildRun run;
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    run.killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    if (!run.killed && !(WIFEXITED(status) && WEXITSTATUS(status) == 0)) {
        std::fprintf(stderr, "crash test: the child failed (status %d)\n", status);
        std::exit(1);
    }
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("ack ", 0) == 0) {
            // A line cut by the kill was never a whole acknowledgement.
            const auto row = nlohmann::json::parse(line.substr(4), nullptr, false);
            if (!row.is_discarded()) run.acknowledged.push_back(row);
        } else if (line.rfind("done ", 0) == 0) {
            run.operations = std::strtoull(line.c_str() + 5, nullptr, 10);
        }
    }
    return run;
}

struct Verdict {
    int rowsLost = 0;
    int movedAside = 0;
    int alerts = 0;
    int integrityFailures = 0;
};

// Opens the store as the app does at its next start and checks every acknowledged row.
void verify(const std::string& root, const std::map<std::int64_t, nlohmann::json>& acknowledged, Verdict& verdict) {
    virtualports::DiskFiles files({root + "/resources", root + "/documents", root + "/temporary"});
    virtualports::RecordingLog log;
    ports::ErrorGuard guard(log);
    virtualports::RecordedAlerts alerts(guard);
    virtualports::VirtualScheduler scheduler(&guard);
    {
        plugins::Database store(files, log, alerts, scheduler);
        store.open();
        std::map<std::int64_t, nlohmann::json> stored;
        for (auto& row : store.dumpTable("history")) stored[row["id"].get<std::int64_t>()] = row;
        for (const auto& [id, row] : acknowledged) {
            const auto found = stored.find(id);
            if (found == stored.end() || nlohmann::json(found->second) != row) {
                ++verdict.rowsLost;
                std::fprintf(stderr, "crash test: acknowledged row %lld is %s\n", static_cast<long long>(id),
                             found == stored.end() ? "missing" : "changed");
            }
        }
        store.close();
    }
    for (const auto& alert : alerts.shown) {
        ++verdict.alerts;
        std::fprintf(stderr, "crash test: the user was told: %s\n", alert.message.c_str());
    }
    for (const auto& entry : fs::directory_iterator(root + "/documents")) {
        if (entry.path().filename().string().find(".corrupt-") != std::string::npos) {
            ++verdict.movedAside;
            fs::remove(entry.path());
        }
    }
    const std::string checked = testing::integrityCheck(root + "/documents/data.db");
    if (checked != "ok") {
        ++verdict.integrityFailures;
        std::fprintf(stderr, "crash test: integrity check: %s\n", checked.c_str());
    }
}

struct Lane {
    int kills = 0;
    int counterKills = 0;
    int randomKills = 0;
    std::uint64_t operations = 0;
    std::size_t acknowledged = 0;
    Verdict verdict;
};

// One documents folder, killed `wantedKills` times.
Lane runLane(const std::string& child, int wantedKills, unsigned seed) {
    const std::string root = virtualports::makeTemporaryDirectory("pacelink-crash");
    const std::string documents = root + "/documents";
    std::mt19937 random(seed);
    std::map<std::int64_t, nlohmann::json> acknowledged;
    Lane lane;

    // One run without a kill tells how many writes and syncs a run makes and how long it takes.
    const ChildRun calibration = runChild(child, documents, 0, "before", {});
    for (const auto& row : calibration.acknowledged) acknowledged[row["id"].get<std::int64_t>()] = row;
    lane.operations = std::max<std::uint64_t>(calibration.operations, 1);
    const auto runTime = std::chrono::microseconds(static_cast<long long>(calibration.seconds * 1e6));

    std::uint64_t next = 0;
    for (int attempt = 0; lane.kills < wantedKills && attempt < wantedKills * 4; ++attempt) {
        ChildRun run;
        if (attempt % 4 == 3) {
            // A random moment within a run.
            std::uniform_int_distribution<long long> moment(1, std::max<long long>(runTime.count(), 2));
            run = runChild(child, documents, 0, "before", std::chrono::microseconds(moment(random)));
            if (run.killed) ++lane.randomKills;
        } else {
            // Every write and sync in turn, first dying before it, then after it.
            const std::uint64_t at = next % lane.operations + 1;
            const char* when = (next / lane.operations) % 2 == 0 ? "before" : "after";
            ++next;
            run = runChild(child, documents, at, when, {});
            if (run.killed) ++lane.counterKills;
        }
        for (const auto& row : run.acknowledged) acknowledged[row["id"].get<std::int64_t>()] = row;
        if (run.killed) ++lane.kills;
        verify(root, acknowledged, lane.verdict);
    }
    lane.acknowledged = acknowledged.size();
    std::error_code ec;
    fs::remove_all(root, ec);
    return lane;
}

}  // namespace

int main(int argc, char** argv) {
    std::string child;
    int wantedKills = 200;
    unsigned seed = 1;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string flag = argv[i];
        if (flag == "--child") child = argv[i + 1];
        if (flag == "--kills") wantedKills = std::atoi(argv[i + 1]);
        if (flag == "--seed") seed = static_cast<unsigned>(std::strtoul(argv[i + 1], nullptr, 10));
    }
    if (child.empty()) {
        std::fprintf(stderr, "usage: crash_test --child PATH [--kills N] [--seed S]\n");
        return 2;
    }
    // Four folders at once, each with its own child, keep the run short on a shared machine.
    constexpr int kLanes = 4;
    std::vector<Lane> lanes(kLanes);
    std::vector<std::thread> threads;
    for (int i = 0; i < kLanes; ++i) {
        const int share = wantedKills / kLanes + (i < wantedKills % kLanes ? 1 : 0);
        threads.emplace_back([&, i, share] { lanes[i] = runLane(child, share, seed + static_cast<unsigned>(i)); });
    }
    for (auto& thread : threads) thread.join();

    Lane total;
    for (const Lane& lane : lanes) {
        total.kills += lane.kills;
        total.counterKills += lane.counterKills;
        total.randomKills += lane.randomKills;
        total.operations = std::max(total.operations, lane.operations);
        total.acknowledged += lane.acknowledged;
        total.verdict.rowsLost += lane.verdict.rowsLost;
        total.verdict.movedAside += lane.verdict.movedAside;
        total.verdict.alerts += lane.verdict.alerts;
        total.verdict.integrityFailures += lane.verdict.integrityFailures;
    }
    std::printf(
        "crash test: %d kills (%d at a write or sync, of about %llu a run, %d at random moments), %zu rows "
        "acknowledged, %d rows lost, %d stores moved aside, %d alerts, %d integrity failures\n",
        total.kills, total.counterKills, static_cast<unsigned long long>(total.operations), total.randomKills,
        total.acknowledged, total.verdict.rowsLost, total.verdict.movedAside, total.verdict.alerts,
        total.verdict.integrityFailures);
    const bool sound = total.kills >= wantedKills && total.verdict.rowsLost == 0 && total.verdict.movedAside == 0 &&
                       total.verdict.alerts == 0 && total.verdict.integrityFailures == 0;
    return sound ? 0 : 1;
}
