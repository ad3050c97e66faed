/*
 * Runs the app on simulated ports. parseOptions turns the command line into Options, and the
 * Driver built from them ties the ports' hooks to the event writer, starts the app and feeds it
 * script lines. A line goes from runAll through run to Commands, which calls back into the
 * overrides here; these act on a port or the simulated console and throw CommandError when they
 * cannot. What the app does in reply comes out through the hooks. With a simulated console, sent
 * frames also go to it and its answers are raised on the bridge, as long as consoleReach_ says the
 * link stands.
 */
#include "headless/Driver.h"

#include <filesystem>
#include <istream>

#include "app/plugins/tools.h"
#include "engine/ports/TimeZone.h"
#include "headless/CommandLine.h"

namespace pacelink::driver {

// The text is two raw literals with the console's own help between them, so the sim keys are
// described in one place. Inside a literal, a closing bracket directly followed by a double quote
// would end it early. Defaults named here are set elsewhere, metric units for instance in
// parseOptions, and have to be changed together with the text.
std::string helpText() {
    return R"(pacelink-headless: the whole app on virtual time, driven by commands.

Options:
  --documents DIR        where data.db lives (default: a fresh temporary directory)
  --resources DIR        the resource folder (default: share/pacelink beside the program's
                         bin folder, else the build tree's resources)
  --locale ID            locale identifier, such as en_US
  --language LL          locale language, such as en
  --country CC           locale country, such as US
  --model NAME           device model name (default Desktop)
  --wall "YYYY-MM-DD HH:MM:SS"   the pinned local wall clock at start
  --tz ZONE              the time zone of that clock (UTC, UTC+8, or a zone
                         of the system such as Europe/Berlin)
  --console none         no console: connect and frame raise the bridge's events
  --console sim:KIND     a simulated console of that kind (treadmill, bike, elliptical,
                         stepper, rower, manualbike, manualelliptical, manualstepper,
                         manualrower); frames the app sends reach it, its answers arrive
  --console-units U      metric (default) or imperial, for the simulated console
  --site URL             the cloud service's base address
  --map-scheme S         https (default) or http, for the map services; the keys travel
                         in the query, so http is for a stand-in on loopback only
  --google-host HOST     host of the Google map services (default maps.googleapis.com)
  --google-key KEY       the Google map services' key (default none)
  --baidu-host HOST      host of the Baidu map services (default api.map.baidu.com)
  --baidu-key KEY        the Baidu map services' access key (default none)
  --script FILE          read commands from FILE instead of stdin
  --help, --version      this text; the version

Commands, one a line (blank lines and lines starting with # are skipped):
  advance MS             move virtual time and run what falls due (at most a year)
  tap NAME | tap "TEXT"  tap the topmost visible object with that name, or that text; a
                         named object in a scrolling list is scrolled into view first
  touch PHASE X Y        a raw touch (began, moved, ended, cancelled) in content coordinates
  slide NAME VALUE       move the named slider or drag button to VALUE and release it
  connect | disconnect   the bridge's connecting and disconnecting events; a simulated
                         console is out of reach from a disconnect to the next connect
  frame HEX              a frame from the console arrives
  bytes HEX              raw bytes from the console, as a Bluetooth notification brings
                         them (part of a frame, several frames, noise); each frame they
                         complete arrives as with frame
  wear BPM               a wearable heart rate arrives, as decimal text
  alert N                press button N (from 1) of the topmost native alert
  input NAME TEXT        type TEXT into the named native text field and end editing
  http STATUS BODY       answer the oldest pending HTTP request
  http STATUS @SIZE      answer the oldest pending request with SIZE bytes of picture data
  http timeout | http fail   end the oldest pending request with a time-out or a failure
  web URL                the shown web view navigates to URL; the app decides whether it
                         takes the address over, and every other address loads
  webpage                dump the file the web view shows and the query text it was
                         filled with (keys masked)
  location LAT LON | location error   the fix that the next location request gets
  mapdata TEXT           the bridge's map-data event, carrying TEXT as the route text
  dump screen | dump state FIELD | dump db TABLE
  system suspend | system resume | system exit   (suspend holds the app's timers until resume)
  sim ...                the simulated console's keys and faults:
)" + sim::SimulatedConsole::help() +
           R"(

Events, one JSON object a line: sent, received, scene, alert, request (a download's also
names its "file"), log, dump; a bad command writes {"error":"..."} and the driver goes on.

Exit status: 0 when every command succeeded, 1 when one wrote an error event, 2 for a bad
command line.
)";
}

namespace {

// The cloud service's base address must at least name a scheme the app speaks and a host.
bool isWebAddress(const std::string& text) {
    for (const std::string scheme : {"http://", "https://"}) {
        if (text.rfind(scheme, 0) == 0) {
            const std::string rest = text.substr(scheme.size());
            return !rest.empty() && rest.front() != '/' && rest.find_first_of(" \t") == std::string::npos;
        }
    }
    return false;
}

// A host name, optionally with a port, as the map services' addresses are built from it:
// nothing that would end the host part early or start a path or query.
bool isHostName(const std::string& text) {
    return !text.empty() && text.find_first_of(" \t/?#@") == std::string::npos;
}

}  // namespace

// Walks the arguments once, each flag taking the word after it. The first problem ends the parse
// with `problem` filled; a flag given twice keeps its last value. Values are checked here so that
// the later steps can rely on them.
std::optional<Options> parseOptions(const std::vector<std::string>& args, std::string& problem) {
    Options options;
    sim::Units units = sim::Units::Metric;
#ifdef PACELINK_RESOURCE_DIR
    // Only a starting value from the build; --resources replaces it.
    options.resources = PACELINK_RESOURCE_DIR;
#endif
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& flag = args[i];
        // Moves i onto the value, so that the loop's own step then lands on the next flag: for
        // "--tz UTC" i goes from 0 to 1 here and to 2 in the loop. The next word is taken whatever
        // it looks like, so "--script --tz" names a script called "--tz".
        auto value = [&]() -> std::optional<std::string> {
            if (i + 1 >= args.size()) {
                problem = missingValue(flag);
                return std::nullopt;
            }
            return args[++i];
        };
        // Call this only after value() has succeeded: args[i] is then the refused value, while
        // flag still refers to the option's name one place before it.
        auto refuse = [&](const std::string& wanted) -> std::optional<Options> {
            problem = badValue(flag, args[i], wanted);
            return std::nullopt;
        };
        std::optional<std::string> v;
        if (flag == "--documents") {
            // The test is whether a word was there, not whether it has text. An empty argument is
            // accepted and, for the documents, means the same as leaving the option out.
            if (!(v = value())) return std::nullopt;
            options.documents = *v;
        } else if (flag == "--resources") {
            if (!(v = value())) return std::nullopt;
            options.resources = *v;
        } else if (flag == "--script") {
            if (!(v = value())) return std::nullopt;
            options.script = *v;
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
            // Parsed only as a check. The text itself is kept, because the instant depends on the
            // zone, and --tz may still follow; setupFor joins the two.
            if (!virtualports::parseWallTime(*v)) return refuse("wants \"YYYY-MM-DD HH:MM:SS\"");
            options.wall = *v;
        } else if (flag == "--tz") {
            if (!(v = value())) return std::nullopt;
            if (!ports::TimeZone::named(*v))
                return refuse("not a time zone, such as UTC, UTC+8 or Europe/Berlin");
            options.tz = *v;
        } else if (flag == "--console") {
            if (!(v = value())) return std::nullopt;
            const std::string prefix = "sim:";
            // rfind with position 0 is a starts-with test, so "sim:treadmill" passes on
            // "treadmill" to parseKind. A value that gets through is either none or has a kind
            // that parses, which the code after the loop relies on.
            if (*v != "none" && !(v->rfind(prefix, 0) == 0 && sim::parseKind(v->substr(prefix.size())))) {
                return refuse("wants none, or sim:KIND such as sim:treadmill");
            }
            options.console = *v;
        } else if (flag == "--console-units") {
            if (!(v = value())) return std::nullopt;
            if (*v != "metric" && *v != "imperial") return refuse("wants metric or imperial");
            // Held in a local until the loop is over, since the console these units belong to may
            // be named later on the line.
            units = *v == "metric" ? sim::Units::Metric : sim::Units::Imperial;
        } else if (flag == "--site") {
            if (!(v = value())) return std::nullopt;
            if (!isWebAddress(*v)) {
                // The address is masked before it is quoted in the message, so refuse, which
                // quotes the argument as typed, is not used here.
                problem = badValue(flag, plugins::maskSecrets(*v), "wants an http:// or https:// address");
                return std::nullopt;
            }
            options.site = *v;
        } else if (flag == "--map-scheme") {
            if (!(v = value())) return std::nullopt;
            if (*v != "https" && *v != "http") return refuse("wants https or http");
            options.maps.scheme = *v;
        } else if (flag == "--google-host" || flag == "--baidu-host") {
            if (!(v = value())) return std::nullopt;
            if (!isHostName(*v)) return refuse("wants a host name, such as 127.0.0.1:8081");
            (flag == "--google-host" ? options.maps.googleHost : options.maps.baiduHost) = *v;
        } else if (flag == "--google-key" || flag == "--baidu-key") {
            if (!(v = value())) return std::nullopt;
            (flag == "--google-key" ? options.maps.googleKey : options.maps.baiduKey) = *v;
        } else {
            problem = unknownOption(flag);
            return std::nullopt;
        }
    }
    // Built after the loop so that --console and --console-units may come in either order; without
    // a simulated console the units have no effect. The 4 is the length of "sim:", and parseKind
    // can be dereferenced because the loop let through only kinds that parse.
    if (options.console != "none") {
        options.simulated = sim::defaultConfig(*sim::parseKind(options.console.substr(4)), units);
    }
    return options;
}

// Removal uses the error_code overload, since an exception leaving a destructor would end the
// program. A folder that cannot be removed is left behind and the others are still tried.
Driver::OwnFolders::~OwnFolders() {
    for (const std::string& folder : made_) {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
}

// The returned path tells the two cases apart: one whose last part is exactly the prefix, such as
// "pacelink-tmp", is the fallback and stays out of made_, so the destructor does not delete it.
// Other names are recorded for removal.
std::string Driver::OwnFolders::make(const std::string& prefix) {
    const std::string folder = virtualports::makeTemporaryDirectory(prefix);
    // When no fresh folder could be made the shared fallback is used, and it is not ours.
    if (std::filesystem::path(folder).filename() != prefix) made_.push_back(folder);
    return folder;
}

// Runs in the constructor's initializer list to build io_ and uses folders_, so folders_ must stay
// declared before io_. The two fallbacks matter for Options filled in by hand, as parseOptions has
// already refused a zone or a time that does not parse.
virtualports::HeadlessSetup Driver::setupFor(const Options& options) {
    virtualports::HeadlessSetup setup;
    setup.zone = ports::TimeZone::named(options.tz).value_or(ports::TimeZone::utc());
    const auto wall = virtualports::parseWallTime(options.wall).value_or(ports::LocalTime{});
    // The wall clock is read in the chosen zone, so the zone has to be set first. The default
    // "2026-01-01 12:00:00" in UTC gives 1767268800.
    setup.startEpochSeconds = setup.zone.fromLocal(wall);
    setup.directories.resource = options.resources;
    setup.directories.documents =
        options.documents.empty() ? folders_.make("pacelink-documents") : options.documents;
    setup.directories.temporary = folders_.make("pacelink-tmp");
    setup.device = options.device;
    return setup;
}

// The clock given to events_ reads io_, which is built after it; that works because the lambda
// runs only when an event is written, so no event may be written before io_ exists. The steps in
// the body are ordered so that nothing the app does while starting goes unreported.
Driver::Driver(const Options& options, std::ostream& out)
    : options_(options), events_(out, [this] { return io_.scheduler.nowMs(); }), io_(setupFor(options_)) {
    // The hooks are set before the app is made, so that its first log lines, frames and requests
    // already become events.
    io_.log.onLine = [this](const std::string& line) { events_.event("log", line); };
    io_.bridge.onSent = [this](const std::string& hex) { events_.event("sent", hex); };
    io_.alerts.onShow = [this](const virtualports::RecordedAlerts::Alert& alert) {
        events_.alert(alert.title, alert.message, alert.buttons);
    };
    io_.http.onRequest = [this](const ports::HttpRequest& request, const std::string& downloadPath) {
        events_.request(request, downloadPath);
    };

    // Must come after the hooks above, as it replaces the bridge's onSent, and before the app
    // starts, so that the console gets the first frames too.
    if (options_.simulated) attachConsole(*options_.simulated);
    app_ = std::make_unique<app::App>(io_.ports, app::Deployment{options_.site, options_.maps});
    // This hook belongs to the app itself, so it can be set only now, and it must be set before
    // start for the first scene to be reported.
    app_->scenes.onShown = [this](const std::string& name) { events_.event("scene", name); };
    app_->start();
    if (app_->state.mobileType == "ios") {
        // Nothing is registered on iOS; the bridge delivers its events to the same handlers.
        io_.bridge.reachByOwnMeans([this](ports::Bridge& bridge) { app_->registerBridgeHandlers(bridge); });
    }
    // Made last because it keeps references to the app and the writer. CommandPlatform is a
    // private base, so the conversion has to be made here, inside a member; make_unique could not
    // do it.
    commands_ = std::make_unique<Commands>(*app_, static_cast<CommandPlatform&>(*this), events_);
}

// Members go in reverse order of declaration: commands_ before the app it refers to, the app
// before the console and the ports it uses, and the folders after them all.
Driver::~Driver() = default;

// Closes the loop between app and console: what the app sends goes to receive, and what the
// console produces is raised on the bridge like a scripted frame. The console is given the
// driver's scheduler, so it runs on the same virtual time as the app.
void Driver::attachConsole(const sim::Config& config) {
    console_ = std::make_unique<sim::SimulatedConsole>(io_.scheduler, config);
    io_.bridge.onSent = [this](const std::string& hex) {
        // Written whether or not the console is in reach: the event tells what the app sent, not
        // what arrived.
        events_.event("sent", hex);
        if (consoleReach_ == Reach::InReach) console_->receive(hex);
    };
    console_->onFrame = [this](const std::string& hex) {
        // Reach is tested when the frame arrives, not when the console was asked. A dropped frame
        // gets no "received" event either.
        if (consoleReach_ == Reach::OutOfReach) return;
        events_.event("received", hex);
        io_.bridge.raiseFrame(hex);
    };
}

void Driver::runAll(std::istream& in, const std::function<bool()>& stopRequested) {
    // The stop is asked before a line is read, so a stop leaves the next line unread in `in`. An
    // empty stopRequested is never called, and the run then lasts until the input ends.
    for (std::string line; !(stopRequested && stopRequested()) && std::getline(in, line);) {
        if (!run(line)) break;
    }
}

bool Driver::run(const std::string& line) {
    // The flag is set and never cleared, so one bad line marks the whole run as failed, while the
    // lines after it still run.
    if (!commands_->run(line)) failed_ = true;
    return true;
}

void Driver::advance(std::int64_t ms) {
    io_.scheduler.advance(ms);
}

void Driver::connect() {
    // Set before the event is raised, so that frames the app sends from its connecting handler
    // already reach the console.
    consoleReach_ = Reach::InReach;
    io_.bridge.raiseConnecting();
}

void Driver::disconnect() {
    // Cut before the event is raised: a frame that the app sends while handling the disconnect is
    // still reported as sent, but the console does not get it.
    consoleReach_ = Reach::OutOfReach;
    io_.bridge.raiseDisconnecting();
}

void Driver::navigateWeb(const std::string& url) {
    // Without a shown view the command is an error. The result of navigate is dropped, because
    // both outcomes, the app taking the address over or the view loading it, count as success.
    if (!io_.webView.isOpen) throw CommandError("web: no web view is shown");
    (void)io_.webView.navigate(url);
}

std::string Driver::shownWebPage() {
    if (!io_.webView.isOpen) throw CommandError("webpage: no web view is shown");
    return io_.webView.shownFile;
}

void Driver::nextLocation(const std::optional<ports::LocationFix>& fix) {
    // Only stored; the app meets it when it next asks for its location.
    io_.location.fix = fix;
}

void Driver::mapData(const std::string& route) {
    io_.bridge.raiseMapData(route);
}

// Writes no "received" event, as the caller has already done so by the contract of
// CommandPlatform; the simulated console's frames get theirs in attachConsole. consoleReach_ is
// not consulted, so a scripted frame is raised even after a disconnect.
void Driver::frame(const std::string& hex) {
    io_.bridge.raiseFrame(hex);
}

void Driver::wear(const std::string& bpm) {
    io_.bridge.raiseHeartRate(bpm);
}

void Driver::pressAlert(int button) {
    // The button number is passed on as the script gave it, counted from 1. A false result covers
    // both no open alert and no such button.
    if (!io_.alerts.press(button))
        throw CommandError("no open alert with a button " + std::to_string(button));
}

void Driver::input(const std::string& field, const std::string& text) {
    if (!io_.textFields.type(field, text)) throw CommandError("no text field named " + field);
}

// All three kinds share one check at the end: the port reports false when no request was waiting,
// and that becomes the error. For a time-out or a failure the answer's status and body are
// ignored.
void Driver::answerHttp(const HttpAnswer& answer) {
    bool answered = false;
    switch (answer.kind) {
        case HttpAnswerKind::TimedOut:
            answered = io_.http.fail(ports::HttpOutcome::TimedOut, "timed out");
            break;
        case HttpAnswerKind::Failed:
            answered = io_.http.fail(ports::HttpOutcome::Failed, "connection refused");
            break;
        case HttpAnswerKind::Status:
            answered = io_.http.answer(answer.status, answer.body);
            break;
    }
    if (!answered) throw CommandError("no pending HTTP request");
}

void Driver::raiseSystem(ports::SystemEvent event) {
    // The app hears of a suspend while its timers still run, and they are held only afterwards. An
    // exit is just raised: no timers change, and the driver itself does not stop.
    io_.system.raise(event);
    // A suspended app runs no timers, as on a phone, while time goes on. The resume is
    // heard first, so that the clock's held tick counts the time away once.
    if (event == ports::SystemEvent::Suspend) io_.appTimers.hold();
    if (event == ports::SystemEvent::Resume) io_.appTimers.release();
}

void Driver::sim(const std::string& args) {
    // console_ is set only when the options chose a simulated console.
    if (!console_) throw CommandError("sim needs a simulated console (--console sim:KIND)");
    // The console answers with an empty text for success and otherwise with the reason, which goes
    // into the error event after "sim: ".
    const std::string problem = console_->command(args);
    if (!problem.empty()) throw CommandError("sim: " + problem);
}

}  // namespace pacelink::driver
