// What the desktop app costs while it runs in real time, measured on the real executable
// with its window painted offscreen at 1140 by 640: the share of one core and the
// resident memory over a minute of
//   - the menu idling (target: under 2 % and 64 MB),
//   - a quick-start workout on the simulated treadmill (target: under 1 % and 64 MB),
//   - the same with the heart-rate chart shown, which scrolls all the time.
// Each case runs `pacelink --script` with a script that gets to the state, then measures
// the process's CPU time from /proc between two points a minute apart, and how often the
// event thread woke (its voluntary context switches) in that minute; the case with the
// chart also reports its CPU as a multiple of the plain quick start's, measured just
// before it in the same run. A case takes a little over a minute; the whole program about
// four.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

constexpr int kSettleSeconds = 14;  // start-up, the menu's intro, the countdown
constexpr int kMeasureSeconds = 60;

const std::string kToMenu = "advance 3400\nconnect\nadvance 3800\n";
const std::string kQuickStart = kToMenu + "tap quick\nadvance 1500\ntap startBtn\n";

struct Sample {
    double cpuSeconds = 0;
    double residentMb = 0;
    double eventThreadWakes = 0;
};

// The plain quick start's share of a core, for the chart case's ratio; 0 until measured.
double plainQuickStartPercent = 0;

// The voluntary context switches of the process's main thread, the event thread: each is a
// wait for the next event that ended.
double wakesOf(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("voluntary_ctxt_switches:", 0) == 0) return std::stod(line.substr(line.find(':') + 1));
    }
    return 0;
}

Sample sample(pid_t pid) {
    Sample result;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    const std::string line((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The fields after the command name, which is in parentheses and may hold blanks.
    std::istringstream fields(line.substr(line.rfind(')') + 2));
    std::vector<std::string> values((std::istream_iterator<std::string>(fields)),
                                    std::istream_iterator<std::string>());
    if (values.size() > 22) {
        const double ticks = static_cast<double>(sysconf(_SC_CLK_TCK));
        result.cpuSeconds = (std::stod(values[11]) + std::stod(values[12])) / ticks;
        result.residentMb =
            std::stod(values[21]) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
    }
    result.eventThreadWakes = wakesOf(pid);
    return result;
}

// Gives the share of one core that the case used.
double measure(benchmark::State& state, const std::string& script) {
    char scriptPath[] = "/tmp/pacelink-bench-XXXXXX";
    const int fd = mkstemp(scriptPath);
    if (fd < 0) {
        state.SkipWithError("no temporary file for the script");
        return 0;
    }
    double percent = 0;
    const std::string text =
        script + "advance " + std::to_string((kSettleSeconds + kMeasureSeconds + 5) * 1000) + "\n";
    if (write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
        state.SkipWithError("short write");
    close(fd);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Each case gets a store of its own: the workouts that the cases save, and a journal
    // left by a case ended mid-workout, must never reach the user's own history or offer
    // the next case a left-over workout.
    char documents[] = "/tmp/pacelink-bench-documents-XXXXXX";
    if (mkdtemp(documents) == nullptr) {
        state.SkipWithError("no temporary folder for the documents");
        unlink(scriptPath);
        return 0;
    }
    for (auto _ : state) {
        std::vector<std::string> args = {PACELINK_DESKTOP_EXE, "--script", scriptPath, "--documents", documents};
        std::vector<char*> argv;
        for (auto& arg : args) argv.push_back(arg.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t quiet;
        posix_spawn_file_actions_init(&quiet);
        posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
        pid_t pid = 0;
        const int spawned = posix_spawn(&pid, argv[0], &quiet, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&quiet);
        if (spawned != 0) {
            state.SkipWithError("the desktop app would not start");
            break;
        }
        std::this_thread::sleep_for(std::chrono::seconds(kSettleSeconds));
        const Sample before = sample(pid);
        std::this_thread::sleep_for(std::chrono::seconds(kMeasureSeconds));
        const Sample after = sample(pid);
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
        percent = 100 * (after.cpuSeconds - before.cpuSeconds) / kMeasureSeconds;
        state.counters["core_percent"] = percent;
        state.counters["resident_MB"] = after.residentMb;
        state.counters["wakes_per_s"] = (after.eventThreadWakes - before.eventThreadWakes) / kMeasureSeconds;
    }
    unlink(scriptPath);
    std::filesystem::remove_all(documents);
    return percent;
}

void BM_MenuIdle(benchmark::State& state) {
    measure(state, kToMenu);
}
BENCHMARK(BM_MenuIdle)->Iterations(1)->Unit(benchmark::kSecond);

void BM_QuickStartWorkout(benchmark::State& state) {
    plainQuickStartPercent = measure(state, kQuickStart);
}
BENCHMARK(BM_QuickStartWorkout)->Iterations(1)->Unit(benchmark::kSecond);

void BM_QuickStartWorkoutWithTheHeartChart(benchmark::State& state) {
    const double percent = measure(state, kQuickStart + "advance 5000\ntap heartButton\n");
    if (plainQuickStartPercent > 0) state.counters["times_plain_quick_start"] = percent / plainQuickStartPercent;
}
BENCHMARK(BM_QuickStartWorkoutWithTheHeartChart)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
