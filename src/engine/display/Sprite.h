#pragma once
// A sprite plays named sequences of frames cut from one sheet image. Frames advance on
// the scheduler; the chain holds only a weak handle, so a sprite that leaves the tree and
// dies stops its own animation.

#include <string>
#include <vector>

#include "engine/display/Object.h"
#include "engine/ports/Scheduler.h"

namespace pacelink::display {

struct SpriteSheet {
    std::string image;  // resource path of the sheet
    int frameWidth = 0;
    int frameHeight = 0;
    int frameCount = 0;  // frames are read left to right, top to bottom
    int sheetWidth = 0;
    int sheetHeight = 0;
};

struct SpriteSequence {
    std::string name;
    int start = 1;       // first sheet frame, from 1
    int count = 1;       // frames in the sequence
    int time = 1000;     // milliseconds for one cycle of the sequence
    int loopCount = 0;   // 0 loops for ever
};

class Sprite : public Object {
public:
    Sprite(ports::Scheduler& scheduler, SpriteSheet sheet, std::vector<SpriteSequence> sequences);
    Kind kind() const override { return Kind::Sprite; }
    Bounds localBounds() const override;

    // Chooses a sequence by name and rewinds it; an unknown name keeps the current one.
    void setSequence(const std::string& name);
    void play();
    void pause();

    bool isPlaying() const { return playing_; }
    const std::string& sequence() const;
    int frame() const { return frame_; }            // from 1, within the sequence
    int sheetFrame() const;                         // from 1, within the sheet
    const SpriteSheet& sheet() const { return sheet_; }

private:
    void scheduleNext();
    void step();

    ports::Scheduler& scheduler_;
    SpriteSheet sheet_;
    std::vector<SpriteSequence> sequences_;
    std::size_t current_ = 0;
    int frame_ = 1;
    int loopsDone_ = 0;
    bool playing_ = false;
    ports::Scheduler::TimerId timer_ = 0;
};

}  // namespace pacelink::display
