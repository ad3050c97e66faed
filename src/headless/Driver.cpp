#include "headless/Driver.h"

#include <algorithm>
#include <charconv>
#include <istream>
#include <sstream>

#include "app/plugins/database.h"
#include "app/plugins/tools.h"
#include "app/stateDump.h"
#include "engine/ports/CivilTime.h"

namespace pacelink::driver {

namespace {

std::vector<std::string> splitWords(const std::string& line) {
    std::vector<std::string> words;
    std::istringstream in(line);
    for (std::string word; in >> word;) words.push_back(word);
    return words;
}

// The rest of the line after the first `count` words, with its inner blanks kept.
std::string restAfter(const std::string& line, std::size_t count) {
    std::size_t pos = 0;
    for (std::size_t i = 0; i < count; ++i) {
        pos = line.find_first_not_of(" \t", pos);
        if (pos == std::string::npos) return "";
        pos = line.find_first_of(" \t", pos);
        if (pos == std::string::npos) return "";
    }
    pos = line.find_first_not_of(" \t", pos);
    return pos == std::string::npos ? "" : line.substr(pos);
}

template <class T>
std::optional<T> parseNumber(const std::string& text) {
    T value{};
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (ec != std::errc() || ptr != end) return std::nullopt;
    return value;
}

std::optional<display::TouchPhase> parsePhase(const std::string& word) {
    if (word == "began") return display::TouchPhase::Began;
    if (word == "moved") return display::TouchPhase::Moved;
    if (word == "ended") return display::TouchPhase::Ended;
    if (word == "cancelled") return display::TouchPhase::Cancelled;
    return std::nullopt;
}

class CommandError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace

std::string helpText() {
    return R"(pacelink-headless: the whole app on virtual time, driven by commands.

Options:
  --documents DIR        where data.db lives (default: a fresh temporary directory)
  --resources DIR        the resource folder (default: the build's resources)
  --locale ID            locale identifier, such as en_US
  --language LL          locale language, such as en
  --country CC           locale country, such as US
  --model NAME           device model name (default Desktop)
  --wall "YYYY-MM-DD HH:MM:SS"   the pinned local wall clock at start
  --tz ZONE              the time zone of that clock (UTC, UTC+8, Asia/Shanghai...)
  --console none         no console: connect and frame raise the bridge's events
  --console sim:KIND     a simulated console of that kind (treadmill, bike, elliptical,
                         stepper, rower, manualbike, manualelliptical, manualstepper,
                         manualrower); frames the app sends reach it, its answers arrive
  --console-units U      metric (default) or imperial, for the simulated console
  --site URL             the cloud service's base address
  --script FILE          read commands from FILE instead of stdin

Commands, one a line (blank lines and lines starting with # are skipped):
  advance MS             move virtual time and run what falls due
  tap NAME | tap "TEXT"  tap the topmost visible object with that name, or that text
  touch PHASE X Y        a raw touch (began, moved, ended, cancelled) in content coordinates
  slide NAME VALUE       move the named slider to VALUE and release it
  connect | disconnect   the bridge's connecting and disconnecting events
  frame HEX              a frame from the console arrives
  wear BPM               a wearable heart rate arrives, as decimal text
  alert N                press button N (from 1) of the topmost native alert
  input NAME TEXT        type TEXT into the named native text field and end editing
  http STATUS BODY       answer the oldest pending HTTP request
  http timeout | http fail   end the oldest pending request with a time-out or a failure
  dump screen | dump state FIELD | dump db TABLE
  system suspend | system resume | system exit
  sim ...                the simulated console's keys and faults:
)" + sim::SimulatedConsole::help() + R"(

Events, one JSON object a line: sent, received, scene, alert, request, log, dump; a bad
command writes {"error":"..."} and the driver goes on.
)";
}

std::optional<Options> parseOptions(const std::vector<std::string>& args, std::string& problem) {
    Options options;
    sim::Units units = sim::Units::Metric;
#ifdef PACELINK_RESOURCE_DIR
    options.resources = PACELINK_RESOURCE_DIR;
#endif
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& flag = args[i];
        auto value = [&]() -> std::optional<std::string> {
            if (i + 1 >= args.size()) {
                problem = flag + " needs a value";
                return std::nullopt;
            }
            return args[++i];
        };
        std::optional<std::string> v;
        if (flag == "--documents") {
            if (!(v = value())) return std::nullopt;
            options.documents = *v;
        } else if (flag == "--resources") {
            if (!(v = value())) return std::nullopt;
            options.resources = *v;
        } else if (flag == "--locale") {
            if (!(v = value())) return std::nullopt;
            options.device.localeIdentifier = *v;
        } else if (flag == "--language") {
            if (!(v = value())) return std::nullopt;
            options.device.language = *v;
        } else if (flag == "--country") {
            if (!(v = value())) return std::nullopt;
            options.device.country = *v;
        } else if (flag == "--model") {
            if (!(v = value())) return std::nullopt;
            options.device.model = *v;
        } else if (flag == "--wall") {
            if (!(v = value())) return std::nullopt;
            if (!headless::parseWallTime(*v)) {
                problem = "--wall wants \"YYYY-MM-DD HH:MM:SS\", not " + *v;
                return std::nullopt;
            }
            options.wall = *v;
        } else if (flag == "--tz") {
            if (!(v = value())) return std::nullopt;
            if (!headless::zoneOffsetSeconds(*v)) {
                problem = "unknown time zone " + *v;
                return std::nullopt;
            }
            options.tz = *v;
        } else if (flag == "--console") {
            if (!(v = value())) return std::nullopt;
            options.console = *v;
        } else if (flag == "--console-units") {
            if (!(v = value())) return std::nullopt;
            if (*v != "metric" && *v != "imperial") {
                problem = "--console-units wants metric or imperial, not " + *v;
                return std::nullopt;
            }
            units = *v == "metric" ? sim::Units::Metric : sim::Units::Imperial;
        } else if (flag == "--site") {
            if (!(v = value())) return std::nullopt;
            options.site = *v;
        } else {
            problem = "unknown option " + flag;
            return std::nullopt;
        }
    }
    if (options.console != "none") {
        const std::string prefix = "sim:";
        const auto kind = options.console.rfind(prefix, 0) == 0
                              ? sim::parseKind(options.console.substr(prefix.size()))
                              : std::nullopt;
        if (!kind) {
            problem = "unknown console " + options.console + " (none, or sim:KIND such as sim:treadmill)";
            return std::nullopt;
        }
        options.simulated = sim::defaultConfig(*kind, units);
    }
    return options;
}

Driver::Driver(const Options& options, std::ostream& out)
    : options_(options),
      events_(out, [this] { return scheduler_.nowMs(); }),
      guard_(log_),
      scheduler_(&guard_),
      bridge_(guard_),
      alerts_(guard_),
      textFields_(guard_),
      webView_(guard_),
      location_(scheduler_) {
    const auto offset = headless::zoneOffsetSeconds(options_.tz).value_or(0);
    const auto wall = headless::parseWallTime(options_.wall).value_or(ports::LocalTime{});
    clock_ = std::make_unique<headless::PinnedClock>(scheduler_, ports::epochFromCivil(wall, offset), offset);

    headless::Directories dirs;
    dirs.resource = options_.resources;
    dirs.documents = options_.documents.empty() ? headless::makeTemporaryDirectory("pacelink-documents")
                                                : options_.documents;
    dirs.temporary = headless::makeTemporaryDirectory("pacelink-tmp");
    files_ = std::make_unique<headless::DiskFiles>(dirs);
    http_ = std::make_unique<headless::ScriptedHttp>(guard_, *files_);
    system_ = std::make_unique<headless::HeadlessSystem>(guard_, options_.device);

    log_.onLine = [this](const std::string& line) { events_.event("log", line); };
    bridge_.onSent = [this](const std::string& hex) { events_.event("sent", hex); };
    alerts_.onShow = [this](const headless::RecordedAlerts::Alert& alert) {
        events_.event("alert", {{"title", alert.title}, {"message", alert.message}, {"buttons", alert.buttons}});
    };
    http_->onRequest = [this](const ports::HttpRequest& request) {
        nlohmann::json headers = nlohmann::json::object();
        for (const auto& [key, value] : request.headers) headers[key] = value;
        events_.event("request", {{"method", request.method == ports::HttpMethod::Post ? "POST" : "GET"},
                                  {"url", plugins::maskSecrets(request.url)},
                                  {"headers", headers},
                                  {"body", plugins::maskSecrets(request.body)}});
    };

    ports_ = std::make_unique<ports::Ports>(ports::Ports{scheduler_, *clock_, log_, bridge_, *http_, *files_, alerts_,
                                                         textFields_, webView_, location_, audio_, *system_,
                                                         guard_});
    if (options_.simulated) attachConsole(*options_.simulated);
    app_ = std::make_unique<app::App>(*ports_, app::Deployment{options_.site});
    app_->scenes.onShown = [this](const std::string& name) { events_.event("scene", name); };
    app_->start();
}

Driver::~Driver() = default;

void Driver::attachConsole(const sim::Config& config) {
    console_ = std::make_unique<sim::SimulatedConsole>(scheduler_, config);
    bridge_.onSent = [this](const std::string& hex) {
        events_.event("sent", hex);
        console_->receive(hex);
    };
    console_->onFrame = [this](const std::string& hex) {
        events_.event("received", hex);
        bridge_.raiseFrame(hex);
    };
}

void Driver::runAll(std::istream& in) {
    for (std::string line; std::getline(in, line);) {
        if (!run(line)) break;
    }
}

bool Driver::run(const std::string& rawLine) {
    std::string line = rawLine;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const auto words = splitWords(line);
    if (words.empty() || words[0][0] == '#') return true;
    try {
        command(words, line);
    } catch (const CommandError& e) {
        events_.error(e.what());
    }
    return true;
}

void Driver::command(const std::vector<std::string>& words, const std::string& line) {
    const std::string& verb = words[0];
    auto need = [&](std::size_t count) {
        if (words.size() != count) throw CommandError(verb + ": wrong number of arguments in \"" + line + "\"");
    };
    if (verb == "advance") {
        need(2);
        const auto ms = parseNumber<std::int64_t>(words[1]);
        if (!ms || *ms < 0) throw CommandError("advance wants a number of milliseconds, not " + words[1]);
        scheduler_.advance(*ms);
    } else if (verb == "tap") {
        const std::string target = restAfter(line, 1);
        if (target.empty()) throw CommandError("tap wants a name or a \"quoted text\"");
        tap(target);
    } else if (verb == "touch") {
        need(4);
        const auto phase = parsePhase(words[1]);
        const auto x = parseNumber<double>(words[2]);
        const auto y = parseNumber<double>(words[3]);
        if (!phase || !x || !y) throw CommandError("touch wants PHASE X Y, not \"" + line + "\"");
        app_->stage.touch(*phase, *x, *y);
    } else if (verb == "slide") {
        need(3);
        const auto value = parseNumber<double>(words[2]);
        if (!value) throw CommandError("slide wants a number, not " + words[2]);
        if (!app_->toolkit().slideTo(words[1], *value)) throw CommandError("no slider named " + words[1]);
    } else if (verb == "connect") {
        need(1);
        bridge_.raiseConnecting();
    } else if (verb == "disconnect") {
        need(1);
        bridge_.raiseDisconnecting();
    } else if (verb == "frame") {
        const std::string hex = restAfter(line, 1);
        events_.event("received", hex);
        bridge_.raiseFrame(hex);
    } else if (verb == "wear") {
        need(2);
        bridge_.raiseHeartRate(words[1]);
    } else if (verb == "alert") {
        need(2);
        const auto button = parseNumber<int>(words[1]);
        if (!button) throw CommandError("alert wants a button number, not " + words[1]);
        if (!alerts_.press(*button)) throw CommandError("no open alert with a button " + words[1]);
    } else if (verb == "input") {
        if (words.size() < 2) throw CommandError("input wants NAME TEXT");
        if (!textFields_.type(words[1], restAfter(line, 2))) throw CommandError("no text field named " + words[1]);
    } else if (verb == "http") {
        if (words.size() < 2) throw CommandError("http wants STATUS BODY");
        bool answered = false;
        if (words[1] == "timeout") {
            answered = http_->fail(ports::HttpOutcome::TimedOut, "timed out");
        } else if (words[1] == "fail") {
            answered = http_->fail(ports::HttpOutcome::Failed, "connection refused");
        } else {
            const auto status = parseNumber<int>(words[1]);
            if (!status) throw CommandError("http wants a status number, not " + words[1]);
            answered = http_->answer(*status, restAfter(line, 2));
        }
        if (!answered) throw CommandError("no pending HTTP request");
    } else if (verb == "dump") {
        dump(words);
    } else if (verb == "system") {
        need(2);
        if (words[1] == "suspend") {
            system_->raise(ports::SystemEvent::Suspend);
        } else if (words[1] == "resume") {
            system_->raise(ports::SystemEvent::Resume);
        } else if (words[1] == "exit") {
            system_->raise(ports::SystemEvent::Exit);
        } else {
            throw CommandError("system wants suspend, resume or exit, not " + words[1]);
        }
    } else if (verb == "sim") {
        if (!console_) throw CommandError("sim needs a simulated console (--console sim:KIND)");
        const std::string problem = console_->command(restAfter(line, 1));
        if (!problem.empty()) throw CommandError("sim: " + problem);
    } else {
        throw CommandError("unknown command " + verb);
    }
}

void Driver::tap(const std::string& target) {
    display::Object* object = nullptr;
    if (target.size() >= 2 && target.front() == '"' && target.back() == '"') {
        object = app_->stage.findByText(target.substr(1, target.size() - 2));
    } else {
        object = app_->stage.findByName(target);
    }
    if (!object) throw CommandError("nothing visible to tap: " + target);
    const display::Bounds box = object->contentBounds();
    const double x = (box.xMin + box.xMax) / 2;
    const double y = (box.yMin + box.yMax) / 2;
    app_->stage.touch(display::TouchPhase::Began, x, y);
    app_->stage.touch(display::TouchPhase::Ended, x, y);
}

void Driver::dump(const std::vector<std::string>& words) {
    if (words.size() == 2 && words[1] == "screen") {
        nlohmann::json texts = nlohmann::json::array();
        for (const auto& text : app_->stage.describeTexts()) {
            texts.push_back({{"name", text.name}, {"text", text.text}, {"x", text.x}, {"y", text.y}});
        }
        events_.event("dump", {{"scene", app_->scenes.currentName()}, {"texts", texts}});
    } else if (words.size() == 3 && words[1] == "state") {
        const auto value = app::stateField(app_->state, words[2]);
        if (!value) throw CommandError("no state field named " + words[2]);
        events_.event("dump", {{words[2], *value}});
    } else if (words.size() == 3 && words[1] == "db") {
        const auto& names = plugins::Database::kTableNames;
        if (std::find(names.begin(), names.end(), words[2]) == names.end()) {
            throw CommandError("no table named " + words[2]);
        }
        nlohmann::ordered_json rows;
        rows[words[2]] = app_->database().dumpTable(words[2]);
        events_.event("dump", rows);
    } else {
        throw CommandError("dump wants screen, state FIELD or db TABLE");
    }
}

}  // namespace pacelink::driver
