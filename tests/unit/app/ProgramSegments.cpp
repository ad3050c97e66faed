// The arithmetic of segmented programs: the segment an elapsed time falls in, the settling
// after each boundary and before it in a user program, and the bounds of the shift that keep a profile inside a machine.

#include "app/plugins/ProgramSegments.h"

#include <gtest/gtest.h>

namespace pacelink::plugins {
namespace {

TEST(ProgramSegments, TheSegmentOfAnElapsedTime) {
    struct Case {
        int elapsed;
        int duration;
        int segment;
    };
    const Case cases[] = {
        {0, 900, 1},   {44, 900, 1},  {45, 900, 2},   {854, 900, 19},
        {855, 900, 20}, {899, 900, 20}, {2000, 900, 20}, {30, 600, 2},
        {89, 1800, 1}, {90, 1800, 2},  {5, 0, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(segmentAt(c.elapsed, c.duration), c.segment) << c.elapsed << " of " << c.duration;
}

TEST(ProgramSegments, ReadingsCountOnlyAfterASegmentsFirstThreeSeconds) {
    struct Case {
        int elapsed;
        bool settled;
    };
    // 45-second segments: 45 begins segment 2.
    const Case cases[] = {{0, false}, {3, false}, {4, true}, {44, true}, {45, false}, {48, false}, {49, true}};
    for (const Case& c : cases) EXPECT_EQ(isSettled(c.elapsed, 900), c.settled) << c.elapsed;
}

TEST(ProgramSegments, UserProgramReadingsCountUntilASegmentsLastThreeSeconds) {
    struct Case {
        int elapsed;
        bool clear;
    };
    // 40 minutes: 120-second segments, where 117 leaves 3 s, which no longer counts.
    const Case cases[] = {{0, true},    {1, true},    {116, true}, {117, false},
                          {118, false}, {119, false}, {120, true}, {122, true}};
    for (const Case& c : cases) EXPECT_EQ(isClearOfSegmentEnd(c.elapsed, 2400), c.clear) << c.elapsed;
    EXPECT_FALSE(isClearOfSegmentEnd(5, 0)) << "a program without length takes no reading";
}

TEST(ProgramSegments, TheShiftKeepsEverySegmentInsideTheMachine) {
    const ProfileRow trea0Metric = {1.6, 1.6, 3.2, 3.2, 4.8, 4.8, 4.8, 4.8, 4.8, 4.8,
                                    4.8, 4.8, 4.8, 4.8, 4.8, 4.8, 3.2, 3.2, 1.6, 1.6};
    const ProfileRow pro9 = {1, 1, 15, 15, 1, 1, 15, 15, 1, 1, 15, 15, 1, 1, 15, 15, 1, 1, 15, 15};
    struct Case {
        const char* label;
        ProfileRow profile;
        double low, high;
        OffsetBounds bounds;
    };
    const Case cases[] = {
        {"trea_0 on 0.8 to 16 km/h", trea0Metric, 0.8, 16, {-0.8, 11.2}},
        {"pro_9 on 16 levels", pro9, 1, 16, {0, 1}},
        {"pro_9 on 15 levels: no room either way", pro9, 1, 15, {0, 0}},
        // Narrower than the profile: pinned to the low bound.
        {"pro_9 on 10 levels", pro9, 1, 10, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const OffsetBounds bounds = offsetBounds(c.profile, c.low, c.high);
        EXPECT_NEAR(bounds.low, c.bounds.low, 1e-9);
        EXPECT_NEAR(bounds.high, c.bounds.high, 1e-9);
    }
}

TEST(ProgramSegments, AnOffsetIsHeldWithinItsBounds) {
    const OffsetBounds bounds{-0.8, 11.2};
    EXPECT_DOUBLE_EQ(limitOffset(3.2, bounds), 3.2);
    EXPECT_DOUBLE_EQ(limitOffset(-2, bounds), -0.8);
    EXPECT_DOUBLE_EQ(limitOffset(12, bounds), 11.2);
}

}  // namespace
}  // namespace pacelink::plugins
