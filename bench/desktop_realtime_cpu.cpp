// What the desktop app costs while it runs in real time, measured on the real executable
// with its window painted offscreen at 1140 by 640: the share of one core and the
// resident memory over a minute of
//   - the menu idling (target: under 2 % and 64 MB),
//   - a quick-start workout on the simulated treadmill (target: under 1 % and 64 MB),
//   - the same with the heart-rate chart shown, which scrolls all the time,
//   - and, for scale, the least that a frame at the chart's pace costs on this machine: a
//     bare Qt widget, offscreen at the same size, that wakes on the display's frame grid
//     and repaints a marker-sized rectangle through Qt's backing store, and nothing else.
// Each case runs `pacelink --script` with a script that gets to the state, then measures
// the process's CPU time from /proc between two points a minute apart, and how often the
// event thread woke (its voluntary context switches) in that minute; the case with the
// chart and the bare widget also report their CPU as a multiple of the plain quick start's,
// measured just before them in the same run. The bare widget is this program itself, run
// with `--bare-widget`. A case takes a little over a minute; the whole program about five.

#include <benchmark/benchmark.h>
#include <fcntl.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <QApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "desktop/adapters/QtScheduler.h"

extern char** environ;

namespace {

constexpr int kSettleSeconds = 14;  // start-up, the menu's intro, the countdown
constexpr int kMeasureSeconds = 60;

const std::string kToMenu = "advance 3400\nconnect\nadvance 3800\n";
const std::string kQuickStart = kToMenu + "tap quick\nadvance 1500\ntap startBtn\n";

struct Sample {
    // The CPU time of each of the process's threads, by thread id.
    std::map<std::string, double> threadSeconds;
    double residentMb = 0;
    double eventThreadWakes = 0;
};

// The CPU time that the process's threads spent between two samples. The kernel keeps it in
// nanoseconds for each thread, where the process's own figure counts clock ticks of 10 ms,
// which would leave the plain quick start's few dozen milliseconds a minute uncertain by a
// tenth. A thread that began in between counts whole; one that ended in between is lost
// with the little it ran, since the busy threads live as long as the process.
double cpuSecondsBetween(const Sample& before, const Sample& after) {
    double seconds = 0;
    for (const auto& [thread, spent] : after.threadSeconds) {
        const auto earlier = before.threadSeconds.find(thread);
        seconds += spent - (earlier == before.threadSeconds.end() ? 0 : earlier->second);
    }
    return seconds;
}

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
    const std::filesystem::path tasks = "/proc/" + std::to_string(pid) + "/task";
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
        // The first field is the time run on a CPU, in nanoseconds.
        std::ifstream schedstat(task.path() / "schedstat");
        double nanoseconds = 0;
        if (schedstat >> nanoseconds)
            result.threadSeconds[task.path().filename().string()] = nanoseconds / 1e9;
    }
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    const std::string line((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The fields after the command name, which is in parentheses and may hold blanks.
    std::istringstream fields(line.substr(line.rfind(')') + 2));
    std::vector<std::string> values((std::istream_iterator<std::string>(fields)),
                                    std::istream_iterator<std::string>());
    if (values.size() > 22) {
        result.residentMb =
            std::stod(values[21]) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
    }
    result.eventThreadWakes = wakesOf(pid);
    return result;
}

// Gives the share of one core that the process started with `args` used.
double measureProcess(benchmark::State& state, std::vector<std::string> args) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    double percent = 0;
    for (auto _ : state) {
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
            state.SkipWithError("the program to measure would not start");
            break;
        }
        std::this_thread::sleep_for(std::chrono::seconds(kSettleSeconds));
        const Sample before = sample(pid);
        std::this_thread::sleep_for(std::chrono::seconds(kMeasureSeconds));
        const Sample after = sample(pid);
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
        percent = 100 * cpuSecondsBetween(before, after) / kMeasureSeconds;
        state.counters["core_percent"] = percent;
        state.counters["resident_MB"] = after.residentMb;
        state.counters["wakes_per_s"] = (after.eventThreadWakes - before.eventThreadWakes) / kMeasureSeconds;
    }
    return percent;
}

// Gives the share of one core that the desktop app used on `script`.
double measure(benchmark::State& state, const std::string& script) {
    char scriptPath[] = "/tmp/pacelink-bench-XXXXXX";
    const int fd = mkstemp(scriptPath);
    if (fd < 0) {
        state.SkipWithError("no temporary file for the script");
        return 0;
    }
    const std::string text =
        script + "advance " + std::to_string((kSettleSeconds + kMeasureSeconds + 5) * 1000) + "\n";
    if (write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
        state.SkipWithError("short write");
    close(fd);
    // Each case gets a store of its own: the workouts that the cases save, and a journal
    // left by a case ended mid-workout, must never reach the user's own history or offer
    // the next case a left-over workout.
    char documents[] = "/tmp/pacelink-bench-documents-XXXXXX";
    if (mkdtemp(documents) == nullptr) {
        state.SkipWithError("no temporary folder for the documents");
        unlink(scriptPath);
        return 0;
    }
    const double percent =
        measureProcess(state, {PACELINK_DESKTOP_EXE, "--script", scriptPath, "--documents", documents});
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
    if (plainQuickStartPercent > 0)
        state.counters["times_plain_quick_start"] = percent / plainQuickStartPercent;
}
BENCHMARK(BM_QuickStartWorkoutWithTheHeartChart)->Iterations(1)->Unit(benchmark::kSecond);

void BM_BareWidgetAtTheChartsPace(benchmark::State& state) {
    const double percent = measureProcess(state, {"/proc/self/exe", "--bare-widget"});
    if (plainQuickStartPercent > 0)
        state.counters["times_plain_quick_start"] = percent / plainQuickStartPercent;
}
BENCHMARK(BM_BareWidgetAtTheChartsPace)->Iterations(1)->Unit(benchmark::kSecond);

// A marker-sized rectangle that moves four points each frame, as the chart's markers do,
// painted in a flat colour: what is left of a chart frame without the app in it.
class BareWidget : public QWidget {
public:
    BareWidget() {
        setAttribute(Qt::WA_OpaquePaintEvent);
        resize(1140, 640);
        frames_.setTimerType(Qt::PreciseTimer);
        connect(&frames_, &QTimer::timeout, this, [this] {
            const QRect before = marker();
            x_ = x_ < 300 ? 900 : x_ - 4;
            update(before.united(marker()));
        });
        frames_.start(static_cast<int>(pacelink::desktop::QtScheduler::kFrameMs));
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        QPainter painter(this);
        painter.fillRect(event->rect(), Qt::black);
        painter.fillRect(marker(), QColor(220, 40, 60));
    }

private:
    QRect marker() const { return QRect(x_, 500, 24, 22); }

    QTimer frames_;
    int x_ = 900;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::string(argv[1]) == "--bare-widget") {
        QApplication app(argc, argv);
        BareWidget widget;
        widget.show();
        return app.exec();
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
