// The default reading handlers of the workout screen, called as the link calls them, and
// the heart-rate chart they feed.

#include "PlayDelegateFixture.h"
#include "engine/widgets/Slider.h"

namespace pacelink::testing {
namespace {

// The tests call the hooks that createPlayUI leaves on the state, such as readDistance and
// readStatus2, straight away instead of sending a frame, so a failure points at the handler and
// not at the parsing of the frame. A handler's result is then read back in up to three places: the
// state's number, the text on the screen, and the slider or chart marker that follows it. Tests
// that need a running workout go through startWorkout, the others set the ready state by hand.
class Readings : public WorkoutTest {
protected:
    // Holds shared pointers, so a marker can still be asked for its place after it has left the
    // tree. The order is that of the frame's children, and callers count on back() being the
    // marker added last. A chart frame that is gone also gives an empty list.
    std::vector<std::shared_ptr<display::Object>> markers() {
        std::vector<std::shared_ptr<display::Object>> found;
        if (const auto frame = play().ui().heartChartFrame.lock()) {
            for (const auto& child : frame->children()) {
                if (child->name == "heartMarker") found.push_back(child);
            }
        }
        return found;
    }

    // A slider that cannot be found gives -1000, a value no check here expects, so a missing
    // slider fails the comparison instead of passing as zero.
    double sliderValue(const std::string& name) {
        const auto slider = app().toolkit().find<widgets::Slider>(name).lock();
        return slider ? slider->value() : -1000;
    }
};

// Covers conversion and text together. 0161 over 100 is 1.61 km, which an imperial user gets as 1
// mile, and 1.00 mile becomes 1.61 km the other way. On the screen a digit 1 carries a space
// before it, so 11.5 reads " 1 1.50" and 1.61 reads " 1.6 1".
TEST_F(Readings, DistanceConvertsRoundsAndAlwaysShowsTwoDecimals) {
    struct Case {
        const char* what;
        int console, user;
        const char* digits;
        int divisor;
        double distance;
        const char* shown;
    };
    const std::vector<Case> cases = {
        {"metric console, imperial user", 1, 2, "0161", 100, 1, " 1.00"},
        {"tenths", 1, 1, "0015", 10, 1.5, " 1.50"},
        {"hundredths", 1, 1, "0235", 100, 2.35, "2.35"},
        {"eleven and a half", 1, 1, "1150", 100, 11.5, " 1 1.50"},
        {"imperial console, metric user", 2, 1, "0100", 100, 1.61, " 1.6 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Machine machine;
        machine.isGetMetric = c.console;
        machine.isMetric = c.user;
        build("quick", machine);
        // Keeps the distance of the case before out of this one: the last case falls from 11.5 to
        // 1.61, and a falling distance has a meaning of its own during a workout.
        state().Bdistance = 0;
        state().readDistance(c.digits, c.divisor);
        EXPECT_DOUBLE_EQ(state().distance, c.distance);
        EXPECT_EQ(text(play().values().distance), c.shown);
    }
}

// Both crossed pairings are tried, so a label that followed the console's units would be wrong in
// each half.
TEST_F(Readings, TheUnitLabelsFollowTheUsersUnitsNotTheConsoles) {
    Machine machine;
    machine.isGetMetric = app::kMetric;
    machine.isMetric = app::kImperial;
    build("quick", machine);
    EXPECT_EQ(text(play().unitLables().distance), "mile");
    EXPECT_EQ(text(play().unitLables().speed), "mph");
    machine.isGetMetric = app::kImperial;
    machine.isMetric = app::kMetric;
    build("quick", machine);
    EXPECT_EQ(text(play().unitLables().distance), "km");
    EXPECT_EQ(text(play().unitLables().speed), "km/h");
}

// A console rate of 65 wins over the wearable's 72, and only a console rate of 0 lets the
// wearable's through. A marker needs a rate above 40: exactly 40 still shows as text but adds
// nothing to the chart.
TEST_F(Readings, TheHeartRateComesFromTheConsoleElseTheWearable) {
    struct Case {
        int console, wearable;
        const char* shown;
        std::size_t markers;
    };
    for (const Case& c : {Case{0, 72, "72", 1}, Case{65, 72, "65", 1}, Case{40, 0, "40", 0},
                          Case{0, 0, "0", 0}, Case{101, 0, " 10 1", 1}}) {
        SCOPED_TRACE(std::to_string(c.console) + " " + std::to_string(c.wearable));
        // A new screen for each case starts with an empty chart, so the marker count belongs to
        // this rate alone.
        build();
        makeReady();
        state().deviceHeartrate = c.console;
        state().wearHeartrate = c.wearable;
        state().readHeartrate(c.console);
        EXPECT_EQ(text(play().values().heart), c.shown);
        EXPECT_EQ(markers().size(), c.markers);
    }
}

// There is no makeReady() here, so the workout does not count as started and the reading is
// dropped whole: text, stored rate and chart stay as they were, although console and wearable both
// offer 72.
TEST_F(Readings, NoHeartRateIsTakenOutsideAWorkout) {
    build();
    state().wearHeartrate = 72;
    state().readHeartrate(72);
    EXPECT_EQ(text(play().values().heart), "0");
    EXPECT_EQ(state().heart, 0);
    EXPECT_TRUE(markers().empty());
}

// At 80 beats the marker stands (80 - 40) * 0.81 = 32.4 above the bottom. Its x is the right edge
// of the background, where new markers enter.
TEST_F(Readings, AMarkerSitsPointEightyOneAboveTheChartsBottomPerBeatAboveForty) {
    build();
    makeReady();
    state().deviceHeartrate = 80;
    state().readHeartrate(80);
    const auto placed = markers();
    ASSERT_EQ(placed.size(), 1u);
    const auto background = play().ui().heartBackground.lock();
    // y grows downwards, hence background minus marker. The tolerance takes up the rounding of
    // 0.81, which has no exact binary form.
    EXPECT_NEAR(background->y - placed[0]->y, 32.4, 1e-9);
    EXPECT_DOUBLE_EQ(placed[0]->x, background->x + background->width);
}

TEST_F(Readings, MarkersShowOnlyInsideTheChartsFrame) {
    // A marker enters half past the right edge, and a rate far above the chart's top would
    // sit above it; the frame must cut both, for the eye and for the finger alike.
    build();
    makeReady();
    if (const auto chart = play().ui().heartChartGroup.lock()) chart->isVisible = true;
    const auto background = play().ui().heartBackground.lock();
    const display::Bounds frame = background->contentBounds();
    for (const int rate : {80, 150}) {
        SCOPED_TRACE(rate);
        state().deviceHeartrate = rate;
        state().readHeartrate(rate);
        const display::Bounds shown = markers().back()->contentBounds();
        // An empty box could pass the four edge comparisons without anything being on the screen,
        // so it is ruled out first.
        EXPECT_FALSE(shown.isEmpty());
        EXPECT_GE(shown.xMin, frame.xMin);
        EXPECT_LE(shown.xMax, frame.xMax);
        EXPECT_GE(shown.yMin, frame.yMin);
        EXPECT_LE(shown.yMax, frame.yMax);
    }
    // Just past the right edge the half of the marker outside the frame hears no touch.
    const auto outside = app().stage.hitTest(frame.xMax + 3, markers().front()->contentBounds().yMin + 5);
    // front() is the marker for rate 80. The count compares addresses, so other objects under the
    // same point do not disturb the check.
    EXPECT_EQ(std::count(outside.begin(), outside.end(), markers().front().get()), 0);
}

// A marker waits 100 ms, then moves one unit to the left every 10 ms: nothing at 99 ms, 1 unit at
// 100 ms, 1 + 100 / 10 = 11 units at 200 ms.
TEST_F(Readings, MarkersScrollLeftWhileRunningStandStillWhilePausedAndLeaveAtTheLeftEdge) {
    startWorkout();
    // The countdown has to be over before the reading, because the first second of the workout
    // comes 4 s after the start.
    advance(4000);
    state().deviceHeartrate = 90;
    state().readHeartrate(90);
    auto marker = markers().at(0);
    const double start = marker->x;
    advance(99);
    EXPECT_DOUBLE_EQ(marker->x, start);
    advance(1);
    EXPECT_DOUBLE_EQ(marker->x, start - 1);
    advance(100);
    EXPECT_DOUBLE_EQ(marker->x, start - 11);

    state().isPause = true;
    advance(500);
    EXPECT_DOUBLE_EQ(marker->x, start - 11);
    state().isPause = false;

    const auto background = play().ui().heartBackground.lock();
    // The marker is dropped 40 units right of the background's left edge, so this is the whole way
    // from entry to removal.
    const double travel = start - (background->x + 40);
    // One unit takes 10 ms, and the cast cuts a part unit off, which the extra 20 ms make up for.
    // The marker has 11 units behind it already, so a way of 200 units would leave 189 to go and
    // allow time for 202.
    advance(static_cast<std::int64_t>(travel) * 10 + 20);
    EXPECT_TRUE(markers().empty());
    EXPECT_FALSE(marker->isInTree());
}

TEST_F(Readings, AMarkerWhoseStepsComeLateMakesUpTheStepsItMissed) {
    // A platform may run a marker's timer as late as its slack allows (a frame while the
    // chart shows, up to a minute while it is hidden); whenever the marker then moves, it
    // lands where stepping every 10 ms would have put it. Hidden, its first late step takes
    // it past the chart's end at once.
    for (const bool chartShown : {false, true}) {
        SCOPED_TRACE(chartShown ? "chart shown" : "chart hidden");
        scheduler().runSlackTimersLate(true);
        startWorkout();
        advance(4000);
        if (const auto chart = play().ui().heartChartGroup.lock()) chart->isVisible = chartShown;
        state().deviceHeartrate = 90;
        state().readHeartrate(90);
        const auto marker = markers().at(0);
        const double start = marker->x;
        int moves = 0;
        double last = start;
        // While hidden, the first step may come as late as the hidden slack, so the watch has to
        // last longer than that before the marker can be expected to be gone.
        const std::int64_t watchMs = chartShown ? 2500 : plugins::HeartChart::kMarkerSlackHiddenMs + 2500;
        for (std::int64_t since = 1; since <= watchMs && marker->isInTree(); ++since) {
            advance(1);
            // The place a punctual marker would have: the start for the first 99 ms, start - 1
            // from 100 ms, start - 2 from 110 ms. The integer division holds it still between
            // steps.
            const double onTime = since < 100 ? start : start - static_cast<double>(1 + (since - 100) / 10);
            // Late means too far right, so a larger x is allowed at any moment and a smaller one
            // never is.
            EXPECT_GE(marker->x, onTime) << "ahead at " << since << " ms";
            if (marker->x != last) {
                ++moves;
                // At the moment of a move the lag must be gone entirely: a marker that only took
                // one step per late timer would stop short of this place.
                EXPECT_DOUBLE_EQ(marker->x, onTime) << "at " << since << " ms";
                last = marker->x;
            }
        }
        if (chartShown) {
            // More than one move proves that the shown marker travels in stages and did not reach
            // its place in a single jump.
            EXPECT_GT(moves, 1);
        } else {
            EXPECT_FALSE(marker->isInTree());
        }
        scheduler().runSlackTimersLate(false);
    }
}

// Ten minutes in the ready state put 400 markers on the same spot. They may cost one timer more
// than the idle screen, not one each, or a long wait before the start would pile timers up.
TEST_F(Readings, MarkersTakenWhileReadyWaitOnOneTimerAndSetOffTogether) {
    useQuickStartHooks();
    build();
    makeReady();
    advance(1000);
    const std::size_t idle = pendingTimers();
    for (int n = 0; n < 400; ++n) {
        // The rates run from 60 to 109, all above 40, so no reading goes by without a marker.
        state().deviceHeartrate = 60 + n % 50;
        state().readHeartrate(state().deviceHeartrate);
        advance(1500);
    }
    const auto standing = markers();
    ASSERT_EQ(standing.size(), 400u);
    EXPECT_LE(pendingTimers(), idle + 1);

    const auto background = play().ui().heartBackground.lock();
    const double edge = background->x + background->width;
    ASSERT_TRUE(tap("startBtn"));
    advance(10);
    // The markers set off 10 ms after the tap, without waiting for the countdown and without the
    // 100 ms delay of a fresh marker. 50 ms later they are five units further, all in step.
    for (const auto& marker : standing) EXPECT_DOUBLE_EQ(marker->x, edge - 1);
    advance(50);
    for (const auto& marker : standing) EXPECT_DOUBLE_EQ(marker->x, edge - 6);
}

TEST_F(Readings, MarkersStayWhereTheyAreOnceTheWorkoutHasEnded) {
    startWorkout();
    advance(4000);
    state().deviceHeartrate = 90;
    state().readHeartrate(90);
    advance(500);
    auto marker = markers().at(0);
    const double at = marker->x;
    play().stopGame();
    // A minute would be about 6000 units at running pace, so a marker that still moved would show
    // it, or would have left the tree.
    advance(60000);
    EXPECT_DOUBLE_EQ(marker->x, at);
    EXPECT_TRUE(marker->isInTree());
}

// The stored speed keeps the converted reading even where the treadmill's text falls back to
// "0.0", as with 20 against a limit of 16. The limits apply after conversion: 16.1 km/h is above
// 16, yet as 10 mph it is shown. A bike has no such check.
TEST_F(Readings, SpeedConvertsAndATreadmillShowsOnlySpeedsWithinItsLimits) {
    struct Case {
        const char* what;
        std::string device;
        int console, user;
        double reading;
        double speed;
        const char* shown;
    };
    const std::vector<Case> cases = {
        {"treadmill", "DEV_Treadmill", 1, 1, 8.5, 8.5, "8.5"},
        {"above the limit", "DEV_Treadmill", 1, 1, 20, 20, "0.0"},
        {"below the limit", "DEV_Treadmill", 1, 1, 0.5, 0.5, "0.0"},
        {"the no-speed marker", "DEV_Treadmill", 1, 1, -1, -1, "0.0"},
        {"a bike shows any speed", "DEV_Bike", 1, 1, 20, 20, "20"},
        {"imperial console", "DEV_Treadmill", 2, 1, 5, 8, "8"},
        {"imperial user", "DEV_Treadmill", 1, 2, 16.1, 10, " 10"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Machine machine;
        machine.device = c.device;
        machine.isGetMetric = c.console;
        machine.isMetric = c.user;
        build("quick", machine);
        state().readSpeed(c.reading);
        EXPECT_DOUBLE_EQ(state().speed, c.speed);
        EXPECT_EQ(text(play().values().speed), c.shown);
    }
}

TEST_F(Readings, TheConsolesSpeedKeyTakesTheTargetOver) {
    build();
    makeReady();
    state().readStatus2("01000001");
    ASSERT_TRUE(state().isClickBtnSpeed);
    state().readSpeed(8);
    EXPECT_EQ(text(state().values.cmdSpeed), "8.0");
    EXPECT_DOUBLE_EQ(state().cmdSpeed, 8);
    EXPECT_DOUBLE_EQ(sliderValue("SLIDER_SPEED"), 8);
    // Without the key the console's speed stays a reading.
    state().readStatus2("00000001");
    state().readSpeed(9.5);
    EXPECT_EQ(text(state().values.cmdSpeed), "8.0");
    EXPECT_DOUBLE_EQ(state().cmdSpeed, 8);
}

// Readings are hexadecimal, so 0B is 11. The target follows the console with or without the key,
// but the displayed incline and the slider move only while the key, the third digit, is set. That
// is why the target ends at 5 while the text stays at 11.
TEST_F(Readings, TheConsoleSetsTheInclineTargetAndWithItsKeyTheDisplayAndSlider) {
    build();
    makeReady();
    state().cmdIncline = 0;
    state().readStatus2("00100001");
    state().readIncline("0B");
    EXPECT_EQ(state().cmdIncline, 11);
    EXPECT_EQ(text(state().values.cmdIncline), "11");
    // The incline is the last two digits of the command body. If the hook were not set, substr(6)
    // on the empty text would throw and fail the test.
    EXPECT_DOUBLE_EQ(sliderValue("SLIDER_INCLINE"), 11);
    // The control frame carries the displayed incline.
    EXPECT_EQ(app::callHook(state().createCmd).value_or("").substr(6), "0B");

    state().readStatus2("00000001");
    state().readIncline("05");
    EXPECT_EQ(state().cmdIncline, 5);
    EXPECT_EQ(text(state().values.cmdIncline), "11");
}

// Hexadecimal 10 is 16, one above the limit of 15. 04 equals the target set below.
TEST_F(Readings, InclinesOutsideTheLimitsEqualToTheTargetOrFromAManualMachineAreIgnored) {
    struct Case {
        const char* what;
        std::string device;
        const char* hex;
    };
    for (const Case& c :
         {Case{"above the limit", "DEV_Treadmill", "10"}, Case{"the current target", "DEV_Treadmill", "04"},
          Case{"a manual bike", "DEV_ManualBike", "05"}}) {
        SCOPED_TRACE(c.what);
        Machine machine;
        machine.device = c.device;
        build("quick", machine);
        state().cmdIncline = 4;
        // With the key flag set, an accepted reading would change the display as well, so the text
        // "0" shows that the reading was dropped altogether.
        state().isClickBtnIncline = true;
        state().readIncline(c.hex);
        EXPECT_EQ(state().cmdIncline, 4);
        EXPECT_EQ(text(state().values.cmdIncline), "0");
    }
}

// The digit that means speed on a treadmill's console sets the resistance flag too. Hexadecimal 0C
// is 12 and is taken; a value past the machine's maximum leaves the target as it was.
TEST_F(Readings, TheConsolesResistanceKeyTakesTheResistanceTargetOver) {
    Machine bike;
    bike.device = "DEV_Bike";
    bike.minResistance = 1;
    bike.maxResistance = 24;
    build("quick", bike);
    makeReady();
    state().cmdResistance = 1;
    state().readStatus2("01000001");
    ASSERT_TRUE(state().isClickBtnResistance);
    state().readResistance("0C");
    EXPECT_EQ(state().cmdResistance, 12);
    EXPECT_EQ(text(state().values.cmdResistance), "12");
    EXPECT_DOUBLE_EQ(sliderValue("SLIDER_RESISTANCE"), 12);
    state().readResistance("19");  // 25, above the limit
    EXPECT_EQ(state().cmdResistance, 12);
}

// Read from the left, the digits are the mode key, the speed and resistance key, and the incline
// key; the last two are paused and running. The second digit raises two flags at once, and the
// machine decides which one matters.
TEST_F(Readings, TheConsolesKeysAreTakenFromFlagByteB) {
    build();
    makeReady();
    state().readStatus2("01100000");
    EXPECT_FALSE(state().isClickBtnMode);
    EXPECT_TRUE(state().isClickBtnSpeed);
    EXPECT_TRUE(state().isClickBtnResistance);
    EXPECT_TRUE(state().isClickBtnIncline);
    // Without the mode key the run bits mean nothing.
    EXPECT_TRUE(state().isPause);
    state().readStatus2("00000001");
    EXPECT_TRUE(state().isPause);
    // A text that is not eight binary digits is reported in the log and does not throw.
    state().readStatus2("bad");
    EXPECT_TRUE(io_.log.contains("readStatus2"));
}

TEST_F(Readings, TheModeKeyResumesAtOnceWithoutCountdownAndPausesAgain) {
    build();
    makeReady();
    advance(1000);
    // Empties the list of sent frames, so the comparison below sees only what the key causes.
    takeSent();
    state().readStatus2("10000001");
    EXPECT_FALSE(state().isPause);
    // The clock stands at 1 at once, where the start button would first go through the countdown.
    // After 500 + 2600 ms three more seconds have passed, which gives the 4 checked below.
    EXPECT_EQ(state().time, 1);
    EXPECT_FALSE(shown(play().ui().pauseGroup));
    EXPECT_FALSE(shown(play().ui().counterGroup));
    advance(500);
    EXPECT_EQ(takeSent(), std::vector<std::string>{withChecksum("20810800")});
    advance(2600);
    EXPECT_EQ(state().time, 4);

    // The mode key pauses with the paused bit set and also with neither run bit set, so only the
    // running bit means resume.
    for (const char* stopped : {"10000010", "10000000"}) {
        SCOPED_TRACE(stopped);
        state().readStatus2("10000001");
        advance(500);
        takeSent();
        state().readStatus2(stopped);
        EXPECT_TRUE(state().isPause);
        EXPECT_TRUE(shown(play().ui().pauseGroup));
        // Touch is locked when the pause begins and must be back within the 3.5 s that this pass
        // lets go by.
        EXPECT_FALSE(state().canTouch);
        advance(500);
        EXPECT_EQ(takeSent(), std::vector<std::string>{withChecksum("20820800")});
        const int time = state().time;
        advance(3000);
        EXPECT_EQ(state().time, time);
        EXPECT_TRUE(state().canTouch);
    }
}

// The second build, with the default treadmill, checks the reverse, so a count left visible by the
// stepper's screen would be noticed.
TEST_F(Readings, AStepperShowsTheCountWhereATreadmillShowsTheSpeedAndCountsStepsPerMinute) {
    Machine stepper;
    stepper.device = "DEV_Stepper";
    build("quick", stepper);
    EXPECT_TRUE(shown(play().values().count));
    EXPECT_FALSE(shown(play().values().speed));
    EXPECT_FALSE(shown(play().unitLables().speed));
    const auto rpmLabel = app().stage.findByName("rpmLabel");
    ASSERT_NE(rpmLabel, nullptr);
    // The cast is unchecked and relies on the object named rpmLabel being a Text.
    EXPECT_EQ(static_cast<display::Text*>(rpmLabel)->text, "SPM");
    state().readCount(31);
    EXPECT_EQ(text(play().values().count), "3 1");
    EXPECT_EQ(state().count, 31);

    build();
    EXPECT_FALSE(shown(play().values().count));
    EXPECT_TRUE(shown(play().values().speed));
    EXPECT_FALSE(shown(play().values().rpm));
}

TEST_F(Readings, TheStepDisplayIsNeverShown) {
    build();
    EXPECT_FALSE(shown(play().values().step));
    EXPECT_EQ(text(play().values().step), "");
}

TEST_F(Readings, WattsShowOnMachinesThatGiveThem) {
    Machine bike;
    bike.device = "DEV_Bike";
    build("quick", bike);
    EXPECT_TRUE(shown(play().values().watt));
    state().readWatt(85);
    EXPECT_EQ(text(play().values().watt), "85");
    build();
    EXPECT_FALSE(shown(play().values().watt));
}

// The key is the second digit of flag byte A, 0x40. Pulling it pauses the workout and brings up
// its own overlay. Putting it back only swaps that overlay for the pause overlay: the workout
// stays paused until the user resumes it.
TEST_F(Readings, ThePulledSafetyKeyPausesAndItsReturnShowsThePauseOverlay) {
    startWorkout();
    advance(6000);
    const int time = state().time;
    state().readStatus("00000000");
    EXPECT_TRUE(state().isPause);
    EXPECT_TRUE(shown(play().ui().safetykeyGroup));
    EXPECT_EQ(text(play().ui().safetykeyText), "Please insert safety key");
    advance(3000);
    // One second more is allowed, for a tick that was already under way when the key was pulled.
    EXPECT_LE(state().time, time + 1);

    state().readStatus("01000000");
    EXPECT_FALSE(shown(play().ui().safetykeyGroup));
    EXPECT_EQ(text(play().ui().safetykeyText), "");
    EXPECT_TRUE(shown(play().ui().pauseGroup));
    EXPECT_TRUE(state().isPause);
}

// The first half sends the same status to a running bike, the second to a treadmill already paused
// by hand. Neither may react, so the handler has to look at both the machine and the run state.
TEST_F(Readings, TheSafetyKeyCountsOnlyOnARunningTreadmill) {
    Machine bike;
    bike.device = "DEV_Bike";
    startWorkout("quick", bike);
    advance(6000);
    state().readStatus("00000000");
    EXPECT_FALSE(state().isPause);

    startWorkout();
    advance(6000);
    ASSERT_TRUE(tap("pause"));
    advance(600);
    state().readStatus("00000000");
    EXPECT_FALSE(shown(play().ui().safetykeyGroup));
}

}  // namespace
}  // namespace pacelink::testing
