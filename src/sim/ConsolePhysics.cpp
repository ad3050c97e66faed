#include "sim/ConsolePhysics.h"

#include <algorithm>
#include <cmath>

namespace pacelink::sim {

namespace {

constexpr double kKmPerMile = 1.609344;
// The app estimates a cadence of 2.679 revolutions per minute for each km/h, so the
// pedalled kinds turn their cadence into a speed with the same ratio.
constexpr double kRpmPerKmh = 2.679;
// Long steps would blur the ramps and the heart's response; a tenth of a second is finer
// than anything a frame can show.
constexpr double kMaxStepSeconds = 0.1;
// A body turns about a quarter of its energy into work on the pedals.
constexpr double kKcalPerWattSecond = 1.0 / (0.25 * 4184.0);
// Effort of 1 is a run at 16 km/h on the flat or 250 W on the pedals.
constexpr double kFullEffortKmh = 16.0;
constexpr double kFullEffortWatts = 250.0;
constexpr double kEffortPerInclineStep = 0.04;
constexpr double kCaloriesPerInclineStep = 0.05;

double approach(double value, double goal, double up, double down) {
    return value < goal ? std::min(goal, value + up) : std::max(goal, value - down);
}

}  // namespace

ConsolePhysics::ConsolePhysics(const Config& config)
    : config_(config),
      traits_(traits(config.kind)),
      targetSpeed_(config.limits.speedMin),
      targetIncline_(config.limits.inclineMin),
      targetResistance_(config.limits.resistanceMin),
      incline_(config.limits.inclineMin),
      resistance_(config.limits.resistanceMin) {}

void ConsolePhysics::advance(double seconds) {
    if (seconds <= 0.0) return;
    // Equal steps add up to the whole span, where subtracting fixed steps would leave a
    // sliver of rounding behind.
    const int steps = static_cast<int>(std::ceil(seconds / kMaxStepSeconds - 1e-9));
    for (int i = 0; i < steps; ++i) step(seconds / steps);
}

void ConsolePhysics::setRunState(RunState state) {
    if (runState_ == RunState::Stopped && state != RunState::Stopped) {
        distance_ = 0.0;
        calories_ = 0.0;
        count_ = 0.0;
    }
    runState_ = state;
}

void ConsolePhysics::setTargetSpeed(int tenths) {
    targetSpeed_ = std::clamp(tenths, config_.limits.speedMin, config_.limits.speedMax);
}

void ConsolePhysics::setTargetIncline(int steps) {
    targetIncline_ = std::clamp(steps, config_.limits.inclineMin, config_.limits.inclineMax);
}

void ConsolePhysics::setTargetResistance(int level) {
    targetResistance_ = std::clamp(level, config_.limits.resistanceMin, config_.limits.resistanceMax);
}

double ConsolePhysics::speedKmh() const {
    if (config_.kind == Kind::Treadmill) {
        return belt_ / 10.0 * (config_.units == Units::Imperial ? kKmPerMile : 1.0);
    }
    if (traits_.countsSteps) return cadence_ * traits_.metresPerCount * 60.0 / 1000.0;
    return cadence_ / kRpmPerKmh;
}

double ConsolePhysics::speed() const {
    if (config_.kind == Kind::Treadmill) return belt_;
    return speedKmh() * 10.0 / (config_.units == Units::Imperial ? kKmPerMile : 1.0);
}

double ConsolePhysics::watts() const {
    if (config_.kind == Kind::Treadmill) return 0.0;
    return resistance_ * cadence_ * traits_.wattsPerLevelAndCadence;
}

double ConsolePhysics::effort() const {
    const double raw = config_.kind == Kind::Treadmill
                           ? speedKmh() / kFullEffortKmh * (1.0 + kEffortPerInclineStep * incline_)
                           : watts() / kFullEffortWatts;
    return std::clamp(raw, 0.0, 1.0);
}

double ConsolePhysics::caloriesPerSecond() const {
    // Running costs about one kilocalorie per kilogram and kilometre on the flat; on the
    // other machines the work on the pedals counts, plus one resting metabolic rate (one
    // kilocalorie per kilogram and hour) while the user keeps moving.
    if (config_.kind == Kind::Treadmill) {
        return weightKg_ * speedKmh() / 3600.0 * (1.0 + kCaloriesPerInclineStep * incline_);
    }
    const double moving = traits_.cadence > 0.0 ? std::min(1.0, cadence_ / traits_.cadence) : 0.0;
    return watts() * kKcalPerWattSecond + weightKg_ / 3600.0 * moving;
}

void ConsolePhysics::step(double dt) {
    const double kmhBefore = speedKmh();
    const double cadenceBefore = cadence_;
    const bool running = runState_ == RunState::Running;
    if (config_.kind == Kind::Treadmill) {
        belt_ =
            approach(belt_, running ? targetSpeed_ : 0.0, kSpeedUpPerSecond * dt, kSlowDownPerSecond * dt);
    } else {
        cadence_ = approach(cadence_, running ? traits_.cadence : 0.0, kCadencePerSecond * dt,
                            kCadencePerSecond * dt);
    }
    incline_ = approach(incline_, targetIncline_, kStepsPerSecond * dt, kStepsPerSecond * dt);
    resistance_ = approach(resistance_, targetResistance_, kStepsPerSecond * dt, kStepsPerSecond * dt);

    // The trapezoid rule keeps a linear ramp's distance exact whatever the step.
    const double km = (kmhBefore + speedKmh()) / 2.0 * dt / 3600.0;
    distance_ += config_.units == Units::Imperial ? km / kKmPerMile : km;
    count_ += (cadenceBefore + cadence_) / 2.0 * dt / 60.0;
    calories_ += caloriesPerSecond() * dt;

    const double goal = kRestingHeartRate + (kMaxHeartRate - kRestingHeartRate) * effort();
    heartRate_ += (goal - heartRate_) * (1.0 - std::exp(-dt / kHeartTimeConstantSeconds));
}

}  // namespace pacelink::sim
