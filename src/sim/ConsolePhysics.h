#pragma once
// The machine and its user as the simulated console sees them: the belt or flywheel, the
// incline and resistance motors, the totals of the session and the user's heart. Time only
// moves through `advance`, so the model is deterministic; its owner decides what a second is.
//
// Speeds are in tenths of the console's unit per hour and distances in the console's unit
// (km or miles), as the frames carry them.

#include "sim/ConsoleConfig.h"

namespace pacelink::sim {

enum class RunState { Stopped, Paused, Running };

class ConsolePhysics {
public:
    // The belt speeds up by one unit per second and brakes twice as fast; the incline and
    // resistance motors move one step per second; the user's cadence changes by 30 per second.
    static constexpr double kSpeedUpPerSecond = 10.0;
    static constexpr double kSlowDownPerSecond = 20.0;
    static constexpr double kStepsPerSecond = 1.0;
    static constexpr double kCadencePerSecond = 30.0;
    static constexpr double kRestingHeartRate = 70.0;
    static constexpr double kMaxHeartRate = 180.0;
    static constexpr double kHeartTimeConstantSeconds = 25.0;
    static constexpr int kDefaultWeightKg = 70;

    explicit ConsolePhysics(const Config& config);

    void advance(double seconds);

    // Leaving the stopped state begins a new session, whose totals start from zero.
    void setRunState(RunState state);
    RunState runState() const { return runState_; }

    // Targets are held within the configured limits.
    void setTargetSpeed(int tenths);
    void setTargetIncline(int steps);
    void setTargetResistance(int level);
    int targetSpeed() const { return targetSpeed_; }
    int targetIncline() const { return targetIncline_; }
    int targetResistance() const { return targetResistance_; }

    // The safety key's cord stops the belt at once, without braking.
    void haltBelt() { belt_ = 0.0; }
    void setWeight(int kg) { weightKg_ = kg; }

    double speed() const;
    double incline() const { return incline_; }
    double resistance() const { return resistance_; }
    double cadence() const { return cadence_; }
    double watts() const;
    double distance() const { return distance_; }
    double calories() const { return calories_; }
    double count() const { return count_; }
    double heartRate() const { return heartRate_; }

private:
    double speedKmh() const;
    double effort() const;
    double caloriesPerSecond() const;
    void step(double seconds);

    Config config_;
    const KindTraits& traits_;
    RunState runState_ = RunState::Stopped;
    int targetSpeed_;
    int targetIncline_;
    int targetResistance_;
    int weightKg_ = kDefaultWeightKg;
    double belt_ = 0.0;
    double incline_;
    double resistance_;
    double cadence_ = 0.0;
    double distance_ = 0.0;
    double calories_ = 0.0;
    double count_ = 0.0;
    double heartRate_ = kRestingHeartRate;
};

}  // namespace pacelink::sim
