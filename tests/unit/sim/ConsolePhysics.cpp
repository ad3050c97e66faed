// The simulated machine on its own: ramps, totals and the heart, with time moved by hand.

#include "sim/ConsolePhysics.h"

#include <gtest/gtest.h>

#include <vector>

namespace pacelink::sim {
namespace {

// Runs the simulated machine through exact stretches of time and compares speed, totals and heart
// rate with values worked out by hand. Each test starts from running(), which sets the targets on
// a default machine and then puts it in the Running state; nothing moves until advance() is given
// seconds. For a treadmill the target is a speed in tenths of a unit per hour, so 100 means 10;
// for other kinds it is a resistance and the incline is ignored. Totals and heart rate build up
// from call to call, so the order of state changes and advances matters.
ConsolePhysics running(Kind kind, int target, int incline = 0, Units units = Units::Metric) {
    ConsolePhysics physics(defaultConfig(kind, units));
    if (kind == Kind::Treadmill) {
        physics.setTargetSpeed(target);
        physics.setTargetIncline(incline);
    } else {
        physics.setTargetResistance(target);
    }
    physics.setRunState(RunState::Running);
    return physics;
}

TEST(ConsolePhysics, TheBeltRampsUpAtOneUnitPerSecondAndBrakesToAStopInBothRestStates) {
    ConsolePhysics physics = running(Kind::Treadmill, 100);
    struct Step {
        // Time added to the earlier steps, not counted from the start: the four checks fall at
        // 2.5, 5, 10 and 20 s.
        double seconds;
        double speed;
    };
    for (const Step& step : std::vector<Step>{{2.5, 25}, {2.5, 50}, {5.0, 100}, {10.0, 100}}) {
        physics.advance(step.seconds);
        EXPECT_NEAR(physics.speed(), step.speed, 1e-9) << "after " << step.seconds << " s more";
    }
    for (RunState rest : {RunState::Paused, RunState::Stopped}) {
        SCOPED_TRACE(rest == RunState::Paused ? "paused" : "stopped");
        physics.setRunState(RunState::Running);
        // Brings the belt back to full speed; from a standstill the ramp to 100 takes 10 s.
        physics.advance(20);
        physics.setRunState(rest);
        physics.advance(2.5);
        // Braking is twice as fast as the ramp up: 20 tenths a second takes 100 to 50 in 2.5 s and
        // to 0 in 5 s.
        EXPECT_NEAR(physics.speed(), 50, 1e-9);
        physics.advance(2.5);
        EXPECT_NEAR(physics.speed(), 0, 1e-9);
        physics.advance(5);
        // More time at rest must not carry the speed below zero.
        EXPECT_NEAR(physics.speed(), 0, 1e-9);
    }
}

TEST(ConsolePhysics, InclineAndResistanceFollowOneStepPerSecondAndTargetsStayInTheLimits) {
    ConsolePhysics treadmill = running(Kind::Treadmill, 80, 5);
    treadmill.advance(3);
    EXPECT_NEAR(treadmill.incline(), 3, 1e-9);
    treadmill.advance(10);
    EXPECT_NEAR(treadmill.incline(), 5, 1e-9);

    ConsolePhysics bike = running(Kind::Bike, 9);
    bike.advance(4);
    // Resistance starts at its lowest level, 1, not at 0, so four steps lead to 5.
    EXPECT_NEAR(bike.resistance(), 5, 1e-9);

    struct Case {
        int asked;
        int speed;
        int incline;
    };
    // One number is given to both targets to show their separate limits: 7 is raised to 8 as a
    // speed but stands as an incline, and 500 becomes 160 and 15. The targets are clamped at once,
    // without time passing.
    for (const Case& c : std::vector<Case>{{0, 8, 0}, {-4, 8, 0}, {7, 8, 7}, {500, 160, 15}}) {
        SCOPED_TRACE(c.asked);
        treadmill.setTargetSpeed(c.asked);
        treadmill.setTargetIncline(c.asked);
        EXPECT_EQ(treadmill.targetSpeed(), c.speed);
        EXPECT_EQ(treadmill.targetIncline(), c.incline);
    }
    bike.setTargetResistance(0);
    EXPECT_EQ(bike.targetResistance(), 1);
    bike.setTargetResistance(40);
    EXPECT_EQ(bike.targetResistance(), 16);
}

TEST(ConsolePhysics, DistanceFollowsTheSpeedInTheConsolesOwnUnit) {
    // The ramp to 10 units per hour takes 10 s and covers the distance of 5 s at full speed.
    for (Units units : {Units::Metric, Units::Imperial}) {
        SCOPED_TRACE(units == Units::Metric ? "metric" : "imperial");
        ConsolePhysics physics = running(Kind::Treadmill, 100, 0, units);
        // A single call spans both the ramp and the steady run, so the ramp has to be accounted
        // for within the step. Using the final speed throughout would give 10 instead of about
        // 9.986.
        physics.advance(3600);
        EXPECT_NEAR(physics.distance(), 10.0 * (3600 - 5) / 3600, 1e-9);
    }
    // A bike turns its cadence into the speed from which the app estimates that cadence.
    ConsolePhysics bike = running(Kind::Bike, 8);
    bike.advance(10);
    EXPECT_NEAR(bike.speed() / 10 * 2.679, traits(Kind::Bike).cadence, 1e-9);
}

TEST(ConsolePhysics, CountingKindsCountAtTheirCadence) {
    for (Kind kind : {Kind::Stepper, Kind::ManualStepper, Kind::Rower, Kind::ManualRower}) {
        SCOPED_TRACE(traits(kind).name);
        ConsolePhysics physics = running(kind, 8);
        // The first ten seconds are left out of the measurement, so only the steady minute after
        // them is compared with the cadence, which is a count per minute.
        physics.advance(10);
        const double before = physics.count();
        physics.advance(60);
        EXPECT_NEAR(physics.count() - before, traits(kind).cadence, 1e-6);
        EXPECT_GT(physics.distance(), 0);
    }
}

TEST(ConsolePhysics, CaloriesGrowWithTheUsersWeightAndEffort) {
    const auto caloriesAfterTenMinutes = [](Kind kind, int target, int incline, int weight) {
        ConsolePhysics physics = running(kind, target, incline);
        // The weight has to be set before any time passes, since calories add up during advance().
        physics.setWeight(weight);
        physics.advance(600);
        return physics.calories();
    };
    const double light = caloriesAfterTenMinutes(Kind::Treadmill, 100, 0, 70);
    // Ten minutes at 10 km/h is about 1.66 km, about 1 kcal per kg and km.
    EXPECT_NEAR(light, 70 * 1.66, 10);
    // Calories are proportional to weight, hence the tight margin here.
    EXPECT_NEAR(caloriesAfterTenMinutes(Kind::Treadmill, 100, 0, 140), 2 * light, 1e-6);
    EXPECT_GT(caloriesAfterTenMinutes(Kind::Treadmill, 100, 10, 70), light * 1.4);
    EXPECT_GT(caloriesAfterTenMinutes(Kind::Bike, 14, 0, 70), caloriesAfterTenMinutes(Kind::Bike, 4, 0, 70));
}

TEST(ConsolePhysics, LeavingTheStoppedStateStartsANewSessionAndAPauseDoesNot) {
    ConsolePhysics physics = running(Kind::Stepper, 8);
    physics.advance(60);
    const double distance = physics.distance();
    physics.setRunState(RunState::Paused);
    physics.setRunState(RunState::Running);
    // No time passes between the state changes, so the totals can be compared exactly.
    EXPECT_EQ(physics.distance(), distance);
    physics.setRunState(RunState::Stopped);
    EXPECT_EQ(physics.distance(), distance) << "a stopped console still shows the session";
    // Going from Stopped to Paused is enough to clear the totals; the machine need not run first.
    physics.setRunState(RunState::Paused);
    EXPECT_EQ(physics.distance(), 0);
    EXPECT_EQ(physics.calories(), 0);
    EXPECT_EQ(physics.count(), 0);
}

TEST(ConsolePhysics, TheHeartSettlesHigherTheHarderTheWorkAndRelaxesAtRest) {
    struct Case {
        Kind kind;
        int target;
        int incline;
        // Bounds for the settled rate, also used for the check after a pause. A treadmill at 80 is
        // half effort, 70 + 55 = 125, and lies between 124 and 126. At 120 with an incline of 10
        // the effort is capped at full, so the rate stays at 180, with 0.01 to spare for rounding.
        double low;
        double high;
    };
    // Settled values are 70 + 110 x effort: a run at 16 km/h or 250 W is full effort.
    const std::vector<Case> cases = {
        {Kind::Treadmill, 40, 0, 96, 98},    {Kind::Treadmill, 80, 0, 124, 126},
        {Kind::Treadmill, 120, 0, 151, 154}, {Kind::Treadmill, 120, 10, 179, 180.01},
        {Kind::Bike, 4, 0, 95, 97},          {Kind::Bike, 8, 0, 122, 123},
        {Kind::Bike, 12, 0, 148, 150},       {Kind::Rower, 8, 0, 124, 126},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(traits(c.kind).name) + " " + std::to_string(c.target));
        ConsolePhysics physics = running(c.kind, c.target, c.incline);
        // Being in the Running state does not raise the rate by itself; it takes time to climb.
        EXPECT_EQ(physics.heartRate(), ConsolePhysics::kRestingHeartRate);
        physics.advance(25);
        const double early = physics.heartRate();
        EXPECT_GT(early, 80) << "a time constant of about 25 s shows within a frame or two";
        physics.advance(600);
        EXPECT_GT(physics.heartRate(), early);
        EXPECT_GE(physics.heartRate(), c.low);
        EXPECT_LE(physics.heartRate(), c.high);

        physics.setRunState(RunState::Paused);
        physics.advance(30);
        // Thirty seconds is a little over one time constant: a settled 97.5 falls to roughly 78,
        // below the 86 required for the slowest walk.
        EXPECT_LT(physics.heartRate(), c.low - 10);
        physics.advance(300);
        // After 300 s more, about twelve time constants, practically nothing of the effort is
        // left.
        EXPECT_NEAR(physics.heartRate(), ConsolePhysics::kRestingHeartRate, 1);
    }
}

}  // namespace
}  // namespace pacelink::sim
