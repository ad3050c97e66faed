/*
 * Reads a sprite descriptor from JSON, checks it, and converts it to the records the display tree
 * uses. Control goes from load, which finds and reads the file, to parse, which builds the value
 * in a fixed order: sheet size, frames, frame names, sequences. Each stage is checked against the
 * ones before it, so the order matters. Inside parse a fault is thrown as Invalid and caught at
 * the end, where it becomes the log line and an empty result. The conversions at the bottom rely
 * on what parse has checked and do no checks of their own.
 */
#include "app/plugins/SpriteDescriptor.h"

#include <algorithm>
#include <nlohmann/json.hpp>

namespace pacelink::plugins {

namespace {

using nlohmann::json;

// A problem found while reading a descriptor; it becomes the log line.
struct Invalid {
    std::string why;
};

// A missing member and one of the wrong type fail alike. A number written as 3.0 is refused too,
// because the JSON library stores it as floating point.
int whole(const json& object, const char* key) {
    const auto found = object.find(key);
    if (found == object.end() || !found->is_number_integer())
        throw Invalid{std::string("no whole number ") + key};
    return found->get<int>();
}

// The sheet's size must already be filled in, as the frame is checked against it. The number
// counts from 1 and serves only the messages.
SpriteFrame readFrame(const json& entry, const SpriteSheetData& sheet, std::size_t number) {
    if (!entry.is_object()) throw Invalid{"frame " + std::to_string(number) + " is not an object"};
    // Braced values are evaluated from left to right, so when several members are missing the log
    // names the first in this order.
    SpriteFrame frame{whole(entry, "x"),           whole(entry, "y"),           whole(entry, "width"),
                      whole(entry, "height"),      whole(entry, "sourceX"),     whole(entry, "sourceY"),
                      whole(entry, "sourceWidth"), whole(entry, "sourceHeight")};
    // Edges may touch: on a sheet 100 wide, a frame at x 60 with width 40 fits, and one at x 61
    // does not.
    const bool inSheet = frame.x >= 0 && frame.y >= 0 && frame.width > 0 && frame.height > 0 &&
                         frame.x + frame.width <= sheet.sheetContentWidth &&
                         frame.y + frame.height <= sheet.sheetContentHeight;
    // The trimmed rectangle has to fit into the picture it came from: with sourceX 10 and width
    // 40, sourceWidth must be at least 50.
    const bool inPicture = frame.sourceX >= 0 && frame.sourceY >= 0 &&
                           frame.sourceX + frame.width <= frame.sourceWidth &&
                           frame.sourceY + frame.height <= frame.sourceHeight;
    if (!inSheet) throw Invalid{"frame " + std::to_string(number) + " lies outside the sheet"};
    if (!inPicture) throw Invalid{"frame " + std::to_string(number) + " lies outside its untrimmed picture"};
    return frame;
}

}  // namespace

// Failures to find or read the file are logged here; faults in the content are logged by parse,
// which gets the same resource name so that the log lines match.
std::optional<SpriteDescriptor> SpriteDescriptor::load(const ports::Files& files, ports::Log& log,
                                                       std::string_view name) {
    const std::string resource = "anim/" + std::string(name) + ".json";
    const std::optional<std::string> path = files.path(resource, ports::BaseDir::Resource);
    if (!path) {
        log.write("Sprite descriptor " + resource + ": not a resource path");
        return std::nullopt;
    }
    const ports::FileRead read = files.read(*path);
    if (!read.ok) {
        log.write("Sprite descriptor " + resource + " could not be read: " + read.error);
        return std::nullopt;
    }
    return parse(read.data, log, resource);
}

std::optional<SpriteDescriptor> SpriteDescriptor::parse(std::string_view text, ports::Log& log,
                                                        std::string_view origin) {
    // The last argument turns off the parser's exceptions, so malformed text comes back as a
    // discarded value and is handled by the test below.
    const json root = json::parse(text, nullptr, false);
    if (root.is_discarded() || !root.is_object()) {
        log.write("Sprite descriptor " + std::string(origin) + " is not a JSON object");
        return std::nullopt;
    }
    try {
        // Filled step by step and returned only after the last check, so a caller does not see a
        // half-read descriptor.
        SpriteDescriptor descriptor;
        const auto name = root.find("name");
        const auto sheet = root.find("sheet");
        if (name == root.end() || !name->is_string() || sheet == root.end() || !sheet->is_string()) {
            throw Invalid{"no name or sheet"};
        }
        descriptor.name_ = name->get<std::string>();
        descriptor.sheet_ = sheet->get<std::string>();
        descriptor.data_.sheetContentWidth = whole(root, "sheetContentWidth");
        descriptor.data_.sheetContentHeight = whole(root, "sheetContentHeight");

        const auto frames = root.find("frames");
        if (frames == root.end() || !frames->is_array() || frames->empty()) throw Invalid{"no frames"};
        for (const json& entry : *frames) {
            // The size before the insertion plus one is the number of the frame being read.
            descriptor.data_.frames.push_back(
                readFrame(entry, descriptor.data_, descriptor.data_.frames.size() + 1));
        }
        const int frameCount = static_cast<int>(descriptor.data_.frames.size());
        // Frame numbers count from 1: with 12 frames, 1 and 12 are accepted while 0 and 13 are
        // refused.
        const auto isFrame = [frameCount](int number) { return number >= 1 && number <= frameCount; };

        const auto names = root.find("frameNames");
        // The list has to be there but may be empty, unlike the frames; the same goes for the
        // sequences below.
        if (names == root.end() || !names->is_array()) throw Invalid{"no frame names"};
        for (const json& entry : *names) {
            // For an entry that is not an object, end() stands for "not found", so no member is
            // looked up in it.
            const auto frameName = entry.is_object() ? entry.find("name") : entry.end();
            if (!entry.is_object() || frameName == entry.end() || !frameName->is_string()) {
                throw Invalid{"a frame name without its text"};
            }
            const int number = whole(entry, "frame");
            if (!isFrame(number))
                throw Invalid{"the name " + frameName->get<std::string>() + " points at no frame"};
            descriptor.frameNames_.emplace_back(frameName->get<std::string>(), number);
        }

        const auto sequences = root.find("sequences");
        if (sequences == root.end() || !sequences->is_array()) throw Invalid{"no sequences"};
        for (const json& entry : *sequences) {
            const auto sequenceName = entry.is_object() ? entry.find("name") : entry.end();
            const auto list = entry.is_object() ? entry.find("frames") : entry.end();
            if (!entry.is_object() || sequenceName == entry.end() || !sequenceName->is_string() ||
                list == entry.end() || !list->is_array() || list->empty()) {
                throw Invalid{"a sequence without its name or frames"};
            }
            SpriteSequenceData sequence;
            sequence.name = sequenceName->get<std::string>();
            for (const json& number : *list) {
                // The type is tested first, because get would throw the library's own exception
                // for a string, and the handler below catches only Invalid.
                if (!number.is_number_integer() || !isFrame(number.get<int>())) {
                    throw Invalid{"the sequence " + sequence.name + " points at no frame"};
                }
                sequence.frames.push_back(number.get<int>());
            }
            // The display tree plays a sequence as a run of consecutive frames.
            for (std::size_t i = 1; i < sequence.frames.size(); ++i) {
                // The list 4, 5, 6 passes; 4, 6 and 6, 5 are refused, and a single frame has
                // nothing to compare.
                if (sequence.frames[i] != sequence.frames[i - 1] + 1) {
                    throw Invalid{"the sequence " + sequence.name + " does not run over consecutive frames"};
                }
            }
            sequence.time = whole(entry, "time");
            sequence.loopCount = whole(entry, "loopCount");
            // A loop count of 0 is valid, as it stands for endless play, while a time of 0 is not.
            if (sequence.time <= 0 || sequence.loopCount < 0)
                throw Invalid{"the sequence " + sequence.name + " has no time"};
            descriptor.sequences_.push_back(std::move(sequence));
        }
        return descriptor;
    } catch (const Invalid& invalid) {
        log.write("Sprite descriptor " + std::string(origin) + ": " + invalid.why);
        return std::nullopt;
    }
}

std::optional<int> SpriteDescriptor::getFrameIndex(std::string_view frameName) const {
    // Parsing does not refuse repeated names, so the first entry with the name wins.
    const auto found = std::find_if(frameNames_.begin(), frameNames_.end(),
                                    [frameName](const auto& entry) { return entry.first == frameName; });
    if (found == frameNames_.end()) return std::nullopt;
    return found->second;
}

display::SpriteSheet SpriteDescriptor::spriteSheet() const {
    display::SpriteSheet sheet;
    sheet.image = sheetPath();
    sheet.frameCount = static_cast<int>(data_.frames.size());
    sheet.sheetWidth = data_.sheetContentWidth;
    sheet.sheetHeight = data_.sheetContentHeight;
    sheet.frames = data_.frames;
    return sheet;
}

std::vector<display::SpriteSequence> SpriteDescriptor::spriteSequences() const {
    std::vector<display::SpriteSequence> out;
    for (const SpriteSequenceData& sequence : sequences_) {
        display::SpriteSequence played;
        played.name = sequence.name;
        // Reading the front is sound because parse refuses empty sequences. As the frames are
        // consecutive, start and count describe them fully: 5, 6, 7 becomes start 5 and count 3.
        played.start = sequence.frames.front();
        played.count = static_cast<int>(sequence.frames.size());
        played.time = sequence.time;
        played.loopCount = sequence.loopCount;
        out.push_back(played);
    }
    return out;
}

}  // namespace pacelink::plugins
