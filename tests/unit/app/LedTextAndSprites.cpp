// The LED look of the workout figures and the descriptors of the four machine animations.

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "app/plugins/LedText.h"
#include "app/plugins/SpriteDescriptor.h"
#include "engine/display/Sprite.h"
#include "engine/headless/DiskFiles.h"
#include "engine/headless/RecordingLog.h"
#include "engine/headless/VirtualScheduler.h"

namespace pacelink::plugins {
namespace {

// The blank goes in front of each digit 1 separately, so "11" becomes " 1 1" and grows by two
// characters. Other digits, colons and points pass through, and an empty text stays empty.
TEST(LedText, PutsABlankBeforeEveryOne) {
    struct Case {
        const char* text;
        const char* led;
    };
    for (const Case& c :
         {Case{"1", " 1"}, Case{"11", " 1 1"}, Case{"120", " 120"}, Case{"01:02:05", "0 1:02:05"},
          Case{"0.00", "0.00"}, Case{"11.50", " 1 1.50"}, Case{"", ""}}) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(toLedString(c.text), c.led);
    }
}

// The number is turned into text before the blanks go in. 1.0 becomes "1" and then " 1", so
// trailing zeros are lost; a figure that must keep them, such as "0.00", has to be passed as text.
TEST(LedText, NumbersTakeTheirShortestTextFirst) {
    EXPECT_EQ(toLedString(101), " 10 1");
    EXPECT_EQ(toLedString(8.5), "8.5");
    EXPECT_EQ(toLedString(1.0), " 1");
}

TEST(LedText, LedFontStringMakesAGreenSixteenPointTextInTheLedFont) {
    display::Group parent;
    const auto text = ledFontString(parent, "42", 10, 20, "BEBAS.ttf");
    ASSERT_EQ(parent.numChildren(), 1u);
    // The returned handle and the parent's child are one object, so changing the text through the
    // handle changes what is displayed.
    EXPECT_EQ(parent.children().front().get(), text.get());
    EXPECT_EQ(text->text, "42");
    EXPECT_EQ(text->font, "BEBAS.ttf");
    EXPECT_EQ(text->fontSize, 16);
    // The colour parts are 85, 241 and 6 divided by 256. Those fractions are exact in binary,
    // which is why plain equality works here.
    EXPECT_EQ(text->color.r, 0.33203125);
    EXPECT_EQ(text->color.g, 0.94140625);
    EXPECT_EQ(text->color.b, 0.0234375);
    EXPECT_EQ(text->x, 10);
    EXPECT_EQ(text->y, 20);
}

// Reads the real descriptors from the source tree's resources, while documents and temporary files
// go to a directory made for each test and deleted with the fixture.
class SpriteDescriptors : public ::testing::Test {
protected:
    SpriteDescriptors()
        : root_(virtualports::makeTemporaryDirectory("pacelink-anim")),
          files_({std::string(PACELINK_SOURCE_DIR) + "/resources", root_ + "/documents", root_ + "/tmp"}) {}
    ~SpriteDescriptors() override { std::filesystem::remove_all(root_); }

    // A failed load is reported with the last log line and then replaced by an empty descriptor,
    // so the caller goes on without touching an empty optional. Tests that expect a failure call
    // SpriteDescriptor::load directly instead.
    SpriteDescriptor load(std::string_view name) {
        auto descriptor = SpriteDescriptor::load(files_, log_, name);
        EXPECT_TRUE(descriptor) << (log_.lines.empty() ? "" : log_.lines.back());
        return descriptor.value_or(SpriteDescriptor{});
    }

    // Must stay declared before files_, whose initialiser builds two of its paths from it; members
    // are initialised in declaration order.
    std::string root_;
    virtualports::DiskFiles files_;
    virtualports::RecordingLog log_;
};

TEST_F(SpriteDescriptors, EachMachineHasItsSheetFramesNamesAndSequences) {
    struct Sequence {
        const char* name;
        int first;
        int last;
    };
    struct Case {
        std::string_view name;
        int sheetWidth, sheetHeight, frames, untrimmed;
        std::vector<std::pair<const char*, int>> names;  // a sample of names and their frames
        std::vector<Sequence> sequences;
    };
    // Frame numbers start at 1, so the last frame of a sheet equals its frame count. Sequences are
    // compared by position, so their order here must match the descriptor's: the rower lists
    // "left" first although its frames, 5 to 8, come after those of "right".
    const std::vector<Case> cases = {
        {SpriteDescriptor::kBike,
         1498,
         1828,
         24,
         400,
         {{"cb0", 1}, {"cb3", 4}, {"fb0", 5}, {"lb0", 9}, {"lb7", 16}, {"rb0", 17}, {"rb7", 24}},
         {{"up", 1, 4}, {"down", 5, 8}, {"left", 9, 16}, {"right", 17, 24}}},
        {SpriteDescriptor::kElliptical,
         1111,
         952,
         16,
         443,
         {{"ell1", 1}, {"ell8", 8}, {"xell1", 9}, {"xell8", 16}},
         {{"left", 1, 8}, {"right", 9, 16}}},
        {SpriteDescriptor::kRunner,
         222,
         1986,
         24,
         200,
         {{"runner00", 1}, {"runner11", 12}, {"xrunner00", 13}, {"xrunner11", 24}},
         {{"right", 1, 12}, {"left", 13, 24}}},
        {SpriteDescriptor::kRower,
         1082,
         805,
         8,
         400,
         {{"xrower1", 1}, {"xrower4", 4}, {"rower1", 5}, {"rower4", 8}},
         {{"left", 5, 8}, {"right", 1, 4}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name));
        const SpriteDescriptor descriptor = load(c.name);
        EXPECT_EQ(descriptor.name(), c.name);
        EXPECT_EQ(descriptor.sheetPath(), "anim/" + std::string(c.name) + ".png");
        const SpriteSheetData& sheet = descriptor.getSheet();
        EXPECT_EQ(sheet.sheetContentWidth, c.sheetWidth);
        EXPECT_EQ(sheet.sheetContentHeight, c.sheetHeight);
        ASSERT_EQ(sheet.frames.size(), static_cast<std::size_t>(c.frames));
        // The untrimmed picture is a square of one size across the whole sheet, however tightly
        // the single frames were cut.
        for (const SpriteFrame& frame : sheet.frames) {
            EXPECT_EQ(frame.sourceWidth, c.untrimmed);
            EXPECT_EQ(frame.sourceHeight, c.untrimmed);
        }
        for (const auto& [frameName, number] : c.names) {
            EXPECT_EQ(descriptor.getFrameIndex(frameName), number) << frameName;
        }
        EXPECT_EQ(descriptor.getFrameIndex("nothing"), std::nullopt);
        const auto& sequences = descriptor.getSequences();
        // Stops the test on a mismatch, because the loop below indexes both lists with the same i.
        ASSERT_EQ(sequences.size(), c.sequences.size());
        for (std::size_t i = 0; i < sequences.size(); ++i) {
            EXPECT_EQ(sequences[i].name, c.sequences[i].name);
            // Checking the two ends is enough, since the parser rejects a sequence whose frames
            // are not consecutive.
            EXPECT_EQ(sequences[i].frames.front(), c.sequences[i].first);
            EXPECT_EQ(sequences[i].frames.back(), c.sequences[i].last);
            // The time is for the whole sequence in milliseconds, not for one frame. With a loop
            // count of 0 the runner starts over after its last frame, as a later test shows.
            EXPECT_EQ(sequences[i].time, 900);
            EXPECT_EQ(sequences[i].loopCount, 0);
        }
    }
}

TEST_F(SpriteDescriptors, SomeBikeFramesShareOneRectangleOfTheSheet) {
    const SpriteDescriptor bike = load(SpriteDescriptor::kBike);
    // A set keeps equal corners once, so having fewer corners than frames proves that at least two
    // frames share one.
    std::set<std::pair<int, int>> corners;
    for (const SpriteFrame& frame : bike.getSheet().frames) corners.insert({frame.x, frame.y});
    EXPECT_LT(corners.size(), bike.getSheet().frames.size());
}

TEST_F(SpriteDescriptors, TheSheetHandedToSpritesIsCutByTheDescriptorsRectangles) {
    for (std::string_view name : {SpriteDescriptor::kBike, SpriteDescriptor::kElliptical,
                                  SpriteDescriptor::kRunner, SpriteDescriptor::kRower}) {
        SCOPED_TRACE(std::string(name));
        const SpriteDescriptor descriptor = load(name);
        const display::SpriteSheet sheet = descriptor.spriteSheet();
        EXPECT_EQ(sheet.image, descriptor.sheetPath());
        EXPECT_EQ(sheet.sheetWidth, descriptor.getSheet().sheetContentWidth);
        EXPECT_EQ(sheet.sheetHeight, descriptor.getSheet().sheetContentHeight);
        EXPECT_EQ(sheet.frames, descriptor.getSheet().frames);
        // Every frame of every sequence shows its own rectangle in a box of the untrimmed size.
        virtualports::VirtualScheduler scheduler;
        // A new sprite and scheduler for each machine, so playback starts at time zero with
        // nothing left over from the previous sheet.
        auto sprite = std::make_shared<display::Sprite>(scheduler, sheet, descriptor.spriteSequences());
        // Called once only: the later changes of sequence keep the sprite playing.
        sprite->play();
        for (const SpriteSequenceData& sequence : descriptor.getSequences()) {
            // Restarts at the first frame of the named sequence, whatever was showing before, so
            // the loop can expect frames from the beginning.
            sprite->setSequence(sequence.name);
            for (int number : sequence.frames) {
                ASSERT_EQ(sprite->sheetFrame(), number);
                const SpriteFrame* rect = sprite->frameRect();
                ASSERT_NE(rect, nullptr);
                // Frame numbers count from 1 and the vector from 0, hence the subtraction.
                EXPECT_EQ(*rect, descriptor.getSheet().frames[static_cast<std::size_t>(number - 1)]);
                const display::Bounds box = sprite->localBounds();
                // The box keeps the untrimmed size even when the rectangle is smaller, so the
                // figure doesn't jump as frames change.
                EXPECT_DOUBLE_EQ(box.xMax - box.xMin, rect->sourceWidth);
                EXPECT_DOUBLE_EQ(box.yMax - box.yMin, rect->sourceHeight);
                // The extra millisecond makes up for integer division. Eight frames in 900 ms last
                // 112.5 ms each, and 112 would leave the sprite on the old frame. The surplus
                // stays harmless: seven advances of 113 ms make 791, still within the eighth
                // frame, which begins at 787.5.
                scheduler.advance(sequence.time / static_cast<int>(sequence.frames.size()) + 1);
            }
        }
    }
}

TEST_F(SpriteDescriptors, BikeFramesThatShareARectangleShowTheSamePictureInTheSamePlace) {
    const display::SpriteSheet sheet = load(SpriteDescriptor::kBike).spriteSheet();
    // The level-crank frames of the end views look alike seen end-on: cb1 and cb3 (frames 2
    // and 4), fb1 and fb3 (frames 6 and 8).
    for (const auto& [first, second] : {std::pair{2, 4}, std::pair{6, 8}}) {
        SCOPED_TRACE(first);
        // Compares the frames as a whole rather than by corner alone, so a pair that differed in
        // placement would be noticed.
        EXPECT_EQ(sheet.frames[static_cast<std::size_t>(first - 1)],
                  sheet.frames[static_cast<std::size_t>(second - 1)]);
    }
    std::set<std::pair<int, int>> corners;
    for (const display::SpriteFrame& frame : sheet.frames) corners.insert({frame.x, frame.y});
    // 24 frames less one duplicate for each of the two pairs leaves 22 corners.
    EXPECT_EQ(corners.size(), 22u) << "only those two pairs share";
}

TEST_F(SpriteDescriptors, TheRunnerRunsLeftOverFramesThirteenToTwentyFourInNineHundredMilliseconds) {
    const SpriteDescriptor runner = load(SpriteDescriptor::kRunner);
    virtualports::VirtualScheduler scheduler;
    auto sprite =
        std::make_shared<display::Sprite>(scheduler, runner.spriteSheet(), runner.spriteSequences());
    sprite->setSequence("left");
    sprite->play();
    // Sampled before any time passes, so the list starts with the frame that play() shows at once.
    std::vector<int> seen{sprite->sheetFrame()};
    for (int step = 0; step < 12; ++step) {
        // 900 ms over 12 frames is 75 ms each. Twelve advances make one full cycle, so the
        // thirteenth sample is frame 13 again.
        scheduler.advance(75);
        seen.push_back(sprite->sheetFrame());
    }
    std::vector<int> expected;
    for (int frame = 13; frame <= 24; ++frame) expected.push_back(frame);
    expected.push_back(13);
    EXPECT_EQ(seen, expected);
}

TEST(SpriteDescriptorParsing, AnInconsistentDescriptorGivesNothingAndSaysWhy) {
    // A valid 10 by 10 rectangle belonging to a 20 by 20 picture. It is used twice below, which
    // also shows that two frames may share a rectangle.
    const std::string frame =
        R"({"x":0,"y":0,"width":10,"height":10,"sourceX":0,"sourceY":0,"sourceWidth":20,"sourceHeight":20})";
    // Assembles a descriptor on a 40 by 40 sheet from three JSON fragments, so each case can spoil
    // one part and leave the rest valid.
    const auto descriptor = [&](const std::string& frames, const std::string& names,
                                const std::string& sequences) {
        return R"({"name":"test","sheet":"test.png","sheetContentWidth":40,"sheetContentHeight":40,"frames":)" +
               frames + R"(,"frameNames":)" + names + R"(,"sequences":)" + sequences + "}";
    };
    const std::string names = R"([{"name":"a","frame":1},{"name":"b","frame":2}])";
    const std::string sequences = R"([{"name":"s","frames":[1,2],"time":900,"loopCount":0}])";
    const std::string frames = "[" + frame + "," + frame + "]";
    struct Case {
        const char* what;
        std::string json;
        const char* said;
    };
    // Each row breaks one rule. The first frame ends at 35 + 10 = 45 on a sheet 40 wide; the
    // second is 30 wide, which fits the sheet but not its picture of 20. Both pass empty names and
    // sequences, because references to frame 2 would be wrong with only one frame. The sequence
    // [1,3] skips a number as well, yet must be reported for its missing frame, so that check
    // comes before the one for consecutive frames.
    const std::vector<Case> cases = {
        {"not json", "{", "not a JSON object"},
        {"a frame outside the sheet",
         descriptor(
             R"([{"x":35,"y":0,"width":10,"height":10,"sourceX":0,"sourceY":0,"sourceWidth":20,"sourceHeight":20}])",
             "[]", "[]"),
         "outside the sheet"},
        {"a frame larger than its picture",
         descriptor(
             R"([{"x":0,"y":0,"width":30,"height":10,"sourceX":0,"sourceY":0,"sourceWidth":20,"sourceHeight":20}])",
             "[]", "[]"),
         "outside its untrimmed picture"},
        {"a name without a frame", descriptor(frames, R"([{"name":"c","frame":3}])", sequences),
         "points at no frame"},
        {"a sequence without a frame",
         descriptor(frames, names, R"([{"name":"s","frames":[1,3],"time":900,"loopCount":0}])"),
         "points at no frame"},
        {"a sequence that skips frames",
         descriptor(frames, names, R"([{"name":"s","frames":[2,1],"time":900,"loopCount":0}])"),
         "consecutive"},
        {"a sequence without time",
         descriptor(frames, names, R"([{"name":"s","frames":[1,2],"loopCount":0}])"), "no whole number time"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        virtualports::RecordingLog log;
        EXPECT_FALSE(SpriteDescriptor::parse(c.json, log, "test.json"));
        // Exactly one line: a rejected descriptor is reported once, without follow-up messages.
        ASSERT_EQ(log.lines.size(), 1u);
        EXPECT_NE(log.lines[0].find(c.said), std::string::npos) << log.lines[0];
    }
    // The counterpart to the table: the same parts unspoiled are accepted and nothing is logged,
    // so the rejections above come from the changes alone.
    virtualports::RecordingLog log;
    EXPECT_TRUE(SpriteDescriptor::parse(descriptor(frames, names, sequences), log, "test.json"));
    EXPECT_TRUE(log.lines.empty());
}

TEST_F(SpriteDescriptors, AMissingDescriptorGivesNothing) {
    EXPECT_FALSE(SpriteDescriptor::load(files_, log_, "nosuchanim"));
    // The log must name the path that was tried, built from the descriptor's name.
    EXPECT_TRUE(log_.contains("anim/nosuchanim.json"));
}

}  // namespace
}  // namespace pacelink::plugins
