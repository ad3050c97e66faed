/*
 * Picks the sheet frame a sprite shows, derives its boxes and times the next frame. The
 * constructor sets up what the rest relies on: at least one sequence exists and no count is below
 * 1. While playing, scheduleNext sets a timer, the timer calls step, and step moves on and calls
 * scheduleNext again until the loops run out. Due times count from restartClock, so it must run
 * before a chain is started.
 */
#include "engine/display/Sprite.h"

#include <algorithm>
#include <utility>

#include "engine/display/Transform.h"

namespace pacelink::display {

Sprite::Sprite(ports::Scheduler& scheduler, SpriteSheet sheet, std::vector<SpriteSequence> sequences)
    : scheduler_(scheduler), sheet_(std::move(sheet)), sequences_(std::move(sequences)), lifetime_(scheduler) {
    const int frameCount = sheet_.frames.empty() ? sheet_.frameCount : static_cast<int>(sheet_.frames.size());
    if (sequences_.empty()) sequences_.push_back(SpriteSequence{"", 1, std::max(1, frameCount)});
    // A malformed descriptor must not divide by zero or stall the chain.
    for (auto& sequence : sequences_) {
        sequence.count = std::max(1, sequence.count);
        // At least one millisecond per frame keeps each due time later than the one before: 5
        // frames in 2 ms become 5 in 5 ms.
        sequence.time = std::max(sequence.count, sequence.time);
        sequence.loopCount = std::max(0, sequence.loopCount);
    }
}

Bounds Sprite::localBounds() const {
    if (sheet_.frames.empty()) return anchoredBox(*this, sheet_.frameWidth, sheet_.frameHeight);
    // A frame the sheet does not list has no picture and so no size.
    const SpriteFrame* rect = frameRect();
    return rect ? anchoredBox(*this, rect->sourceWidth, rect->sourceHeight) : anchoredBox(*this, 0, 0);
}

const SpriteFrame* Sprite::frameRect() const {
    const int index = sheetFrame() - 1;
    if (index < 0 || index >= static_cast<int>(sheet_.frames.size())) return nullptr;
    return &sheet_.frames[static_cast<std::size_t>(index)];
}

Bounds Sprite::pictureBounds() const {
    const Bounds box = localBounds();
    const SpriteFrame* rect = frameRect();
    if (!rect) return box;
    const double left = box.xMin + rect->sourceX;
    const double top = box.yMin + rect->sourceY;
    return {left, top, left + rect->width, top + rect->height};
}

const std::string& Sprite::sequence() const {
    return sequences_[current_].name;
}

int Sprite::sheetFrame() const {
    // Both numbers count from 1: start 5 with frame_ 3 gives sheet frame 7, which is index 6 in
    // frames.
    return sequences_[current_].start + frame_ - 1;
}

void Sprite::setSequence(const std::string& name) {
    for (std::size_t i = 0; i < sequences_.size(); ++i) {
        if (sequences_[i].name != name) continue;
        current_ = i;
        frame_ = 1;
        loopsDone_ = 0;
        if (playing_) {
            scheduler_.cancel(timer_);
            restartClock();
            scheduleNext();
        }
        return;
    }
}

void Sprite::play() {
    if (playing_) return;
    const SpriteSequence& seq = sequences_[current_];
    if (seq.loopCount > 0 && loopsDone_ >= seq.loopCount) {
        frame_ = 1;
        loopsDone_ = 0;
    }
    playing_ = true;
    // Resuming gives the current frame a full interval, however long it was shown before the
    // pause.
    restartClock();
    scheduleNext();
}

void Sprite::pause() {
    if (!playing_) return;
    playing_ = false;
    lifetime_.reset();
    scheduler_.cancel(timer_);
    timer_ = 0;
}

void Sprite::restartClock() {
    clockStartMs_ = scheduler_.nowMs();
    steps_ = 0;
}

void Sprite::scheduleNext() {
    const SpriteSequence& seq = sequences_[current_];
    // Multiplying before dividing keeps the remainder: 3 frames in 1000 ms fall due at 333, 666
    // and 1000.
    const std::int64_t due = clockStartMs_ + (steps_ + 1) * seq.time / seq.count;
    lifetime_.reset();
    timer_ = lifetime_.after(due - scheduler_.nowMs(), [this] {
        if (playing_) step();
    });
}

void Sprite::step() {
    ++steps_;
    const SpriteSequence& seq = sequences_[current_];
    // Finished loops are counted only when there is a limit. With 3 frames and 2 loops, the sixth
    // step ends play.
    if (frame_ < seq.count) {
        ++frame_;
    } else if (seq.loopCount > 0 && ++loopsDone_ >= seq.loopCount) {
        // The last loop ends on its last frame.
        playing_ = false;
        timer_ = 0;
        return;
    } else {
        frame_ = 1;
    }
    scheduleNext();
}

}  // namespace pacelink::display
