#pragma once
// A preset program on the shared workout screen: a fixed profile of 20 equal segments,
// speed and incline on a treadmill, resistance on the other kinds, drawn as bars with a
// progress line over them. The clock counts the duration down, the targets switch at each
// segment boundary, the user's controls shift the rest of the profile within bounds that
// keep every segment inside the machine's range, and the workout ends when the duration is
// used up. The link polls from the moment the screen is shown.
//
// A program id outside the kind's table (a restart after the console turned out to be of
// another kind, or a calendar entry) is refused: a native alert says so and the app goes
// back to the previous screen; no workout is built and nothing polls.
//
// The hooks it installs and its timers belong to this screen's build; once the screen has
// been destroyed they do nothing.

#include <cstdint>
#include <optional>

#include "app/config.h"
#include "app/plugins/PlayDelegate.h"
#include "app/plugins/ProgramBars.h"
#include "app/plugins/DurationControl.h"
#include "app/plugins/ProgramSegments.h"
#include "app/plugins/UIBase.h"
#include "app/plugins/i18n.h"
#include "engine/ports/Lifetime.h"
#include "engine/ports/NativeAlert.h"
#include "engine/ports/Scheduler.h"
#include "engine/scenes/SceneManager.h"
#include "engine/widgets/Toolkit.h"

namespace pacelink::scene {

class NormalProgram : public scenegraph::Scene {
public:
    static constexpr std::int64_t kSettleMs = 500;
    static constexpr std::int64_t kFirstFrameMs = 500;
    static constexpr std::int64_t kPollAfterStartMs = 3000;
    // A treadmill's speed rows are in mph; shown in km/h they take this factor, which is
    // the programs' own rounder figure, not the exact one of the link.
    static constexpr double kProfileKmPerMile = 1.6;

    NormalProgram(app::AppState& state, ports::Scheduler& scheduler, scenegraph::SceneManager& scenes,
                  widgets::Toolkit& toolkit, plugins::UIBase& ui, plugins::PlayDelegate& play,
                  const plugins::I18n& i18n, ports::NativeAlert& alert)
        : state_(state),
          scenes_(scenes),
          toolkit_(toolkit),
          ui_(ui),
          play_(play),
          i18n_(i18n),
          alert_(alert),
          lifetime_(scheduler) {}

    void create(display::Group& view) override;
    void show(scenegraph::Phase phase) override;
    void hide(scenegraph::Phase phase) override;
    void destroy() override;

    const plugins::ProgramBars& bars() const { return bars_; }
    int duration() const { return duration_; }
    int segment() const { return segment_; }

private:
    // One quantity the profile drives: its working values, its shift and the bounds of it.
    struct Quantity {
        explicit Quantity(plugins::BarRow r) : row(r) {}
        plugins::BarRow row;
        plugins::ProfileRow profile{};
        double offset = 0;
        plugins::OffsetBounds bounds;
    };

    bool loadProgramDatas();
    void createTreaDeviceBars(display::Group& group);
    void updateTreaDeviceBars();
    void createOtherDeviceBars(display::Group& group);
    void updateOtherDeviceBars();
    void drawSpeedBarsValue(double value);
    void drawInclineBarsValue(double value);
    void drawResistanceBarsValue(double value);

    void installHooks();
    void readTime(int elapsed);
    void switchTargets();
    // The pause overlay's actions moved down, and the duration control above them.
    void arrangePauseOverlay();
    void onTimeSlider(int minutes);
    // The control hooks: a value past the bounds moves the control back inside them, which
    // reports again; one inside them becomes the new shift.
    void controlMoved(Quantity& quantity, const char* slider, double value);
    void applyValue(Quantity& quantity, double value);
    void redrawFrom(const Quantity& quantity, int segment);
    double span(plugins::BarRow row) const;
    // The machine's range for a quantity, in the units the controls use.
    std::pair<double, double> limits(plugins::BarRow row) const;
    double target(const Quantity& quantity) const;
    void moveSlider(const char* name, double value);

    void readSpeed(double speed);
    void readIncline(const std::string& hexDigits);
    void readResistance(const std::string& hexDigits);
    bool isSettled() const;

    app::AppState& state_;
    scenegraph::SceneManager& scenes_;
    widgets::Toolkit& toolkit_;
    plugins::UIBase& ui_;
    plugins::PlayDelegate& play_;
    const plugins::I18n& i18n_;
    ports::NativeAlert& alert_;
    plugins::ProgramBars bars_;
    plugins::DurationControl durationControl_;
    bool treadmill_ = true;
    bool refused_ = false;
    bool ready_ = false;
    // Set while a control hook moves its own control, whose report then only applies.
    bool moving_ = false;
    int duration_ = 0;
    int segment_ = 1;
    Quantity speed_{plugins::BarRow::Speed};
    Quantity incline_{plugins::BarRow::Incline};
    Quantity resistance_{plugins::BarRow::Resistance};
    ports::Lifetime lifetime_;
};

}  // namespace pacelink::scene
