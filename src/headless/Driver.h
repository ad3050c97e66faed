#pragma once
// The scripted driver: the whole app on the headless adapters and virtual time. It reads
// one command a line and writes one JSON event a line (see EventWriter). A bad command
// writes an error event and the driver goes on. The command set is a stable contract for
// tests: extend it, never change what exists.
//
// The folders the driver makes for itself (the documents when no --documents is given, and
// always the app's temporary folder) are removed when it is destroyed, so that runs leave
// nothing behind in the system's temporary directory.

#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "app/main.h"
#include "engine/headless/HeadlessPorts.h"
#include "headless/Commands.h"
#include "headless/EventWriter.h"
#include "sim/SimulatedConsole.h"

namespace pacelink::driver {

struct Options {
    std::string documents;  // empty: a fresh temporary directory
    std::string resources;
    std::string script;  // empty: the commands come from standard input
    virtualports::DeviceFacts device;
    std::string wall = "2026-01-01 12:00:00";
    std::string tz = "UTC";
    std::string console = "none";
    // The simulated console, when `--console sim:KIND` chose one.
    std::optional<sim::Config> simulated;
    std::string site = "http://127.0.0.1:8080/";
    app::MapServices maps = {};
};

// Reads the command line; on a bad option returns nothing and fills `problem`.
std::optional<Options> parseOptions(const std::vector<std::string>& args, std::string& problem);
std::string helpText();

class Driver : private CommandPlatform {
public:
    Driver(const Options& options, std::ostream& out);
    ~Driver() override;

    // Runs one command line; returns false for "quit".
    bool run(const std::string& line);
    // Runs every line of `in`, until it ends or `stopRequested` says so before a line.
    void runAll(std::istream& in, const std::function<bool()>& stopRequested = {});
    // Whether any command so far wrote an error event.
    bool failed() const { return failed_; }

    app::App& app() { return *app_; }

private:
    void advance(std::int64_t ms) override;
    void connect() override;
    void disconnect() override;
    void frame(const std::string& hex) override;
    void wear(const std::string& bpm) override;
    void pressAlert(int button) override;
    void input(const std::string& field, const std::string& text) override;
    void answerHttp(const HttpAnswer& answer) override;
    void raiseSystem(ports::SystemEvent event) override;
    void sim(const std::string& args) override;
    void navigateWeb(const std::string& url) override;
    std::string shownWebPage() override;
    void nextLocation(const std::optional<ports::LocationFix>& fix) override;
    void mapData(const std::string& route) override;
    void attachConsole(const sim::Config& config);

    // Made before the ports and removed after them, once the app has closed its files.
    class OwnFolders {
    public:
        OwnFolders() = default;
        OwnFolders(const OwnFolders&) = delete;
        OwnFolders& operator=(const OwnFolders&) = delete;
        ~OwnFolders();
        std::string make(const std::string& prefix);

    private:
        std::vector<std::string> made_;
    };

    virtualports::HeadlessSetup setupFor(const Options& options);

    Options options_;
    EventWriter events_;
    OwnFolders folders_;
    virtualports::HeadlessPorts io_;
    std::unique_ptr<sim::SimulatedConsole> console_;
    // A broken link carries nothing either way: between a disconnect and the next connect
    // the app's frames do not reach the simulated console, and its answers, also those
    // already on their way, do not arrive.
    enum class Reach { InReach, OutOfReach };
    Reach consoleReach_ = Reach::InReach;
    std::unique_ptr<app::App> app_;
    std::unique_ptr<Commands> commands_;
    bool failed_ = false;
};

}  // namespace pacelink::driver
