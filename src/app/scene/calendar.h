#pragma once
// The workout calendar: the workouts that the current profile's cloud account has planned
// for the seven days from two days before today to four days after, as a list that scrolls
// vertically. Each row's go button starts its workout: "Walk" a quick start, a name of the
// name table the preset program of that id, both with the planned length as the run time.
// Nothing is stored locally; every entry asks the service again.
//
// Contract:
// - Thread: the event thread only. The answer of the service arrives there, after the
//   screen's creation has returned.
// - Ownership: the screen borrows what it is given, all of which outlives it. An answer
//   that arrives after the screen has been destroyed, or rebuilt, draws nothing and says
//   nothing: the list it was asked for is gone, and the user has moved on.
// - A profile that is not linked to an account gets the login alert and sends nothing; a
//   failed request gets the network alert and draws nothing.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/config.h"
#include "app/plugins/UIBase.h"
#include "app/plugins/database.h"
#include "app/plugins/i18n.h"
#include "app/plugins/wex.h"
#include "engine/ports/Clock.h"
#include "engine/ports/Lifetime.h"
#include "engine/ports/Log.h"
#include "engine/ports/NativeAlert.h"
#include "engine/ports/Scheduler.h"
#include "engine/scenes/SceneManager.h"
#include "engine/widgets/Toolkit.h"

namespace pacelink::scene {

class Calendar : public scenegraph::Scene {
public:
    static constexpr std::int64_t kSettleMs = 500;
    static constexpr int kWindowDays = 7;
    static constexpr int kDaysBefore = 2;
    static constexpr const char* kList = "CALENDAR_LIST";
    static constexpr const char* kBackground = "yellow";

    Calendar(app::AppState& state, ports::Scheduler& scheduler, const ports::Clock& clock,
             ports::NativeAlert& alert, ports::Log& log, plugins::Database& database, plugins::Wex& wex,
             plugins::UIBase& ui, widgets::Toolkit& toolkit, const plugins::I18n& i18n)
        : state_(state),
          clock_(clock),
          alert_(alert),
          log_(log),
          database_(database),
          wex_(wex),
          ui_(ui),
          toolkit_(toolkit),
          i18n_(i18n),
          lifetime_(scheduler) {}

    void create(display::Group& view) override;
    void show(scenegraph::Phase phase) override;
    void destroy() override;

    // The program id of a workout name as the service writes it; nothing for a name that is
    // not in the table. The match is exact, letter case included.
    static std::optional<int> searchIdByProgrameName(std::string_view name);
    // The window's dates in the service's form, month/day/year without leading zeros, in
    // the clock's local time, earliest first.
    static std::vector<std::string> windowDates(const ports::Clock& clock);

private:
    // What a row's go button opens, and with which program and run time.
    struct Start {
        std::string scene;
        app::ProgramData program;
        int runTimeSeconds = 0;
    };

    struct Picture {
        std::string path;
        double width = 0;
    };

    void answered(const plugins::WexWorkouts& answer);
    void addRow(const plugins::PlannedWorkout& workout, const Picture& picture, const std::string& label,
                Start start);
    void go(const Start& start);

    app::AppState& state_;
    const ports::Clock& clock_;
    ports::NativeAlert& alert_;
    ports::Log& log_;
    plugins::Database& database_;
    plugins::Wex& wex_;
    plugins::UIBase& ui_;
    widgets::Toolkit& toolkit_;
    const plugins::I18n& i18n_;
    std::weak_ptr<widgets::ScrollList> list_;
    ports::Lifetime lifetime_;
};

}  // namespace pacelink::scene
