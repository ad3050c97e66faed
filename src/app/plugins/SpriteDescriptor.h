#pragma once
// The descriptor of a machine animation: which rectangle of its sheet image each frame
// is, the frame names and the named sequences. Descriptors are data files
// "anim/<name>.json" among the resources, beside the sheet "anim/<name>.png"; the route
// screen builds its animated figure from them and switches it by sequence name.
//
// Loading runs on the event thread and reads the file once; a descriptor is a plain value
// afterwards. A file that is missing, is not JSON or does not hold a consistent descriptor
// (a frame outside the sheet, a name or sequence pointing at no frame, a sequence that
// skips frames) gives nothing and one log line that says why.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/display/Sprite.h"
#include "engine/ports/Files.h"
#include "engine/ports/Log.h"

namespace pacelink::plugins {

// One frame: its rectangle in the sheet, and the picture it was trimmed from with the
// rectangle's offset in that picture. The display tree cuts sheets by the same record, so
// a descriptor's frames reach the sprite unchanged.
using SpriteFrame = display::SpriteFrame;

struct SpriteSheetData {
    std::vector<SpriteFrame> frames;
    int sheetContentWidth = 0;
    int sheetContentHeight = 0;
};

struct SpriteSequenceData {
    std::string name;
    std::vector<int> frames;  // frame numbers, from 1
    int time = 0;             // milliseconds per cycle, whatever the number of frames
    int loopCount = 0;        // 0 loops for ever
};

class SpriteDescriptor {
public:
    // The four animations of the machines.
    static constexpr std::string_view kBike = "bikeanim";
    static constexpr std::string_view kElliptical = "ellipticalanim";
    static constexpr std::string_view kRunner = "manrun";
    static constexpr std::string_view kRower = "roweranim";

    static std::optional<SpriteDescriptor> load(const ports::Files& files, ports::Log& log,
                                                std::string_view name);
    // Reads a descriptor from its JSON text; `origin` names it in the log line.
    static std::optional<SpriteDescriptor> parse(std::string_view json, ports::Log& log,
                                                 std::string_view origin);

    const std::string& name() const { return name_; }
    // The sheet image's resource path.
    std::string sheetPath() const { return "anim/" + sheet_; }
    const SpriteSheetData& getSheet() const { return data_; }
    // The number of the frame with that name, or nothing.
    std::optional<int> getFrameIndex(std::string_view frameName) const;
    const std::vector<SpriteSequenceData>& getSequences() const { return sequences_; }
    // The sheet in the form the display tree's sprites cut it: by the descriptor's frame
    // rectangles, in the sheet units the descriptor states.
    display::SpriteSheet spriteSheet() const;
    // The sequences in the form the display tree's sprites play them; loading accepts only
    // sequences that run over consecutive frames, so nothing is lost on the way.
    std::vector<display::SpriteSequence> spriteSequences() const;

private:
    std::string name_;
    std::string sheet_;
    SpriteSheetData data_;
    std::vector<std::pair<std::string, int>> frameNames_;
    std::vector<SpriteSequenceData> sequences_;
};

}  // namespace pacelink::plugins
