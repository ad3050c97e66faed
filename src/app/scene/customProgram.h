#pragma once
// The user programs: four programs of 20 equal segments that the user draws with a finger
// on the profile bars and runs on the shared workout screen. A treadmill program holds a
// speed and an incline per segment, a program of every other machine a resistance. The
// store keeps each program in its `custom` row under the unit key 1, whatever the unit
// setting, as three lists of 20 numbers.
//
// The screen opens in an editor layer over the workout screen: the link stays quiet, a
// finger on the layer sets the bar under it, and the layer's start icon saves the program
// and shows the pause overlay. From there the program runs as a preset does, with the
// targets of each segment taken from the drawing. Leaving while editing saves nothing;
// moves of the controls during the run change the segment on screen but are never saved.
//
// Contract:
// - Thread: the event thread only, as every screen.
// - Ownership: the app owns the screen between its create and destroy phases; the bars,
//   the editor layer, the progress line and the duration control belong to the screen's
//   view group and to the toolkit, and the screen keeps weak handles to them.
// - The hooks it installs and its timers belong to this screen's build; once the screen
//   has been destroyed they do nothing.
// - A save that the store refuses is logged and told to the user in a native alert; the
//   drawing stays on screen and the program runs all the same.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/config.h"
#include "app/plugins/PlayDelegate.h"
#include "app/plugins/ProgramBars.h"
#include "app/plugins/DurationControl.h"
#include "app/plugins/ProgramProfiles.h"
#include "app/plugins/UIBase.h"
#include "app/plugins/database.h"
#include "app/plugins/i18n.h"
#include "engine/ports/Lifetime.h"
#include "engine/ports/Log.h"
#include "engine/ports/NativeAlert.h"
#include "engine/ports/Scheduler.h"
#include "engine/scenes/SceneManager.h"
#include "engine/widgets/Toolkit.h"

namespace pacelink::scene {

// The list text of a stored program: the 20 numbers in their shortest form, joined by
// commas, with no blank and no comma at the end.
std::string createValuesStrToDB(const plugins::ProfileRow& list);

// A stored list read back. A list written elsewhere may hold fewer or more than 20 numbers
// or a piece that is no number: missing segments and such pieces read as 0 and numbers
// past the twentieth are dropped, and `complete` is false so that the caller can say so.
struct ReadList {
    plugins::ProfileRow values{};
    bool complete = true;
};
ReadList readValuesFromDB(std::string_view text);

// Where a finger on the editor lands, on the bars' own geometry (ProgramBars).
// The bar, 1 to 20, whose column holds x; nothing left of the first or right of the last.
std::optional<int> barAt(double x, double screenW);
// The fraction of the row's length below y; nothing when y lies outside the row's span.
std::optional<double> fractionAt(double y, plugins::ProgramBars::Place place);

// The value that a fraction of a bar stands for, within the machine's range.
double speedAt(double fraction, double minSpeed, double maxSpeed);
int wholeAt(double fraction, int low, int high);

class CustomProgram : public scenegraph::Scene {
public:
    static constexpr std::int64_t kSettleMs = 500;
    static constexpr std::int64_t kPollAfterStartMs = 3000;
    // The store's unit key of the rows this screen reads and writes, whatever the setting.
    static constexpr int kStoredUnitKey = 1;

    CustomProgram(app::AppState& state, ports::Scheduler& scheduler, ports::Log& log,
                  ports::NativeAlert& alerts, scenegraph::SceneManager& scenes, widgets::Toolkit& toolkit,
                  plugins::UIBase& ui, plugins::PlayDelegate& play, plugins::Database& database,
                  const plugins::I18n& i18n)
        : state_(state),
          log_(log),
          alerts_(alerts),
          scenes_(scenes),
          toolkit_(toolkit),
          ui_(ui),
          play_(play),
          database_(database),
          i18n_(i18n),
          lifetime_(scheduler) {}

    void create(display::Group& view) override;
    void show(scenegraph::Phase phase) override;
    void hide(scenegraph::Phase phase) override;
    void destroy() override;

    // The default length of each user program in minutes: 20, 30, 40 and 30.
    static int defaultMinutes(int num);

private:
    bool isTreadmill() const;
    void readStoredProgram();
    void installControlHooks();
    void loadProgramDatas();
    void createTreaDeviceBars(display::Group& group);
    void createOtherDeviceBars(display::Group& group);
    void updateTreaDeviceBars();
    void updateOtherDeviceBars();
    // Every bar of a row drawn as value over span.
    void redraw(plugins::BarRow row, const plugins::ProfileRow& values);
    void redrawBar(plugins::BarRow row, int segment, double value);
    void drawSpeedBarsValue(double value);
    void drawInclineBarsValue(int value);
    void drawResistanceBarsValue(int value);
    void createProgressLine(display::Group& group);
    void arrangePauseOverlay();
    void onDurationChanged(int minutes);
    void installReadings();
    void openEditor(display::Group& view);
    void drawAt(double x, double y);
    void closeEditor();
    void saveCustom();

    void readTime(int elapsed);
    void switchTargets();
    void readSpeed(double speed);
    void readIncline(const std::string& hexDigits);
    void readResistance(const std::string& hexDigits);
    bool settled() const;

    double span(plugins::BarRow row) const;

    app::AppState& state_;
    ports::Log& log_;
    ports::NativeAlert& alerts_;
    scenegraph::SceneManager& scenes_;
    widgets::Toolkit& toolkit_;
    plugins::UIBase& ui_;
    plugins::PlayDelegate& play_;
    plugins::Database& database_;
    const plugins::I18n& i18n_;

    int num_ = 0;
    // Whether the store held the program's row; a file written elsewhere may lack it.
    bool hasStoredRow_ = false;
    plugins::ProfileRow speeds_{};
    plugins::ProfileRow inclines_{};
    plugins::ProfileRow resistances_{};
    int duration_ = 0;
    int segment_ = 1;
    bool ready_ = false;
    bool editing_ = false;
    plugins::ProgramBars bars_;
    plugins::DurationControl durationControl_;
    display::Handle<display::Group> editor_;
    ports::Lifetime lifetime_;
};

}  // namespace pacelink::scene
