// The workout screen's controls and states: the targets and their sliders, the connection
// notice, the countdown and clock, pausing, stopping and leaving.

#include "PlayDelegateFixture.h"
#include "engine/widgets/Slider.h"

namespace pacelink::testing {
namespace {

class Controls : public WorkoutTest {
protected:
    // Gives null when no such slider exists, which is the case once the view is destroyed. Callers
    // that cannot be sure assert on it before use.
    std::shared_ptr<widgets::Slider> slider(const std::string& name) {
        return app().toolkit().find<widgets::Slider>(name).lock();
    }

    // A touch on the background, clear of every control.
    void touchBackground() {
        // The point lies 4 units in from the left and bottom edges. The height is read each time
        // rather than fixed, so the point follows the stage.
        const double height = app().stage.contentHeight();
        app().stage.touch(display::TouchPhase::Began, 4, height - 4);
        app().stage.touch(display::TouchPhase::Ended, 4, height - 4);
    }

    // Builds the frame on demand through the screen's own hook instead of waiting for one to be
    // sent. Without a result it returns an empty string, on which the substr calls in the tests
    // would throw.
    std::string controlFrame() { return app::callHook(state().createCmd).value_or(""); }
};

TEST_F(Controls, TheSpeedTargetShowsItsDisplayFormAndTheControlFrameCarriesIt) {
    struct Case {
        double value;
        int console;
        const char* shown;
        const char* speedByte;
    };
    // The byte is the speed in tenths, in hexadecimal: 8.0 is 80, or 0x50, and 8.5 is 85, or 0x55.
    // Console 2 gets 0x35, which is 53, as 8.5 km come to 5.28 miles. The text on the screen stays
    // 8.5 for both.
    for (const Case& c : {Case{8, 1, "8.0", "50"}, Case{8.5, 1, "8.5", "55"}, Case{8.5, 2, "8.5", "35"}}) {
        SCOPED_TRACE(std::to_string(c.value) + " console " + std::to_string(c.console));
        Machine machine;
        machine.isGetMetric = c.console;
        machine.maxSpeed = 16;
        build("quick", machine);
        std::vector<double> told;
        state().SLIDER_SPEED_OnChange = [&told](double speed) { told.push_back(speed); };
        ASSERT_TRUE(app().toolkit().slideTo("SLIDER_SPEED", c.value));
        EXPECT_EQ(text(state().values.cmdSpeed), c.shown);
        EXPECT_EQ(controlFrame().substr(4, 2), c.speedByte);
        // The hook gets the slider's own value, not the converted one, and exactly once for each
        // slide.
        EXPECT_EQ(told, std::vector<double>{c.value});
    }
}

TEST_F(Controls, InclineAndResistanceTargetsAreWholeNumbers) {
    build();
    std::vector<int> inclines;
    state().SLIDER_INCLINE_OnChange = [&inclines](int incline) { inclines.push_back(incline); };
    ASSERT_TRUE(app().toolkit().slideTo("SLIDER_INCLINE", 7));
    EXPECT_EQ(text(state().values.cmdIncline), "7");
    EXPECT_EQ(slider("SLIDER_INCLINE")->valueText(), "7");
    EXPECT_EQ(inclines, std::vector<int>{7});
    // Two hex characters make a byte, so position 6 is the fourth byte of the frame.
    EXPECT_EQ(controlFrame().substr(6, 2), "07");

    Machine bike;
    bike.device = "DEV_Bike";
    bike.maxResistance = 20;
    build("quick", bike);
    std::vector<int> resistances;
    state().SLIDER_RESISTANCE_OnChange = [&resistances](int resistance) {
        resistances.push_back(resistance);
    };
    ASSERT_TRUE(app().toolkit().slideTo("SLIDER_RESISTANCE", 12));
    EXPECT_EQ(text(state().values.cmdResistance), "12");
    EXPECT_EQ(resistances, std::vector<int>{12});
    // On the bike the resistance takes the third byte, the same place that carries the speed in
    // the test above. 12 is 0C.
    EXPECT_EQ(controlFrame().substr(4, 2), "0C");
}

TEST_F(Controls, TheSlidersTakeTheLimitsOfTheMachine) {
    Machine machine;
    machine.minSpeed = 1;
    machine.maxSpeed = 12;
    machine.minIncline = 0;
    machine.maxIncline = 10;
    machine.minResistance = 2;
    machine.maxResistance = 8;
    build("quick", machine);
    const auto speed = slider("SLIDER_SPEED");
    ASSERT_TRUE(speed);
    EXPECT_EQ(speed->min(), 1);
    EXPECT_EQ(speed->max(), 12);
    EXPECT_DOUBLE_EQ(speed->step(), 0.1);
    // Each slider starts at its minimum, and the target texts follow without a touch, as the last
    // two checks show.
    EXPECT_EQ(speed->value(), 1);
    EXPECT_EQ(slider("SLIDER_INCLINE")->max(), 10);
    EXPECT_EQ(slider("SLIDER_INCLINE")->value(), 0);
    EXPECT_EQ(slider("SLIDER_RESISTANCE")->min(), 2);
    EXPECT_EQ(slider("SLIDER_RESISTANCE")->value(), 2);
    EXPECT_EQ(text(state().values.cmdSpeed), "1.0");
    EXPECT_EQ(text(state().values.cmdResistance), "2");
}

TEST_F(Controls, EachMachineShowsItsOwnTargetsAndSliders) {
    struct Case {
        std::string device;
        bool speed, incline, resistance, treadmillSliders, resistanceSlider;
    };
    // The manual bike has neither targets nor sliders. The rower matches the bike.
    const std::vector<Case> cases = {
        {"DEV_Treadmill", true, true, false, true, false},
        {"DEV_Bike", false, false, true, false, true},
        {"DEV_ManualBike", false, false, false, false, false},
        {"DEV_Rower", false, false, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.device);
        Machine machine;
        machine.device = c.device;
        build("quick", machine);
        EXPECT_EQ(shown(play().ui().cmdSpeedGroup), c.speed);
        EXPECT_EQ(shown(play().ui().cmdInclineGroup), c.incline);
        EXPECT_EQ(shown(play().ui().cmdResistanceGroup), c.resistance);
        // The slider layer itself is hidden until the screen is touched.
        EXPECT_FALSE(shown(play().ui().controllerGroup));
        const auto tread = play().ui().treaSlidersGroup.lock();
        // Looks at the group's own flag, because the slider layer around it is still hidden and
        // the group would not count as shown.
        EXPECT_EQ(tread->isVisible, c.treadmillSliders);
        const auto other = play().ui().otherSlidersGroup.lock();
        // The resistance slider needs both its group and itself to be visible, so either one may
        // hide it.
        EXPECT_EQ(other->isVisible && slider("SLIDER_RESISTANCE")->isShown(), c.resistanceSlider);
    }
}

TEST_F(Controls, ATouchShowsTheSlidersForFourSecondsAndEveryMoveRestartsThem) {
    startWorkout();
    advance(4000);
    touchBackground();
    EXPECT_TRUE(shown(play().ui().controllerGroup));
    advance(3000);
    // The move comes 3000 ms after the touch. Without a restart the sliders would go at 4000; with
    // it they are still there at 6000 and go at 7000.
    slider("SLIDER_SPEED")->setValue(5, widgets::Notify::Yes);
    advance(3000);
    EXPECT_TRUE(shown(play().ui().controllerGroup));
    advance(1000);
    EXPECT_FALSE(shown(play().ui().controllerGroup));
}

TEST_F(Controls, NoSlidersWhileTheOverlayOrTheCountdownShows) {
    build();
    advance(1000);
    // The workout has not started yet, so the overlay is up and the touch must be ignored.
    touchBackground();
    EXPECT_FALSE(shown(play().ui().controllerGroup));
    useQuickStartHooks();
    ASSERT_TRUE(tap("startBtn"));
    advance(2000);
    touchBackground();
    EXPECT_FALSE(shown(play().ui().controllerGroup));
    // Completes the 4000 ms of the countdown, after which the same touch works.
    advance(2000);
    touchBackground();
    EXPECT_TRUE(shown(play().ui().controllerGroup));
}

TEST_F(Controls, ReleasingTheInclineOrResistanceSliderLocksTheRouteOutForAMinute) {
    build("maps");
    ASSERT_TRUE(app().toolkit().slideTo("SLIDER_SPEED", 6));
    // The speed slider leaves the route in control; only the other two take it away.
    EXPECT_TRUE(state().canChangeFromMapHigh);
    ASSERT_TRUE(app().toolkit().slideTo("SLIDER_INCLINE", 3));
    EXPECT_FALSE(state().canChangeFromMapHigh);
    advance(30000);
    // A second release restarts the minute. The lock from the incline would have ended 30000 ms
    // from here, but it has to hold for the full 60000.
    ASSERT_TRUE(app().toolkit().slideTo("SLIDER_RESISTANCE", 4));
    advance(59999);
    EXPECT_FALSE(state().canChangeFromMapHigh);
    advance(1);
    EXPECT_TRUE(state().canChangeFromMapHigh);
}

TEST_F(Controls, PlayViewDestroyRemovesTheSlidersAndTheClock) {
    startWorkout();
    advance(8000);
    play().playViewDestroy();
    for (const char* name : {"SLIDER_SPEED", "SLIDER_INCLINE", "SLIDER_RESISTANCE"}) {
        EXPECT_FALSE(app().toolkit().find(name).lock()) << name;
    }
    // The clock had been running after the countdown, so zero means that destroying the view also
    // clears the elapsed time.
    EXPECT_EQ(state().time, 0);
}

class States : public Controls {};

TEST_F(States, TheConnectionNoticeSaysWhatTheProgramNeeds) {
    const std::string ask = "Please connect to a Bluetooth Device";
    const std::string front = "You must keep the app running in the foreground when using this program!";
    struct Case {
        const char* key;
        bool connected;
        std::string caption;  // empty: no notice
    };
    // The request to connect depends on the connection and the foreground warning on the program,
    // and both can appear in one caption. A connected quick start needs neither, so no box is
    // built.
    const std::vector<Case> cases = {
        {"quick", false, ask},
        {"trea_3", false, ask + ".\n" + front},
        {"maps", false, ask + ".\n" + front},
        {"quick", true, ""},
        {"trea_hrc_1", true, front},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + (c.connected ? " connected" : " not connected"));
        Machine machine;
        machine.connected = c.connected;
        build(c.key, machine);
        const auto box = app().toolkit().find<widgets::ConfirmBox>("NOBT_ALERT").lock();
        ASSERT_EQ(static_cast<bool>(box), !c.caption.empty());
        // The touch gate is closed right after a build, with or without a notice.
        EXPECT_FALSE(state().canTouch);
        if (box) {
            EXPECT_EQ(box->title(), "Warning!");
            EXPECT_EQ(box->caption(), c.caption);
            ASSERT_TRUE(tap("NOBT_ALERT_BTN1"));
            // With a notice the gate opens 500 ms after its button is tapped. The layer is still
            // present just before that and has gone 100 ms after it.
            advance(499);
            EXPECT_FALSE(state().canTouch);
            EXPECT_TRUE(app().stage.findByName("noticeLayer"));
            advance(1);
            EXPECT_TRUE(state().canTouch);
            advance(100);
            EXPECT_FALSE(app().stage.findByName("noticeLayer"));
        } else {
            // Without a notice the gate opens by itself 1000 ms after the build.
            advance(999);
            EXPECT_FALSE(state().canTouch);
            advance(1);
            EXPECT_TRUE(state().canTouch);
        }
        advance(2000);
    }
}

TEST_F(States, TheNoticeLayerSwallowsTaps) {
    Machine machine;
    machine.connected = false;
    build("quick", machine);
    advance(2000);
    // Opened by force, so that the notice layer is the only thing left that can stop the tap.
    state().canTouch = true;
    ASSERT_FALSE(tap("startBtn") && state().isStart);
}

TEST_F(States, TheCountdownThenTheClockFourSecondsAfterTheStart) {
    useQuickStartHooks();
    build();
    makeReady();
    advance(1000);
    // Empties the record of frames sent so far.
    takeSent();
    ASSERT_TRUE(tap("startBtn"));
    EXPECT_FALSE(shown(play().ui().pauseGroup));
    EXPECT_EQ(io_.audio.played, std::vector<std::string>{"start.wav"});
    std::vector<std::string> counted;
    // One label per second from 0 to 3000 ms. The clock stays at 0 and the gate closed until the
    // fourth second is over.
    for (int second = 0; second < 4; ++second) {
        EXPECT_TRUE(shown(play().ui().counterGroup));
        EXPECT_FALSE(state().canTouch);
        counted.push_back(text(play().ui().counterText));
        EXPECT_EQ(state().time, 0);
        advance(1000);
    }
    EXPECT_EQ(counted, (std::vector<std::string>{"3", "2", "1", "GO"}));
    // The clock shows 1 as soon as the countdown ends, not a second later.
    EXPECT_EQ(state().time, 1);
    // The blank comes from the LED form of the text, which puts one before each 1. Ten seconds
    // therefore read " 10".
    EXPECT_EQ(text(play().values().time), "00:00:0 1");
    EXPECT_FALSE(shown(play().ui().counterGroup));
    EXPECT_TRUE(state().canTouch);
    advance(9000);
    EXPECT_EQ(text(play().values().time), "00:00: 10");
}

TEST_F(States, PauseStopsTheClockAndAResumeWaitsForASecondCountdown) {
    startWorkout();
    advance(6000);
    ASSERT_TRUE(tap("pause"));
    EXPECT_TRUE(shown(play().ui().pauseGroup));
    advance(500);
    EXPECT_TRUE(state().isPause);
    // Within 500 ms of the tap the pause command has gone out and is the latest frame sent.
    EXPECT_EQ(takeSent().back(), withChecksum("20020000"));
    const int paused = state().time;
    advance(1600);
    // One tick already under way may still count after the pause, so the test allows one extra
    // second and only then takes the value that must stand still.
    EXPECT_LE(state().time, paused + 1);
    const int stopped = state().time;
    advance(5000);
    EXPECT_EQ(state().time, stopped);
    ASSERT_TRUE(tap("startBtn"));
    // Resuming runs the whole 4000 ms countdown again; at its end the clock goes on from where it
    // stopped instead of starting over.
    advance(3999);
    EXPECT_EQ(state().time, stopped);
    advance(1);
    EXPECT_EQ(state().time, stopped + 1);
}

TEST_F(States, TheClockAddsTheSecondsSpentInTheBackground) {
    startWorkout();
    advance(4000);
    ASSERT_EQ(state().time, 1);
    // The next tick adds the 30 seconds and its own one: 1 + 30 + 1 = 32. It then clears the
    // field, or the same absence would be added again every second.
    state().sleepTime = 30;
    advance(1000);
    EXPECT_EQ(state().time, 32);
    EXPECT_EQ(state().sleepTime, 0);
}

TEST_F(States, StopGameSendsFourStopFramesAndEndsTheWorkout) {
    startWorkout();
    advance(6000);
    takeSent();
    play().stopGame();
    EXPECT_TRUE(state().isEnd);
    EXPECT_FALSE(state().isStart);
    std::vector<std::int64_t> at;
    // Collecting in slices of 100 ms gives each frame the time at the end of its slice. The loop
    // runs to 2500 ms, where a fifth frame at the same pace would show up.
    for (int step = 0; step < 25; ++step) {
        advance(100);
        for (const auto& sent : takeSent()) {
            if (sent == withChecksum("20000000")) at.push_back((step + 1) * 100);
        }
    }
    EXPECT_EQ(at, (std::vector<std::int64_t>{500, 1000, 1500, 2000}));
}

TEST_F(States, AModeThatEndsTheWorkoutHasTheNextDataFrameStopTheConsole) {
    startWorkout();
    advance(6000);
    // Sets the flag directly, as a mode does, without going through stopGame, so the stop has to
    // be triggered by the data frame below.
    state().isEnd = true;
    takeSent();
    frame(dataFrame(kSafetyKeyIn, 85, 10, 1, 90, kRunning, 0));
    advance(3000);
    const auto sent = takeSent();
    // Counts matching frames only, since others may be sent in the same period.
    EXPECT_EQ(std::count(sent.begin(), sent.end(), withChecksum("20000000")), 4);
    // The stop is sent once per workout: another data frame after the end must not begin a second
    // series.
    frame(dataFrame(kSafetyKeyIn, 85, 10, 1, 90, kRunning, 0));
    advance(3000);
    EXPECT_TRUE(takeSent().empty());
}

TEST_F(States, WhileEndedThePauseIconAndTheHeartButtonDoNothing) {
    startWorkout();
    advance(6000);
    play().stopGame();
    // tap reports that the button was hit, not that it did anything, so it is still true here and
    // the effect is checked separately.
    ASSERT_TRUE(tap("pause"));
    EXPECT_FALSE(shown(play().ui().pauseGroup));
    ASSERT_TRUE(tap("heartButton"));
    EXPECT_FALSE(shown(play().ui().heartChartGroup));
}

TEST_F(States, TheHeartButtonTogglesTheChartOnceTheWorkoutIsUnderWay) {
    build();
    advance(1000);
    ASSERT_TRUE(tap("heartButton"));
    EXPECT_FALSE(shown(play().ui().heartChartGroup));
    // From here on the workout counts as under way. The tap before it was received but did not
    // open the chart.
    makeReady();
    ASSERT_TRUE(tap("heartButton"));
    EXPECT_TRUE(shown(play().ui().heartChartGroup));
    ASSERT_TRUE(tap("heartButton"));
    EXPECT_FALSE(shown(play().ui().heartChartGroup));
}

TEST_F(States, LeavingWaitsBeforeChangingScreens) {
    struct Case {
        const char* key;
        const char* tapped;
        std::int64_t wait;
        const char* next;
    };
    // Leaving the map program takes 1500 ms, whether by the back button or from the pause menu.
    // Restarting takes 500 ms for either program and passes through the reload screen.
    for (const Case& c :
         {Case{"quick", "back", 500, "menu"}, Case{"maps", "back", 1500, "menu"},
          Case{"quick", "gobackBtn", 500, "menu"}, Case{"maps", "gobackBtn", 1500, "menu"},
          Case{"quick", "restartBtn", 500, "reload"}, Case{"maps", "restartBtn", 500, "reload"}}) {
        SCOPED_TRACE(std::string(c.key) + " " + c.tapped);
        build(c.key);
        const std::string here = app().scenes.currentName();
        // A notice would cover the buttons and keep the gate closed, so it is dismissed first when
        // there is one.
        if (app().toolkit().find("NOBT_ALERT").lock()) {
            ASSERT_TRUE(tap("NOBT_ALERT_BTN1"));
        }
        advance(1000);
        ASSERT_TRUE(tap(c.tapped));
        // The end flag and the closed gate take effect with the tap itself; only the change of
        // screen waits.
        EXPECT_TRUE(state().isEnd);
        EXPECT_FALSE(state().canTouch);
        advance(c.wait - 1);
        EXPECT_EQ(app().scenes.currentName(), here);
        advance(1);
        EXPECT_EQ(app().scenes.currentName(), c.next);
        // Lets the change of screen settle before the next case builds its own.
        advance(3000);
    }
}

TEST_F(States, ALeavingTapIsTakenOnlyWithTheGateOpen) {
    build();
    // Tapped directly after the build, while the gate is still closed, so the hit is registered
    // but the workout goes on.
    ASSERT_TRUE(tap("back"));
    EXPECT_FALSE(state().isEnd);
}

TEST_F(States, TheSimulatorCountsDownItselfAndRunsTheHeartRateCheckers) {
    for (const std::string device : {"DEV_Treadmill", "DEV_Bike"}) {
        SCOPED_TRACE(device);
        Machine machine;
        machine.device = device;
        build("trea_hrc_0", machine);
        state().isSim = true;
        int starts = 0;
        std::vector<std::string> checks;
        // These hooks only record calls, so the test can tell which checker ran and that no start
        // command was given.
        state().sendStartCommand = [&starts] { ++starts; };
        state().treadmillThrChecker = [&checks] { checks.push_back("treadmill"); };
        state().otherThrChecker = [&checks] { checks.push_back("other"); };
        ASSERT_TRUE(tap("NOBT_ALERT_BTN1"));
        advance(1000);
        takeSent();
        ASSERT_TRUE(tap("startBtn"));
        EXPECT_EQ(starts, 0);
        // The countdown begins on the tap itself, with no start command and no answer from a
        // console.
        EXPECT_EQ(text(play().ui().counterText), "3");
        const bool treadmill = device == "DEV_Treadmill";
        // The first check comes 6000 ms after the tap on the treadmill and 11000 ms after it on
        // the bike.
        advance(treadmill ? 5999 : 10999);
        EXPECT_TRUE(checks.empty());
        advance(1);
        // One entry only: the checker belonging to the device ran, and the other did not.
        EXPECT_EQ(checks, std::vector<std::string>{treadmill ? "treadmill" : "other"});
        play().stopGame();
        advance(3000);
        // A simulated workout has no console to stop, so stopGame sends none of its usual frames.
        EXPECT_TRUE(takeSent().empty());
        state().isSim = false;
    }
}

TEST_F(States, TimersOfAScreenThatIsGoneDoNothing) {
    startWorkout();
    advance(1500);
    state().deviceHeartrate = 90;
    state().readHeartrate(90);
    // The screen goes while its countdown and a chart marker are pending.
    app().scenes.gotoScene("menu", scenegraph::Transition::None);
    // Changing screens alone leaves the old scene in memory, hidden; this call destroys it while
    // its timers are still due.
    app().scenes.removeHidden(scenegraph::RemoveMode::Entirely);
    advance(20000);
    // The countdown had 2500 ms left, so a surviving timer would have set the clock going well
    // within these 20 seconds.
    EXPECT_EQ(state().time, 0);
    EXPECT_TRUE(state().detail.empty());
}

}  // namespace
}  // namespace pacelink::testing
