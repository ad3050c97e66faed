// Sprites: frames on the scheduler, loops, pause, and a chain that stops with its sprite.

#include <gtest/gtest.h>

#include "engine/display/Group.h"
#include "engine/display/Sprite.h"
#include "engine/headless/VirtualScheduler.h"

namespace pacelink::display {
namespace {

// The runner sheet: two twelve-frame sequences of 900 ms.
SpriteSheet runnerSheet() {
    // No rectangles are listed, so the frames come from a grid of 200 by 200 cells. The rectangle
    // test below relies on this: frameRect() is null here and the box is the whole cell.
    return {"manrun.png", 200, 200, 24, 222, 1986};
}

// "right" comes first, so a new sprite starts on it. A loopCount of 0 repeats without end, while 2
// stops after 1800 ms.
std::vector<SpriteSequence> runnerSequences(int loopCount = 0) {
    return {{"right", 1, 12, 900, loopCount}, {"left", 13, 12, 900, loopCount}};
}

class SpriteTest : public ::testing::Test {
protected:
    std::shared_ptr<Sprite> makeSprite(SpriteSheet sheet, std::vector<SpriteSequence> sequences) {
        return std::make_shared<Sprite>(scheduler, std::move(sheet), std::move(sequences));
    }

    // Time moves only when a test advances this clock. It outlives the sprites, which are locals
    // of the test bodies or owned by groups that are.
    virtualports::VirtualScheduler scheduler;
};

// Each row is played on one sprite from time 0. With eight frames a change falls on the whole
// millisecond at or below a multiple of 112.5: 112, 225 and so on. Adding a rounded 112 each time
// would make a cycle of 896 ms, and at 8999 the sprite would be back on sheet frame 5 instead of
// 12.
TEST_F(SpriteTest, FramesAdvanceEveryCycleTimeOverCount) {
    struct Case {
        const char* name;
        SpriteSequence sequence;
        std::vector<std::pair<std::int64_t, int>> frames;  // time, sheet frame
    };
    const std::vector<Case> cases = {
        {"twelve frames of 75 ms",
         SpriteSequence{"left", 13, 12, 900},
         {{0, 13}, {74, 13}, {75, 14}, {150, 15}, {824, 23}, {825, 24}, {899, 24}, {900, 13}, {975, 14}}},
        {"four frames of 225 ms",
         SpriteSequence{"up", 1, 4, 900},
         {{0, 1}, {224, 1}, {225, 2}, {675, 4}, {900, 1}}},
        // 112.5 ms a frame: the cycle still takes exactly 900 ms, however many times it runs.
        {"eight frames without drift",
         SpriteSequence{"left", 5, 8, 900},
         {{0, 5}, {111, 5}, {112, 6}, {225, 7}, {899, 12}, {900, 5}, {8999, 12}, {9000, 5}, {9112, 6}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A scheduler of its own for each case restarts the clock, as the times in the table count
        // from the call to play().
        virtualports::VirtualScheduler fresh;
        auto sprite = std::make_shared<Sprite>(fresh, runnerSheet(), std::vector<SpriteSequence>{c.sequence});
        sprite->play();
        for (const auto& [at, frame] : c.frames) {
            // The table holds absolute times and advance() takes a difference, so the times in a
            // row must ascend.
            fresh.advance(at - fresh.nowMs());
            EXPECT_EQ(sprite->sheetFrame(), frame) << "at " << at;
        }
    }
}

TEST_F(SpriteTest, SwitchingSequencesRewindsAndUnknownNamesKeepTheCurrentOne) {
    auto sprite = makeSprite(runnerSheet(), runnerSequences());
    EXPECT_EQ(sprite->sequence(), "right");
    sprite->play();
    // Two steps of 75 ms fit into 160, which gives frame 3 with 10 ms of it already spent.
    scheduler.advance(160);
    EXPECT_EQ(sprite->sheetFrame(), 3);
    sprite->setSequence("left");
    EXPECT_EQ(sprite->sequence(), "left");
    EXPECT_EQ(sprite->frame(), 1);
    EXPECT_EQ(sprite->sheetFrame(), 13);
    scheduler.advance(75);  // the new sequence is timed from the switch
    EXPECT_EQ(sprite->sheetFrame(), 14);
    // An unknown name is ignored altogether: sequence, frame and playing state stay. The single
    // pending callback also shows that the earlier switch replaced the old chain instead of adding
    // a second one.
    sprite->setSequence("sideways");
    EXPECT_EQ(sprite->sequence(), "left");
    EXPECT_EQ(sprite->sheetFrame(), 14);
    EXPECT_TRUE(sprite->isPlaying());
    EXPECT_EQ(scheduler.pendingCount(), 1u);
}

TEST_F(SpriteTest, ALimitedLoopEndsOnItsLastFrameAndPlayStartsItAgain) {
    auto sprite = makeSprite(runnerSheet(), runnerSequences(2));
    sprite->play();
    // One millisecond short of two 900 ms cycles. The twelfth frame of the second cycle began at
    // 900 + 825 = 1725.
    scheduler.advance(1799);
    EXPECT_EQ(sprite->frame(), 12);
    EXPECT_TRUE(sprite->isPlaying());
    scheduler.advance(1);
    EXPECT_FALSE(sprite->isPlaying());
    EXPECT_EQ(sprite->frame(), 12);
    EXPECT_EQ(scheduler.pendingCount(), 0u);
    // After a finished loop play() rewinds to frame 1, whereas after a pause it keeps the frame,
    // as the next test shows.
    sprite->play();
    EXPECT_EQ(sprite->frame(), 1);
    scheduler.advance(75);
    EXPECT_EQ(sprite->frame(), 2);
}

TEST_F(SpriteTest, PauseStopsTheChainAndPlayGoesOnFromTheSameFrame) {
    auto sprite = makeSprite(runnerSheet(), runnerSequences());
    sprite->play();
    sprite->play();  // playing twice does not double the speed
    // Frame 2 began at 75, so the pause below comes 25 ms into it.
    scheduler.advance(100);
    EXPECT_EQ(sprite->frame(), 2);
    sprite->pause();
    EXPECT_EQ(scheduler.pendingCount(), 0u);
    scheduler.advance(1000);
    EXPECT_EQ(sprite->frame(), 2);
    sprite->play();
    // The paused frame gets its full 75 ms again: the 25 ms shown before the pause are not
    // deducted, so frame 3 comes at 75 and not at 50.
    scheduler.advance(74);
    EXPECT_EQ(sprite->frame(), 2);
    scheduler.advance(1);
    EXPECT_EQ(sprite->frame(), 3);
}

TEST_F(SpriteTest, ASpriteThatDiesStopsItsOwnAnimation) {
    auto group = std::make_shared<Group>();
    Handle<Object> handle;
    {
        // The inner scope drops the local pointer, which leaves the group as sole owner.
        // removeSelf() then destroys the sprite while its next frame is still pending.
        auto sprite = makeSprite(runnerSheet(), runnerSequences());
        group->insert(sprite);
        sprite->play();
        handle = sprite;
    }
    scheduler.advance(100);
    handle.lock()->removeSelf();
    EXPECT_TRUE(handle.expired());
    scheduler.advance(100);  // the pending frame finds nothing and sets no other
    EXPECT_EQ(scheduler.pendingCount(), 0u);
}

TEST_F(SpriteTest, AMalformedDescriptorNeitherCrashesNorStalls) {
    // No frames and no cycle time leave no frame duration to divide out, and a chain that renews
    // itself without delay could keep advance() from returning.
    auto sprite = makeSprite({"bad.png", 10, 10, 3, 30, 10}, {{"zero", 1, 0, 0}});
    sprite->play();
    scheduler.advance(10);
    EXPECT_TRUE(sprite->isPlaying());
    auto plain = makeSprite({"sheet.png", 10, 10, 3, 30, 10}, {});
    EXPECT_EQ(plain->sequence(), "");
    plain->play();
    // Without sequences the sheet's three frames share 1000 ms. The integer division gives 333, so
    // 334 ms is just past the first change.
    scheduler.advance(1000 / 3 + 1);
    EXPECT_EQ(plain->sheetFrame(), 2);
    // Only the horizontal anchor moves to the edge. The vertical one stays centred, so the 10 high
    // box still starts at -5.
    plain->anchorX = 0;
    EXPECT_DOUBLE_EQ(plain->localBounds().xMax, 10);
    EXPECT_DOUBLE_EQ(plain->localBounds().yMin, -5);
}

// A sheet cut by rectangles: two pictures of different untrimmed sizes, and a third frame
// that shares the first one's rectangle at another offset.
SpriteSheet trimmedSheet() {
    SpriteSheet sheet;
    sheet.image = "trimmed.png";
    sheet.sheetWidth = 40;
    sheet.sheetHeight = 20;
    // Each entry gives the rectangle in the sheet (x, y, width, height), then the picture's offset
    // in the untrimmed frame, then that frame's size.
    sheet.frames = {
        {0, 0, 10, 20, 5, 5, 30, 30}, {10, 0, 30, 10, 0, 20, 30, 40}, {0, 0, 10, 20, 20, 0, 30, 30}};
    return sheet;
}

// The anchor applies to the untrimmed box, and the picture is placed from that box's corner. For
// the first rectangle the 30 by 30 box starts at (-15, -15). The offset (5, 5) puts the 10 by 20
// picture at (-10, -10), ending at (0, 10).
TEST_F(SpriteTest, RectanglesGiveEachFrameItsUntrimmedBoxAndItsPictureAtItsOffset) {
    struct Case {
        const char* name;
        SpriteSheet sheet;
        double anchorX;
        int frame;  // the sheet frame shown
        Bounds box;
        Bounds picture;
    };
    const std::vector<Case> cases = {
        {"first rectangle, centred", trimmedSheet(), 0.5, 1, {-15, -15, 15, 15}, {-10, -10, 0, 10}},
        {"second rectangle, taller picture", trimmedSheet(), 0.5, 2, {-15, -20, 15, 20}, {-15, 0, 15, 10}},
        {"a shared rectangle at another offset", trimmedSheet(), 0.5, 3, {-15, -15, 15, 15}, {5, -15, 15, 5}},
        {"left anchor", trimmedSheet(), 0, 1, {0, -15, 30, 15}, {5, -10, 15, 10}},
        {"the grid keeps its cell", runnerSheet(), 0.5, 2, {-100, -100, 100, 100}, {-100, -100, 100, 100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A sequence of one frame holds the sprite on the wanted sheet frame without playing it.
        auto sprite = makeSprite(c.sheet, {{"all", c.frame, 1, 900, 0}});
        sprite->anchorX = c.anchorX;
        ASSERT_EQ(sprite->sheetFrame(), c.frame);
        EXPECT_EQ(sprite->frameRect() != nullptr, !c.sheet.frames.empty());
        const Bounds box = sprite->localBounds();
        const Bounds picture = sprite->pictureBounds();
        for (const auto& [got, wanted] : {std::pair{box, c.box}, std::pair{picture, c.picture}}) {
            EXPECT_DOUBLE_EQ(got.xMin, wanted.xMin);
            EXPECT_DOUBLE_EQ(got.yMin, wanted.yMin);
            EXPECT_DOUBLE_EQ(got.xMax, wanted.xMax);
            EXPECT_DOUBLE_EQ(got.yMax, wanted.yMax);
        }
    }
}

TEST_F(SpriteTest, ASheetOfRectanglesPlaysThemAllAndAFramePastThemHasNoBox) {
    auto plain = makeSprite(trimmedSheet(), {});
    plain->play();
    std::vector<int> seen{plain->sheetFrame()};
    for (int step = 0; step < 3; ++step) {
        // Three listed frames share 1000 ms, so steps of 334 sample at 334, 668 and 1002, each
        // just after a change. The last one has wrapped to frame 1.
        scheduler.advance(334);
        seen.push_back(plain->sheetFrame());
    }
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3, 1})) << "the frames listed count, not the grid's frameCount";

    // The sequence starts at sheet frame 4 of a sheet with three rectangles. The lookup must give
    // null and an empty box rather than read past the list.
    auto past = makeSprite(trimmedSheet(), {{"past", 4, 1, 900, 0}});
    EXPECT_EQ(past->frameRect(), nullptr);
    const Bounds box = past->localBounds();
    EXPECT_DOUBLE_EQ(box.xMax - box.xMin, 0);
    EXPECT_DOUBLE_EQ(box.yMax - box.yMin, 0);
}

}  // namespace
}  // namespace pacelink::display
