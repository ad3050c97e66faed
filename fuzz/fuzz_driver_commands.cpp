// The scripted driver, fed arbitrary command lines: the whole app on virtual time with a
// simulated treadmill behind the bridge, so that taps, frames and raw bytes, HTTP answers,
// alerts, text fields, system events and the console's keys all reach the app in any order.
//
// Only the harness bounds time: the "advance" lines of an input move it kMaxInputMs at
// most in all, which keeps a workout's timers to a few thousand. The driver itself is left as it is. A bad command is an
// error event and the driver goes on; an exception that reaches the error guard, written
// as a log event, is a finding.
//
// Starting a driver costs far more than an input, so one driver takes kInputsPerDriver
// inputs in a row, as one long session, before a fresh one takes over (it keeps every log
// line, so it cannot live for the whole process). Each input begins on the menu, which
// ends the workout of the input before and with it that workout's timers. A finding that
// needs earlier inputs replays with the corpus rather than alone.

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzSupport.h"
#include "headless/Driver.h"

namespace pacelink::fuzz {
namespace {

constexpr std::int64_t kToMenuMs = 3400;
constexpr std::int64_t kSceneChangeMs = 800;
constexpr std::int64_t kMaxInputMs = 30'000;
constexpr std::size_t kMaxLines = 200;
constexpr int kInputsPerDriver = 1000;

std::vector<std::string> words(const std::string& line) {
    std::vector<std::string> found;
    std::istringstream in(line);
    for (std::string word; in >> word;) found.push_back(word);
    return found;
}

// The line as the driver should see it: an "advance" within what is left of the budget.
std::string bounded(const std::string& line, std::int64_t& budgetMs) {
    const std::vector<std::string> parts = words(line);
    if (parts.size() != 2 || parts[0] != "advance") return line;
    std::int64_t ms = 0;
    const std::string& number = parts[1];
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), ms);
    if (error != std::errc() || end != number.data() + number.size() || ms < 0) return line;
    ms = std::min(ms, budgetMs);
    budgetMs -= ms;
    return "advance " + std::to_string(ms);
}

driver::Options options() {
    std::string problem;
    std::optional<driver::Options> parsed = driver::parseOptions(
        {"--resources", std::string(PACELINK_SOURCE_DIR) + "/resources", "--console", "sim:treadmill"}, problem);
    if (!parsed) {
        std::fprintf(stderr, "fuzz: the driver refused its options: %s\n", problem.c_str());
        std::abort();
    }
    return *parsed;
}

// One driver with its documents folder. The driver makes its own temporary folder in the
// system's, so that folder is pointed into the tree while the driver starts, and goes with it.
class Session {
public:
    Session() : tree_("pacelink-fuzz-driver") {
        driver::Options chosen = options();
        chosen.documents = tree_.root() + "/documents";
        const char* previous = std::getenv("TMPDIR");
        const std::string kept = previous != nullptr ? previous : "";
        setenv("TMPDIR", tree_.root().c_str(), 1);
        driver_ = std::make_unique<driver::Driver>(chosen, events_);
        if (previous != nullptr) {
            setenv("TMPDIR", kept.c_str(), 1);
        } else {
            unsetenv("TMPDIR");
        }
        driver_->run("advance " + std::to_string(kToMenuMs));
    }

    // Runs the lines and returns what the driver wrote for them.
    std::string run(const std::vector<std::string>& lines) {
        events_.str("");
        scenegraph::SceneManager& manager = driver_->app().scenes;
        if (manager.currentName() != "menu") {
            manager.gotoScene("menu", scenegraph::Transition::None);
            driver_->run("advance " + std::to_string(kSceneChangeMs));
        }
        std::int64_t budgetMs = kMaxInputMs;
        for (const std::string& line : lines) {
            if (!driver_->run(bounded(line, budgetMs))) break;
        }
        ++inputs_;
        return events_.str();
    }

    bool worn() const { return inputs_ >= kInputsPerDriver; }

private:
    TemporaryTree tree_;
    std::ostringstream events_;
    std::unique_ptr<driver::Driver> driver_;
    int inputs_ = 0;
};

}  // namespace
}  // namespace pacelink::fuzz

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    pacelink::fuzz::preferMemoryForTemporaryFolders();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace pacelink::fuzz;
    static std::unique_ptr<Session> session;
    const std::vector<std::string> lines = splitLines(asText(data, size));
    if (lines.size() > kMaxLines) return -1;
    if (!session || session->worn()) {
        session.reset();
        session = std::make_unique<Session>();
    }
    const std::string written = session->run(lines);
    // Log events are {"t":MS,"log":"TEXT"}; the key cannot be mimicked from inside a text,
    // whose quotes are escaped, so an input that merely mentions the guard is no finding.
    if (written.find(",\"log\":\"" + std::string(kUnhandledError)) != std::string::npos) {
        std::fprintf(stderr, "fuzz: an exception reached the error guard:\n%s", written.c_str());
        std::abort();
    }
    return 0;
}
