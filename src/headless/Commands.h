#pragma once
// The command language of the scripted driver, shared by every shell that runs scripts: the
// headless driver on virtual time and the desktop window in real time. One command a line;
// blank lines and lines starting with # are skipped. The commands that act on the app alone
// (tap, touch, slide, dump) are carried out here; those that reach beneath the app (time,
// the bridge, alerts, text fields, HTTP, system events, the simulated console) go to the
// shell's CommandPlatform. Raw bytes (`bytes HEX`) are reassembled here into frames, as a
// Bluetooth bridge does with its notifications, and each whole frame then goes on as
// `frame` would; `connect` starts the reassembly afresh. A bad command writes {"error":"..."} and nothing else happens.
//
// Thread: the app's event thread. The app, platform and event writer must outlive the
// Commands object.

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/main.h"
#include "engine/link/FrameAssembler.h"
#include "engine/ports/Location.h"
#include "engine/ports/System.h"
#include "headless/EventWriter.h"

namespace pacelink::driver {

// What a platform throws for a command it cannot carry out; the text becomes the error event.
class CommandError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

std::vector<std::string> splitWords(const std::string& line);
// The rest of the line after the first `count` words, with its inner blanks kept.
std::string restAfter(const std::string& line, std::size_t count);

// The longest `advance`: a year of 365 days. Longer waits would only test how time itself
// overflows, not the app.
inline constexpr std::int64_t kLongestAdvanceMs = 365LL * 24 * 60 * 60 * 1000;

enum class HttpAnswerKind { Status, TimedOut, Failed };

struct HttpAnswer {
    HttpAnswerKind kind = HttpAnswerKind::Status;
    int status = 0;
    std::string body;
};

// The commands that a shell carries out on its own adapters. Each throws CommandError with
// a text for the user when it cannot do what was asked.
class CommandPlatform {
public:
    virtual ~CommandPlatform() = default;
    virtual void advance(std::int64_t ms) = 0;
    virtual void connect() = 0;
    virtual void disconnect() = 0;
    // A frame from the console, after its "received" event has been written.
    virtual void frame(const std::string& hex) = 0;
    virtual void wear(const std::string& bpm) = 0;
    virtual void pressAlert(int button) = 0;
    virtual void input(const std::string& field, const std::string& text) = 0;
    virtual void answerHttp(const HttpAnswer& answer) = 0;
    virtual void raiseSystem(ports::SystemEvent event) = 0;
    // The words after "sim".
    virtual void sim(const std::string& args) = 0;
    // The shown web view navigates to `url`, and the app's interception decides.
    virtual void navigateWeb(const std::string& url) {
        (void)url;
        throw CommandError("web: this shell has no scripted web view");
    }
    // The file that the shown web view shows.
    virtual std::string shownWebPage() { throw CommandError("webpage: this shell has no scripted web view"); }
    // The fix that the next location request gets; nothing for an error.
    virtual void nextLocation(const std::optional<ports::LocationFix>& fix) {
        (void)fix;
        throw CommandError("location: this shell has no scripted location");
    }
    // The bridge's map-data event, carrying `route`.
    virtual void mapData(const std::string& route) {
        (void)route;
        throw CommandError("mapdata: this shell has no scripted bridge");
    }
    // A command of the shell's own; returns false when the verb is not one of them.
    virtual bool extraCommand(const std::vector<std::string>& words, const std::string& line) {
        (void)words;
        (void)line;
        return false;
    }
};

class Commands {
public:
    // A scroll into view gives up after this many strokes, when a list cannot show the
    // object whole; it then lies as near as the list allows.
    static constexpr int kMostScrollStrokes = 50;
    static constexpr double kScrollTolerance = 0.5;

    Commands(app::App& app, CommandPlatform& platform, EventWriter& events)
        : app_(app), platform_(platform), events_(events) {}

    // Runs one line; returns false when it was a command that failed.
    bool run(const std::string& line);

private:
    void command(const std::vector<std::string>& words, const std::string& line);
    // A tap on a named object; one that lies in a scrolling list outside its visible part
    // is first scrolled into it with the finger, as a user would.
    void tap(const std::string& target);
    void scrollIntoView(const std::string& name);
    void dump(const std::vector<std::string>& words);

    app::App& app_;
    CommandPlatform& platform_;
    EventWriter& events_;
    // The reassembly that `bytes` feeds, as a Bluetooth bridge keeps one per connection.
    link::FrameAssembler assembler_;
};

}  // namespace pacelink::driver
