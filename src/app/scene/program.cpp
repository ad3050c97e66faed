/*
 * Shows the programs of one tab at a time in a scrolling grid and takes the user to the workout
 * screen of the one tapped. `create` builds background, grid and tab bar, then `selectTab` swaps
 * the tab pictures and has `createButtons` refill the grid and recolour the background. A tap on
 * an entry passes the `canTouch` gate into `choose`, which stores the program before it looks for
 * its screen. Callbacks that reach this object are bound to `lifetime_`, and widgets are held
 * weakly and locked at each use.
 */
#include "app/scene/program.h"

#include <algorithm>

namespace pacelink::scene {

namespace {

constexpr double kGridTop = 34;
constexpr double kTabHeight = 44;
constexpr double kCaptionShare = 0.15;
constexpr double kTabCaptionSize = 14;
constexpr double kColumnPitch = 160;
constexpr int kColumns = 3;
constexpr double kFrameWidth = 130;
constexpr double kFrameHeight = 90;
constexpr double kIconWidth = 120;
constexpr double kIconHeight = 80;
constexpr double kEntryCaptionSize = 12;
// The entry's centre within its row, and its caption under the frame.
constexpr double kEntryY = 48;
// Measured from the entry's centre: the caption sits at 48 + 53 = 101 in its 110-high row, below
// the frame's lower edge at 48 + 45 = 93.
constexpr double kCaptionY = 53;
// Light enough to read on the darker parts of all three backgrounds.
constexpr display::Color kCaptionGrey{0.78, 0.78, 0.78, 1};
// A caption keeps clear of its neighbours' captions.
constexpr double kCaptionRoom = kColumnPitch - 10;

struct TabLook {
    plugins::ProgramTab tab;
    const char* caption;
    const char* background;
};

// `createButtons` indexes this table by tab number minus one, so the rows must stay in the order
// of the enum's values, starting at 1.
constexpr TabLook kTabs[] = {
    {plugins::ProgramTab::Presets, "tabPrograme", "yellow"},
    {plugins::ProgramTab::HeartRate, "tabHeart", "red"},
    {plugins::ProgramTab::Custom, "tabCustom", "green"},
};

int tabNumber(plugins::ProgramTab tab) {
    return static_cast<int>(tab);
}

}  // namespace

void Program::create(display::Group& view) {
    lifetime_.reset();
    const double width = toolkit_.stage().contentWidth();
    const double height = toolkit_.stage().contentHeight();

    // The background has its own group so that `createButtons` can empty and refill it without
    // touching the rest of the view.
    auto background = view.make<display::Group>();
    background->name = "backgroundGroup";
    backgroundGroup_ = background;
    ui_.createBackground(*background, "yellow");

    widgets::ScrollListOptions grid;
    grid.name = kGridName;
    grid.x = width / 2;
    grid.width = width;
    // The grid fills the space between the top bar and the tabs. At a content height of 320 it is
    // 320 - 44 - 34 = 242 high, centred at 34 + 121 = 155.
    grid.height = height - kTabHeight - kGridTop;
    grid.y = kGridTop + grid.height / 2;
    grid.rowHeight = kRowPitch;
    grid.scrollBar = widgets::ScrollBar::WhileScrolling;
    grid_ = toolkit_.newScrollList(view, grid);

    auto bar = view.make<display::Group>();
    bar->name = "navGroup";
    ui_.navbar(*bar, i18n_.str("program"), state_.theme);

    createTabs(view);
    // This comes last because it needs both the grid and the tab pictures; without a grid
    // `createButtons` returns at once.
    selectTab(plugins::ProgramTab::Presets);
}

void Program::createTabs(display::Group& view) {
    const double width = toolkit_.stage().contentWidth();
    const double height = toolkit_.stage().contentHeight();
    const double tabWidth = width / 3;
    for (const TabLook& look : kTabs) {
        const int number = tabNumber(look.tab);
        auto group = view.make<display::Group>();
        group->name = "tab" + std::to_string(number);
        // The x is the tab's centre: at a width of 480, tab 2 lies at 160 * 1 + 80 = 240.
        group->x = tabWidth * (number - 1) + tabWidth / 2;
        group->y = height - kTabHeight / 2;
        const std::string base = "images/program/tab" + std::to_string(number);
        auto normal = group->make<display::Image>(base + "_0.png", tabWidth, kTabHeight);
        auto selected = group->make<display::Image>(base + "_1.png", tabWidth, kTabHeight);
        selected->isVisible = false;
        auto caption = group->make<display::Text>(i18n_.str(look.caption), "", kTabCaptionSize);
        caption->name = group->name + "Caption";
        // Long captions of some languages are scaled down to fit the tab.
        const double captionWidth = caption->localBounds().width();
        const double widest = width * kCaptionShare;
        // At a width of 480 the limit is 72, so a caption 96 wide is scaled by 0.75 on both axes
        // and keeps its proportions.
        if (captionWidth > widest) caption->xScale = caption->yScale = widest / captionWidth;
        auto& images = tabs_[number - 1];
        images.normal = normal;
        images.selected = selected;
        // The gate is read when the tap arrives, not when the tab is built.
        group->addTapListener([select = lifetime_.bind([this, tab = look.tab] {
                                   if (state_.canTouch) selectTab(tab);
                               })](const display::TapEvent&) {
            select();
            return true;
        });
    }
}

void Program::selectTab(plugins::ProgramTab tab) {
    for (int number = 1; number <= 3; ++number) {
        const bool chosen = number == tabNumber(tab);
        const auto& images = tabs_[number - 1];
        if (const auto normal = images.normal.lock()) normal->isVisible = !chosen;
        if (const auto selected = images.selected.lock()) selected->isVisible = chosen;
    }
    createButtons(tab);
}

void Program::createButtons(plugins::ProgramTab tab) {
    const auto grid = grid_.lock();
    if (!grid) return;
    grid->clear();
    // The catalogue is asked again on each tab change, so the entries follow the device set at
    // that moment.
    const auto entries = plugins::catalogueTab(state_.device, tab);
    for (std::size_t position = 0; position < entries.size(); ++position)
        createButton(entries[position].key, entries[position].id, position);

    if (const auto background = backgroundGroup_.lock()) {
        background->removeAll();
        ui_.createBackground(*background, kTabs[tabNumber(tab) - 1].background);
    }
    grid->scrollToTop();
}

void Program::createButton(const std::string& key, int id, std::size_t position) {
    const auto grid = grid_.lock();
    if (!grid) return;
    // Entries fill the grid row by row: position 7 goes to row 2, column 1. Missing rows are added
    // up to that one.
    const std::size_t row = position / kColumns;
    const std::size_t column = position % kColumns;
    while (grid->rowCount() <= row) grid->addRow();
    const auto rowGroup = grid->row(row);

    const double width = toolkit_.stage().contentWidth();
    auto entry = rowGroup->make<display::Group>();
    entry->name = key;
    // The middle column is centred, giving 80, 240 and 400 at a width of 480. The cast must come
    // before the subtraction: `column` is unsigned, and 0 - 1 would wrap to a huge number.
    entry->x = width / 2 + (static_cast<double>(column) - 1) * kColumnPitch;
    entry->y = kEntryY;
    auto frame = entry->make<display::Image>("images/program/icons/programebtn.png", kFrameWidth, kFrameHeight);
    entry->make<display::Image>("images/program/icons/" + key + ".png", kIconWidth, kIconHeight);
    auto caption = entry->make<display::Text>(i18n_.str(key), "", kEntryCaptionSize);
    caption->name = key + "Caption";
    caption->color = kCaptionGrey;
    caption->y = kCaptionY;
    const double captionWidth = caption->localBounds().width();
    if (captionWidth > kCaptionRoom) caption->xScale = caption->yScale = kCaptionRoom / captionWidth;

    // The pressed look: the frame flipped while a finger rests on the entry. A drag hands
    // the touch to the grid, which cancels it here and scrolls.
    std::weak_ptr<display::Image> pressed = frame;
    // The listener holds the frame weakly, so it does not keep the picture alive. Each phase other
    // than Began and Moved, a cancel included, turns the frame upright again.
    entry->addTouchListener([pressed](const display::TouchEvent& event) {
        if (const auto shown = pressed.lock())
            shown->yScale = event.phase == display::TouchPhase::Began || event.phase == display::TouchPhase::Moved
                                ? -1
                                : 1;
        return true;
    });
    // `key` and `id` are copied into the callback, because the list they come from ends with
    // `createButtons`.
    entry->addTapListener([pick = lifetime_.bind([this, key, id] {
                               if (state_.canTouch) choose(key, id);
                           })](const display::TapEvent&) {
        pick();
        return true;
    });
}

void Program::choose(const std::string& key, int id) {
    // Stored before the screen is looked up, so the choice stays in the shared state even when the
    // screen is missing.
    state_.programData = app::ProgramData{key, id};
    const std::string scene = plugins::programScene(key);
    if (!ui_.hasScene(scene)) {
        log_.write("The screen " + scene + " is not available in this version");
        return;
    }
    ui_.gotoScene(scene);
}

void Program::show(scenegraph::Phase phase) {
    if (phase != scenegraph::Phase::Did) return;
    lifetime_.after(kSettleMs, [this] { ui_.hideOtherScene(); });
    if (state_.shows.program) return;
    // The grid stands built behind the alert; the menu takes over without waiting for it.
    alert_.show(i18n_.str("sorry"), i18n_.str("deviceTypeCantUse"), {"OK"}, [](int) {});
    ui_.backToMenuScene();
}

void Program::destroy() {
    toolkit_.destroy(kGridName);
    // Ends the bound tab and entry callbacks and the pending timer of `show`.
    lifetime_.reset();
}

}  // namespace pacelink::scene
