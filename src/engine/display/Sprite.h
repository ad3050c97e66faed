#pragma once
// A sprite plays named sequences of frames cut from one sheet image. Frames advance on
// the scheduler, `time / count` milliseconds apart, measured from the start of playing so
// that a cycle takes exactly `time`. The chain holds only a weak handle, so a sprite that
// leaves the tree and dies stops its own animation; a sprite must therefore be owned by a
// shared pointer (as every object in the tree is) to play. Runs on the event thread.
//
// A sheet is cut either by an even grid or by a list of frame rectangles. Rectangles let a
// sheet pack trimmed pictures tightly and let several frames share one picture; the sprite
// then keeps the size of the untrimmed picture, so it neither jumps nor changes its hit box
// from frame to frame.

#include <string>
#include <vector>

#include "engine/display/Object.h"
#include "engine/ports/Lifetime.h"
#include "engine/ports/Scheduler.h"

namespace pacelink::display {

// One frame cut by rectangle, in sheet units: where it lies in the sheet, and the untrimmed
// picture it was cut from, with the rectangle's offset inside that picture.
struct SpriteFrame {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    int sourceX = 0;
    int sourceY = 0;
    int sourceWidth = 0;
    int sourceHeight = 0;

    bool operator==(const SpriteFrame&) const = default;
};

struct SpriteSheet {
    std::string image;  // resource path of the sheet
    int frameWidth = 0;
    int frameHeight = 0;
    int frameCount = 0;  // frames are read left to right, top to bottom
    int sheetWidth = 0;
    int sheetHeight = 0;
    // When not empty, frame n is frames[n - 1] and the grid above is not used.
    std::vector<SpriteFrame> frames = {};
};

struct SpriteSequence {
    std::string name;
    int start = 1;      // first sheet frame, from 1
    int count = 1;      // frames in the sequence
    int time = 1000;    // milliseconds for one cycle of the sequence
    int loopCount = 0;  // 0 loops for ever
};

class Sprite : public Object {
public:
    Sprite(ports::Scheduler& scheduler, SpriteSheet sheet, std::vector<SpriteSequence> sequences);
    Kind kind() const override { return Kind::Sprite; }
    Bounds localBounds() const override;

    // Chooses a sequence by name and rewinds it, still playing when it was; an unknown name
    // keeps the current one. Without sequences the sprite has one, "", over all frames.
    void setSequence(const std::string& name);
    // Plays on from the current frame; a sequence that ran out its loops starts again.
    void play();
    // Stops on the current frame; no timer of the sprite runs afterwards.
    void pause();

    bool isPlaying() const { return playing_; }
    const std::string& sequence() const;
    int frame() const { return frame_; }  // from 1, within the sequence
    int sheetFrame() const;               // from 1, within the sheet
    const SpriteSheet& sheet() const { return sheet_; }
    // The current frame's rectangle when the sheet is cut by rectangles; nothing when it is
    // cut by the grid or the sequence points past the listed frames.
    const SpriteFrame* frameRect() const;
    // The part of the local box that the current frame's picture covers: the trimmed
    // rectangle at its offset when cut by rectangles, else the whole box.
    Bounds pictureBounds() const;

private:
    void restartClock();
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
    // Frame changes are due at `clockStartMs_ + steps * time / count`, so rounding never
    // drifts.
    std::int64_t clockStartMs_ = 0;
    std::int64_t steps_ = 0;
    // Reset by each new step timer and by a pause, so that a timer that was replaced does
    // nothing; last, so that it ends before the sprite it would step.
    ports::Lifetime lifetime_;
};

}  // namespace pacelink::display
