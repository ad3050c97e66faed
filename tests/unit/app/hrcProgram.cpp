// The rules of the heart-rate-control checkers on their own: the target, the band, the
// steps and the treadmill's trend counter that moves the incline.

#include "app/scene/hrcProgram.h"

#include <gtest/gtest.h>

namespace pacelink::scene {
namespace {

// Ids 4 to 7 give 55 to 85 percent in steps of 10, and others give none. For age 35 and id 4: (220
// - 35) * 0.55 = 101.75.
TEST(HeartRateRules, EachProgramIdSelectsItsShareOf220MinusTheAge) {
    struct Case {
        int id;
        std::optional<int> share;
        double target;  // for age 35
    };
    const Case cases[] = {
        {4, 55, 101.75}, {5, 65, 120.25}, {6, 75, 138.75}, {7, 85, 157.25},
        {3, std::nullopt, 0}, {8, std::nullopt, 0}, {0, std::nullopt, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(heartRateShare(c.id), c.share);
        if (c.share) {
            EXPECT_DOUBLE_EQ(targetHeartRate(35, *c.share), c.target);
        }
    }
}

// The treadmill at 65 % for age 35: the band is 110.25 to 130.25.
constexpr double kTarget = 120.25;

// The trend is positive for checks below the band and negative above it. Ten below raise the
// incline by one and five above lower it, and the counter then returns to 0.
TEST(HeartRateRules, TheTreadmillStepsItsSpeedOutsideTheBandAndCountsTheTrend) {
    struct Case {
        const char* name;
        int heart;
        int incline;
        int trend;
        std::optional<double> speed;  // from 5
        std::optional<int> newIncline;
        int newTrend;
    };
    // The last two rows belong together: at incline 7 the counter passes 10 without a reset, and
    // once the incline is lower, the count raises it even with the heart rate inside the band.
    const Case cases[] = {
        {"above lowers by 0.4", 135, 3, 0, 4.6, std::nullopt, -1},
        {"below raises by 0.2", 105, 3, 0, 5.2, std::nullopt, 1},
        {"inside changes nothing", 125, 3, 4, std::nullopt, std::nullopt, 4},
        {"the band's edges are inside", 130, 3, -2, std::nullopt, std::nullopt, -2},
        {"no heart rate lies below", 0, 3, 2, 5.2, std::nullopt, 3},
        {"above after six below starts again at -1", 135, 3, 6, 4.6, std::nullopt, -1},
        {"below after three above starts again at 1", 105, 3, -3, 5.2, std::nullopt, 1},
        {"the tenth below raises the incline", 105, 3, 9, 5.2, 4, 0},
        {"the fifth above lowers the incline", 135, 3, -4, 4.6, 2, 0},
        {"an incline of 7 is never raised", 105, 7, 9, 5.2, std::nullopt, 10},
        {"a counter kept at the top raises a lower incline at once", 125, 6, 12, std::nullopt, 7, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TreadmillStep step = treadmillStep(c.heart, kTarget, 5, c.incline, c.trend);
        // An ASSERT, because the speed is read from the optional just below.
        ASSERT_EQ(step.speed.has_value(), c.speed.has_value());
        if (c.speed) {
            EXPECT_NEAR(*step.speed, *c.speed, 1e-9);
        }
        EXPECT_EQ(step.incline, c.newIncline);
        EXPECT_EQ(step.trend, c.newTrend);
    }
}

TEST(HeartRateRules, TenChecksInARowBelowTheBandClimbOneInclineStep) {
    int trend = 0;
    int incline = 3;
    for (int check = 1; check <= 10; ++check) {
        // The trend and incline go back in as the caller would keep them. A heart rate of 100 is
        // below 110.25, so checks 1 to 9 only count and the tenth climbs.
        const TreadmillStep step = treadmillStep(100, kTarget, 5, incline, trend);
        trend = step.trend;
        if (step.incline) incline = *step.incline;
        EXPECT_EQ(incline, check < 10 ? 3 : 4) << "check " << check;
    }
    EXPECT_EQ(trend, 0);
}

// The band is 5 to each side here, not 10, and the step is 1. A reading of 0 changes nothing,
// whereas the treadmill takes it as below the band.
TEST(HeartRateRules, TheOtherKindsStepTheirResistanceOnlyWhileAHeartRateIsRead) {
    struct Case {
        int heart;
        std::optional<int> resistance;  // from 8, at 75 % for age 35: 133.75 to 143.75
    };
    const Case cases[] = {{150, 7}, {120, 9}, {138, std::nullopt}, {143, std::nullopt}, {0, std::nullopt}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.heart);
        EXPECT_EQ(otherStep(c.heart, 138.75, 8), c.resistance);
    }
}

}  // namespace
}  // namespace pacelink::scene
