/*
 * Runs one line of a driver script at a time. Commands::run splits the line into words and command
 * picks a branch by the first of them, which then acts on the platform, touches the stage as a
 * finger would, or reports what the app holds as an event. A CommandError from any branch ends up
 * in run, which reports it and returns false, so the caller decides whether the script goes on.
 * Between lines the frame assembler keeps the bytes of an unfinished frame.
 */
#include "headless/Commands.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>
#include <sstream>

#include "app/plugins/database.h"
#include "app/plugins/tools.h"
#include "app/stateDump.h"
#include "engine/link/Hex.h"

namespace pacelink::driver {

namespace {

// The whole word has to be a number of type T: "12ms" is refused because characters are left over,
// and a value too large for T because from_chars reports it. Nothing is returned in both cases,
// and the caller words the error.
template <class T>
std::optional<T> parseNumber(const std::string& text) {
    T value{};
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (ec != std::errc() || ptr != end) return std::nullopt;
    return value;
}

// A box as the driver reports it: its top-left corner and size, to the hundredth of a unit.
nlohmann::ordered_json boundsJson(const display::Bounds& box) {
    // 12.3456 becomes 1234.56, rounds to 1235 and is reported as 12.35.
    const auto hundredths = [](double value) { return std::round(value * 100) / 100; };
    return {{"x", hundredths(box.xMin)},
            {"y", hundredths(box.yMin)},
            {"w", hundredths(box.width())},
            {"h", hundredths(box.height())}};
}

std::optional<display::TouchPhase> parsePhase(const std::string& word) {
    if (word == "began") return display::TouchPhase::Began;
    if (word == "moved") return display::TouchPhase::Moved;
    if (word == "ended") return display::TouchPhase::Ended;
    if (word == "cancelled") return display::TouchPhase::Cancelled;
    return std::nullopt;
}

// "@SIZE" in place of an answer's body: that many bytes of picture data.
std::optional<std::size_t> imageSize(const std::string& body) {
    // A lone "@" is an ordinary body, and so is "@home", whose rest is no number. "@2048" asks for
    // 2048 bytes.
    if (body.size() < 2 || body.front() != '@') return std::nullopt;
    return parseNumber<std::size_t>(body.substr(1));
}

// A picture's bytes of the given size: a JPEG's start and end markers around filler, so
// that what is saved looks like a picture to whoever opens it.
std::string imageBytes(std::size_t size) {
    static const std::string start = "\xFF\xD8\xFF\xE0";
    static const std::string end = "\xFF\xD9";
    // Below six bytes the markers do not fit, and the unsigned subtraction below would wrap round
    // to a huge length.
    if (size < start.size() + end.size()) return std::string(size, '\0');
    // The markers count towards the size: 2048 bytes are 4 + 2042 + 2.
    return start + std::string(size - start.size() - end.size(), '\0') + end;
}

}  // namespace

// Runs of blanks count as one gap and no word is ever empty, so run may look at the first
// character of the first word without a test.
std::vector<std::string> splitWords(const std::string& line) {
    std::vector<std::string> words;
    std::istringstream in(line);
    for (std::string word; in >> word;) words.push_back(word);
    return words;
}

// Skips `count` words and the blanks after them, and returns the remainder untouched. With a count
// of 2, "input NAME two  words" gives "two  words", double space kept, which joining the split
// words again would lose. Blanks at the end of the line stay too. A line with no more than `count`
// words gives an empty string.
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

bool Commands::run(const std::string& rawLine) {
    std::string line = rawLine;
    // A script with Windows line endings leaves this character behind. splitWords would drop it as
    // a blank, but restAfter would hand it on as part of a text.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const auto words = splitWords(line);
    // Blank lines and comments count as done, so they never stop a script.
    if (words.empty() || words[0][0] == '#') return true;
    try {
        command(words, line);
    } catch (const CommandError& e) {
        events_.error(e.what());
        return false;
    }
    return true;
}

void Commands::command(const std::vector<std::string>& words, const std::string& line) {
    const std::string& verb = words[0];
    // The count includes the verb, so need(2) means one argument. Commands that end in free text
    // do not use it, because that text may hold any number of words; they take it with restAfter.
    auto need = [&](std::size_t count) {
        if (words.size() != count)
            throw CommandError(verb + ": wrong number of arguments in \"" + line + "\"");
    };
    if (verb == "advance") {
        need(2);
        const auto ms = parseNumber<std::int64_t>(words[1]);
        // Zero is allowed. A number too large for 64 bits does not parse and gets this message,
        // not the one about the longest advance.
        if (!ms || *ms < 0) throw CommandError("advance wants a number of milliseconds, not " + words[1]);
        if (*ms > kLongestAdvanceMs) {
            throw CommandError("advance takes at most " + std::to_string(kLongestAdvanceMs) +
                               " ms (a year), not " + words[1]);
        }
        platform_.advance(*ms);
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
        // The coordinates go to the stage as given, with no search for an object, so a script can
        // spell out a drag as began, moved and ended.
        app_.stage.touch(*phase, *x, *y);
    } else if (verb == "slide") {
        need(3);
        const auto value = parseNumber<double>(words[2]);
        if (!value) throw CommandError("slide wants a number, not " + words[2]);
        if (!app_.toolkit().slideTo(words[1], *value)) throw CommandError("no slider named " + words[1]);
    } else if (verb == "connect") {
        need(1);
        // Raw bytes of an earlier connection never complete a frame of this one.
        assembler_.reset();
        platform_.connect();
    } else if (verb == "disconnect") {
        need(1);
        platform_.disconnect();
    } else if (verb == "frame") {
        const std::string hex = restAfter(line, 1);
        // Recorded before the platform gets the frame, so the event stands ahead of those that the
        // frame sets off.
        events_.event("received", hex);
        platform_.frame(hex);
    } else if (verb == "bytes") {
        need(2);
        const auto bytes = link::fromHex(words[1]);
        if (!bytes) throw CommandError("bytes wants hex digits, two a byte, not " + words[1]);
        // One command may complete several frames or none. Bytes of an unfinished frame wait for
        // the next bytes command, and connect drops them. Each completed frame then takes the same
        // way as one given by the frame command.
        for (const link::FrameAssembler::Frame& frame : assembler_.feed(*bytes)) {
            const std::string hex = link::toHex(frame);
            events_.event("received", hex);
            platform_.frame(hex);
        }
    } else if (verb == "wear") {
        need(2);
        platform_.wear(words[1]);
    } else if (verb == "alert") {
        need(2);
        const auto button = parseNumber<int>(words[1]);
        if (!button) throw CommandError("alert wants a button number, not " + words[1]);
        platform_.pressAlert(*button);
    } else if (verb == "input") {
        // Only the name is required: without a text the field is given an empty one.
        if (words.size() < 2) throw CommandError("input wants NAME TEXT");
        platform_.input(words[1], restAfter(line, 2));
    } else if (verb == "http") {
        if (words.size() < 2) throw CommandError("http wants STATUS BODY");
        HttpAnswer answer;
        // An answer that timed out or failed carries no status or body from the script; anything
        // after the word is ignored.
        if (words[1] == "timeout") {
            answer.kind = HttpAnswerKind::TimedOut;
        } else if (words[1] == "fail") {
            answer.kind = HttpAnswerKind::Failed;
        } else {
            const auto status = parseNumber<int>(words[1]);
            if (!status) throw CommandError("http wants a status number, not " + words[1]);
            answer.status = *status;
            answer.body = restAfter(line, 2);
            // Replaces the body only when the whole of it is an "@" and a size, so other texts
            // that start with "@" arrive as written.
            if (const auto size = imageSize(answer.body)) answer.body = imageBytes(*size);
        }
        platform_.answerHttp(answer);
    } else if (verb == "web") {
        need(2);
        platform_.navigateWeb(words[1]);
    } else if (verb == "webpage") {
        need(1);
        // The page's query may carry a service key; it is shown masked like every address.
        events_.event("dump", {{"webpage",
                                {{"file", platform_.shownWebPage()},
                                 {"query", plugins::maskSecrets(app_.state.mapPageQuery)}}}});
    } else if (verb == "location") {
        // The error form has two words and the coordinates three, so the count is checked only
        // after the two are told apart.
        if (words.size() == 2 && words[1] == "error") {
            platform_.nextLocation(std::nullopt);
        } else {
            need(3);
            const auto lat = parseNumber<double>(words[1]);
            const auto lng = parseNumber<double>(words[2]);
            // The limits themselves are valid: 90 and -180 pass, 90.5 does not.
            if (!lat || !lng || std::abs(*lat) > 90 || std::abs(*lng) > 180) {
                throw CommandError("location wants LAT LON in degrees, or error, not \"" + line + "\"");
            }
            platform_.nextLocation(ports::LocationFix{*lat, *lng});
        }
    } else if (verb == "mapdata") {
        const std::string route = restAfter(line, 1);
        if (route.empty()) throw CommandError("mapdata wants a route text");
        platform_.mapData(route);
    } else if (verb == "dump") {
        dump(words);
    } else if (verb == "system") {
        need(2);
        if (words[1] == "suspend") {
            platform_.raiseSystem(ports::SystemEvent::Suspend);
        } else if (words[1] == "resume") {
            platform_.raiseSystem(ports::SystemEvent::Resume);
        } else if (words[1] == "exit") {
            platform_.raiseSystem(ports::SystemEvent::Exit);
        } else {
            throw CommandError("system wants suspend, resume or exit, not " + words[1]);
        }
    } else if (verb == "sim") {
        platform_.sim(restAfter(line, 1));
    } else if (!platform_.extraCommand(words, line)) {
        // Reached only after every verb above has failed to match and the platform has declined
        // the line, so a platform can add commands but cannot replace one of these.
        throw CommandError("unknown command " + verb);
    }
}

// Finds an object by its text when the target is quoted and by its name otherwise, then presses
// and lifts at the middle of its bounds. The touches go to the stage at that point and not to the
// object, so they take the same way as a finger's. A name inside a scroll list is brought into
// view first; a quoted text is not.
void Commands::tap(const std::string& target) {
    display::Object* object = nullptr;
    // A single quotation mark is its own front and back; without the length test it would pass as
    // a quoted text, and the length given to substr would wrap round.
    if (target.size() >= 2 && target.front() == '"' && target.back() == '"') {
        object = app_.stage.findByText(target.substr(1, target.size() - 2));
    } else {
        scrollIntoView(target);
        // Searched for only after the scrolling, which may have moved the object.
        object = app_.stage.findByName(target);
    }
    if (!object) throw CommandError("nothing visible to tap: " + target);
    const display::Bounds box = object->contentBounds();
    const double x = (box.xMin + box.xMax) / 2;
    const double y = (box.yMin + box.yMax) / 2;
    app_.stage.touch(display::TouchPhase::Began, x, y);
    app_.stage.touch(display::TouchPhase::Ended, x, y);
}

// Brings a row of a scroll list into view by strokes of a finger, not by setting the offset. A
// name that is in no list is left alone. The distance is measured again before every stroke, so
// one that moved the list too little or too far is made up for by the next.
void Commands::scrollIntoView(const std::string& name) {
    const auto list = app_.toolkit().scrollListHolding(name).lock();
    if (!list) return;
    const auto object = list->findInRows(name);
    const display::Bounds view = list->viewport();
    const double x = (view.xMin + view.xMax) / 2;
    const double y = (view.yMin + view.yMax) / 2;
    const double slop = display::Stage::kTapSlop;
    // One stroke of the finger from the middle of the list, which moves the content by
    // `distance`: the finger travels that far the other way and lifts.
    const auto stroke = [&](double distance) {
        app_.stage.touch(display::TouchPhase::Began, x, y);
        // A positive distance raises the offset, so the finger moves up: from y = 200, a distance
        // of 50 ends at 150.
        app_.stage.touch(display::TouchPhase::Moved, x, y - distance);
        app_.stage.touch(display::TouchPhase::Ended, x, y - distance);
    };
    // A user scrolls a stroke of at most half the list at a time. A finger that lifts
    // within a tap's reach of where it came down taps instead of scrolling, so a short
    // scroll goes past the place first and comes back.
    for (int strokes = 0; strokes < kMostScrollStrokes; ++strokes) {
        const double distance = list->offsetShowing(*object) - list->offset();
        // Offsets are fractions, so close enough counts as arrived.
        if (std::abs(distance) < kScrollTolerance) return;
        if (std::abs(distance) <= slop) {
            // The detour must end inside the list's range, or it would be cut short at the end.
            // Near the bottom it therefore goes the other way.
            const bool roomBeyond = list->offset() + distance + 2 * slop <= list->maxOffset();
            // With a slop of 10 and 6 units to go, the stroke covers 26 and leaves -20. That is
            // more than the slop, so the next turn goes straight back by 20.
            stroke(roomBeyond ? distance + 2 * slop : distance - 2 * slop);
        } else {
            // In a view 400 high, a distance of 500 takes strokes of 200, 200 and 100.
            stroke(std::clamp(distance, -view.height() / 2, view.height() / 2));
        }
    }
}

// Chooses the form by the number of words as well as by the second one, so "dump state" without a
// field falls through to the usage message at the end.
void Commands::dump(const std::vector<std::string>& words) {
    if (words.size() == 2 && words[1] == "screen") {
        const display::ScreenDescription screen = app_.stage.describe();
        // Made an array at once, so that a screen without texts is reported as [] and not as null;
        // the controls are treated likewise.
        nlohmann::ordered_json texts = nlohmann::ordered_json::array();
        for (const auto& text : screen.texts) {
            texts.push_back({{"name", text.name},
                             {"text", text.text},
                             {"x", text.x},
                             {"y", text.y},
                             {"bounds", boundsJson(text.bounds)},
                             {"layer", text.layer},
                             {"covered", text.isCovered}});
        }
        nlohmann::ordered_json controls = nlohmann::ordered_json::array();
        for (const auto& control : screen.controls) {
            controls.push_back({{"name", control.name},
                                {"bounds", boundsJson(control.bounds)},
                                {"layer", control.layer},
                                {"covered", control.isCovered}});
        }
        events_.event("dump",
                      {{"scene", app_.scenes.currentName()}, {"texts", texts}, {"controls", controls}});
    } else if (words.size() == 3 && words[1] == "state") {
        // The value is reported under the field's own name, so a reader of the events can tell the
        // dumps of different fields apart.
        const auto value = app::stateField(app_.state, words[2]);
        if (!value) throw CommandError("no state field named " + words[2]);
        events_.event("dump", {{words[2], *value}});
    } else if (words.size() == 3 && words[1] == "db") {
        const auto& names = plugins::Database::kTableNames;
        // Checked against the fixed list of tables first, so that a misspelt name becomes a
        // command error and never reaches the database.
        if (std::find(names.begin(), names.end(), words[2]) == names.end()) {
            throw CommandError("no table named " + words[2]);
        }
        nlohmann::ordered_json rows;
        // Turns the empty value into an object whose single key is the table's name.
        rows[words[2]] = app_.database().dumpTable(words[2]);
        events_.event("dump", rows);
    } else {
        throw CommandError("dump wants screen, state FIELD or db TABLE");
    }
}

}  // namespace pacelink::driver
