#pragma once
// Most frames that change anything change the same few shapes on top of a picture that
// stands still: a chart's markers scroll over its grid, the panel under it and the screen
// behind them. For such a screen the canvas keeps a second picture, the still layer, of
// every shape up to the last one that stands still. A frame then copies the still layer
// into its damage and draws only the shapes above it, instead of every shape that meets
// the damage.
//
// `StillLayer` chooses where that picture ends from the frames it is shown. It settles on
// the shape just below the lowest change once changes have come above a shape for
// `kFramesToSettle` frames running within `kSettleWithinMs`: an animation, not a clock
// that ticks each second, whose few pixels a picture of the whole window would not repay.
// It lets the picture go once changes have come below its end for as many frames running,
// when the shape it ends with no longer draws, or when a frame redraws the whole window. A
// change below the end now and then, such as a clock that ticks under a scrolling chart,
// keeps the picture: that frame first draws it again in the frame's damage. Plain C++ over
// the leaves of Damage.h, for the GUI thread.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "desktop/canvas/Damage.h"
#include "engine/display/Object.h"

namespace pacelink::desktop {

class StillLayer {
public:
    static constexpr int kFramesToSettle = 10;
    static constexpr std::int64_t kSettleWithinMs = 1000;

    // What one frame does with the still picture.
    struct Frame {
        // The leaves of the frame below this index make the picture; 0: there is none.
        std::size_t split = 0;
        // The picture ends somewhere new: it is drawn anew, whole.
        bool renew = false;
        // Something in the picture changed: it is drawn again in the frame's damage.
        bool belowChanged = false;
    };

    // The frame that goes from `before` to `after` at `nowMs` of a steady clock;
    // `wholeWindow` when it redraws all.
    Frame next(const std::vector<PaintedLeaf>& before, const std::vector<PaintedLeaf>& after,
               bool wholeWindow, std::int64_t nowMs);
    void reset();

private:
    // Where `base_` stands in `leaves`, plus one; 0 when it no longer draws.
    std::size_t splitIn(const std::vector<PaintedLeaf>& leaves) const;
    // Counts a frame whose lowest change lies above the picture's end; true once enough have.
    bool settleAbove(std::size_t lowestChange, std::int64_t nowMs);

    const display::Object* base_ = nullptr;  // the last shape in the picture
    int framesAbove_ = 0;
    int framesBelow_ = 0;
    std::size_t lowestAbove_ = 0;    // the lowest change of the frames counted above
    std::int64_t firstAboveMs_ = 0;  // when the first of them came
};

}  // namespace pacelink::desktop
