#pragma once
// The history screen: the workouts that the current user saved between two chosen days,
// listed on demand, with tick boxes to delete some or all of them.
//
// Nothing is read when the screen opens; the list appears with the first search or the
// first confirmed deletion, and each search rebuilds it from the store. A deletion only
// ever removes records that the last search listed and that are ticked.
//
// Thread: the event thread. The widgets' actions and the screen's timers belong to one
// build of the screen: once it has been destroyed they do nothing.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/config.h"
#include "app/plugins/UIBase.h"
#include "app/plugins/database.h"
#include "app/plugins/i18n.h"
#include "engine/ports/Clock.h"
#include "engine/ports/Lifetime.h"
#include "engine/ports/Scheduler.h"
#include "engine/scenes/SceneManager.h"
#include "engine/widgets/Toolkit.h"

namespace pacelink::scene {

// The string-table keys of the list's columns after the tick box, left to right; the cells
// of record <id> are named "CELL_<id>_<key>" and the headings "HEAD_<key>".
inline constexpr std::array<std::string_view, 9> kHistoryColumns = {
    "program", "distance", "time", "calories", "avgspeed", "rpm", "watt", "heart", "device"};

// The texts a record shows in the list, in the order of kHistoryColumns. A stored value
// that is not a number where one is expected is shown as it is stored.
std::array<std::string, kHistoryColumns.size()> historyCells(const plugins::HistoryRow& row,
                                                             const plugins::I18n& i18n);

// The bounds of a search between two moments, in either order: the local date of the
// earlier one and the local date of the day after the later one, both "%Y-%m-%d", to be
// compared as text with the UTC `savetime` of the records.
struct HistoryRange {
    std::string from;
    std::string to;
};
HistoryRange historyRange(const ports::Clock& clock, std::int64_t first, std::int64_t second);

class History : public scenegraph::Scene {
public:
    static constexpr std::int64_t kWeekSeconds = 604800;
    static constexpr std::int64_t kSettleMs = 500;

    History(app::AppState& state, ports::Clock& clock, ports::Scheduler& scheduler,
            scenegraph::SceneManager& scenes, plugins::UIBase& ui, widgets::Toolkit& toolkit,
            plugins::Database& database, const plugins::I18n& i18n)
        : state_(state),
          clock_(clock),
          scenes_(scenes),
          ui_(ui),
          toolkit_(toolkit),
          database_(database),
          i18n_(i18n),
          lifetime_(scheduler) {}

    void create(display::Group& view) override;
    void show(scenegraph::Phase phase) override;
    void hide(scenegraph::Phase phase) override;
    void destroy() override;

    // Lists the current user's records from the day of the earlier moment through the day
    // of the later one, highest id first, every tick box unticked.
    void searchData();
    // Deletes the records of the last search whose boxes are ticked, then searches again.
    void deleteDatas();

    std::int64_t startMoment() const { return start_; }
    std::int64_t endMoment() const { return end_; }
    const std::vector<std::int64_t>& listedIds() const { return listedIds_; }
    // The ids of the listed records whose tick boxes are ticked, in list order. The desktop
    // asks this to open the one record a user has ticked; the screen itself never does.
    std::vector<std::int64_t> tickedIds() const;

private:
    enum class Bound { Start, End };

    void buildDateButton(display::Group& view, Bound bound, double x, double y);
    void buildPicker(display::Group& view, Bound bound);
    void openPicker(Bound bound);
    void dayChosen(Bound bound, int year, int month, int day);
    void showMoment(Bound bound);
    void askDelete();
    void addHeading(widgets::ScrollList& list);
    void addRecord(widgets::ScrollList& list, const plugins::HistoryRow& row);
    void addCells(display::Group& row, const std::string& prefix,
                  const std::array<std::string, kHistoryColumns.size()>& texts, double fontSize);
    void selectAll(bool checked);
    void removeList();

    std::int64_t& moment(Bound bound) { return bound == Bound::Start ? start_ : end_; }
    static const char* buttonName(Bound bound);
    static const char* pickerName(Bound bound);

    app::AppState& state_;
    ports::Clock& clock_;
    scenegraph::SceneManager& scenes_;
    plugins::UIBase& ui_;
    widgets::Toolkit& toolkit_;
    plugins::Database& database_;
    const plugins::I18n& i18n_;
    // Where the list is put, beneath the pickers.
    std::weak_ptr<display::Group> listArea_;
    std::int64_t start_ = 0;
    std::int64_t end_ = 0;
    std::vector<std::int64_t> listedIds_;
    ports::Lifetime lifetime_;
};

}  // namespace pacelink::scene
