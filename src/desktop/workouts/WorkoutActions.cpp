/*
 * Gives the window its two workout actions and opens the dialogs behind them. Both triggers lead
 * to openExportList or openDetail, and a detail request that cannot be met falls back to the list.
 * The dialogs delete themselves on close, and the QPointers that track them then become null,
 * which is how the code knows whether to make a new list or reuse the open one.
 */
#include "desktop/workouts/WorkoutActions.h"

#include "app/main.h"
#include "app/plugins/database.h"
#include "app/plugins/i18n.h"
#include "app/scene/history.h"

namespace pacelink::desktop {

namespace {

// The history screen when it is the one shown.
scene::History* shownHistory(app::App& app) {
    // The result is null on another screen, and also when the current scene is not a History
    // object, so callers need just one test.
    if (app.scenes.currentName() != "history") return nullptr;
    return dynamic_cast<scene::History*>(app.scenes.current());
}

// Shows the dialog in the middle of the window, over everything, as a window manager
// would place a transient one; the offscreen platform and some managers place it at the
// corner otherwise.
void showOver(QDialog& dialog, const QWidget& window) {
    // A dialog already visible is not moved, so raising it keeps the place the user gave it. For a
    // window centred at (800, 500) and a dialog whose own centre is (400, 200), the corner goes to
    // (400, 300).
    if (!dialog.isVisible()) dialog.move(window.geometry().center() - dialog.rect().center());
    dialog.show();
    dialog.raise();
    dialog.activateWindow();
}

}  // namespace

WorkoutActions::WorkoutActions(app::App& app, QWidget& window, WorkoutWriter writer)
    : app_(app), window_(window), writer_(std::move(writer)) {
    export_ = new QAction("Export workout…", &window);
    export_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
    detailAction_ = new QAction("Workout detail…", &window);
    detailAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_D));
    for (QAction* action : {export_.data(), detailAction_.data()}) {
        // The shortcuts work while this window is active; adding the actions to the window is what
        // makes them live and fills the context menu.
        action->setShortcutContext(Qt::WindowShortcut);
        window.addAction(action);
    }
    window.setContextMenuPolicy(Qt::ActionsContextMenu);
    connect(export_, &QAction::triggered, this, [this] { openExportList(); });
    connect(detailAction_, &QAction::triggered, this, [this] { openDetailOfTicked(); });
}

WorkoutActions::~WorkoutActions() {
    // Dialogs that were closed have null pointers here, and deleting null does nothing. If the
    // detail is a child of the list, it goes first and its pointer is cleared.
    delete detail_.data();
    delete exportList_.data();
    delete export_.data();
    delete detailAction_.data();
}

ExportDialog* WorkoutActions::openExportList() {
    if (!exportList_) {
        const std::string store =
            app_.ports.files.path(std::string(plugins::Database::kFileName), ports::BaseDir::Documents)
                .value_or(std::string());
        // The user's id and the store's path are taken when the list is made and stay fixed until
        // it is closed and opened again.
        WorkoutSources sources{app_.database(), app_.i18n(), app_.ports.clock, app_.state.user.id, store};
        exportList_ = new ExportDialog(sources, writer_, &window_);
        exportList_->setAttribute(Qt::WA_DeleteOnClose);
        // The handler passes the list as parent, so a detail opened from it is also destroyed with
        // it.
        exportList_->onDetails = [this](std::int64_t id) { return openDetail(id, exportList_) != nullptr; };
    }
    // Runs for a reused list too, so it follows the history screen's range; on other screens an
    // open list keeps the days the user set.
    if (scene::History* history = shownHistory(app_)) {
        exportList_->setRange(history->startMoment(), history->endMoment());
    }
    showOver(*exportList_, window_);
    return exportList_;
}

QDialog* WorkoutActions::openDetailOfTicked() {
    if (scene::History* history = shownHistory(app_)) {
        const std::vector<std::int64_t> ticked = history->tickedIds();
        if (ticked.size() == 1) {
            // A ticked record may be gone from the store; openDetail then returns null and control
            // falls through to the list.
            if (WorkoutDetailDialog* opened = openDetail(ticked.front())) return opened;
        }
    }
    return openExportList();
}

WorkoutDetailDialog* WorkoutActions::openDetail(std::int64_t id, QWidget* over) {
    const std::optional<plugins::HistoryRow> row = app_.database().getHistory(id);
    if (!row) {
        app_.ports.log.write("workout detail: no record " + std::to_string(id));
        return nullptr;
    }
    detail_ = new WorkoutDetailDialog(*row, app_.i18n(), app_.ports.clock, over ? over : &window_);
    detail_->setAttribute(Qt::WA_DeleteOnClose);
    showOver(*detail_, window_);
    return detail_;
}

}  // namespace pacelink::desktop
