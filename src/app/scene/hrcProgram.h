#pragma once
// The heart-rate-control programs: the shared workout screen on a red background keeps the
// user's heart rate near a target, a share of 220 minus the age, by stepping the targets at
// fixed periods: speed and incline on a treadmill, resistance on the other kinds. On a
// treadmill a three-minute warm-up comes first, and the workout stops by itself once no heart
// rate has been read for 300 s after the warm-up. The duration control in the pause overlay
// sets the length of the controlled phase before the start.
//
// Contract:
// - Thread: the event thread only.
// - The hooks it installs, its timers and its checker chain belong to this screen's build:
//   once the screen has been destroyed, or built again, they do nothing.
// - Only one checker chain runs at a time: every start, the first and each resume, ends the
//   chain before it and begins a new one, so a pause never doubles the rate of the steps.
// - A program id outside the four heart-rate programs opens nothing: the screen tells the
//   user in a native alert and goes back to the previous screen.

#include <cstdint>
#include <optional>

#include "app/config.h"
#include "app/plugins/DurationControl.h"
#include "app/plugins/PlayDelegate.h"
#include "app/plugins/UIBase.h"
#include "app/plugins/i18n.h"
#include "engine/display/Stage.h"
#include "engine/ports/Lifetime.h"
#include "engine/ports/NativeAlert.h"
#include "engine/ports/Scheduler.h"
#include "engine/scenes/SceneManager.h"
#include "engine/widgets/Toolkit.h"

namespace pacelink::scene {

// The share of 220 minus the age that a heart-rate program's id selects: ids 4 to 7 give
// 55, 65, 75 and 85 %; any other id gives nothing.
std::optional<int> heartRateShare(int programId);
// (220 - age) * share / 100, not rounded.
double targetHeartRate(int age, int share);

// What one check of the treadmill's controlled phase does: the controls it moves and the
// trend counter after it. A positive counter counts checks in a row below the band, a
// negative one checks in a row above it. A heart rate of 0 lies below the band.
struct TreadmillStep {
    std::optional<double> speed;
    std::optional<int> incline;
    int trend = 0;
};
TreadmillStep treadmillStep(int heart, double target, double speed, int incline, int trend);
// The resistance that one check of the other kinds moves the control to, if any. Without a
// heart rate (0) nothing moves: a missing strap must not drive the resistance to the top.
std::optional<int> otherStep(int heart, double target, int resistance);

class HrcProgram : public scenegraph::Scene {
public:
    static constexpr int kWarmUpSeconds = 180;
    static constexpr int kDefaultMinutes = 20;
    static constexpr double kWarmUpSpeed = 3;
    static constexpr int kNoHeartSeconds = 300;
    static constexpr std::int64_t kSettleMs = 500;
    static constexpr std::int64_t kPollAfterStartMs = 3000;
    static constexpr std::int64_t kWarmUpTextMs = 1000;
    static constexpr std::int64_t kWarmUpEndTextMs = 2000;
    static constexpr std::int64_t kTreadmillCheckMs = 10000;
    static constexpr std::int64_t kOtherCheckMs = 20000;

    HrcProgram(app::AppState& state, ports::Scheduler& scheduler, ports::NativeAlert& alert,
               const display::Stage& stage, widgets::Toolkit& toolkit, scenegraph::SceneManager& scenes,
               plugins::UIBase& ui, plugins::PlayDelegate& play, const plugins::I18n& i18n)
        : state_(state),
          alert_(alert),
          stage_(stage),
          toolkit_(toolkit),
          scenes_(scenes),
          ui_(ui),
          play_(play),
          i18n_(i18n),
          checks_(scheduler),
          lifetime_(scheduler) {}

    void create(display::Group& view) override;
    void show(scenegraph::Phase phase) override;
    void hide(scenegraph::Phase phase) override;
    void destroy() override;

private:
    enum class Machine { Treadmill, Other };

    void installHooks();
    void arrangePauseOverlay();
    void createPhaseTexts(display::Group& view);
    void start();
    void readTime(int time);
    void treadmillThrChecker();
    void otherThrChecker();
    void chooseMinutes(int minutes);
    void moveControl(const char* slider, double value);
    void showPhaseText(const display::Handle<display::Text>& text, bool shown);

    app::AppState& state_;
    ports::NativeAlert& alert_;
    const display::Stage& stage_;
    widgets::Toolkit& toolkit_;
    scenegraph::SceneManager& scenes_;
    plugins::UIBase& ui_;
    plugins::PlayDelegate& play_;
    const plugins::I18n& i18n_;

    bool refused_ = false;
    Machine machine_ = Machine::Treadmill;
    double target_ = 0;
    int warmUpLength_ = 0;
    int mainLength_ = kDefaultMinutes * 60;
    bool warmUpOver_ = false;
    int lastHeartTime_ = 0;
    int trend_ = 0;
    plugins::DurationControl duration_;
    display::Handle<display::Text> warmUpText_;
    display::Handle<display::Text> warmUpEndText_;
    // The running checker chain, ended by the next start.
    ports::Lifetime checks_;
    ports::Lifetime lifetime_;
};

}  // namespace pacelink::scene
