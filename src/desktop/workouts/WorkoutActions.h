#pragma once
// The window's two workout actions, offered in its context menu (a right click) and by
// their shortcuts, so that the canvas keeps the whole window for the letterboxed screen:
// - "Export workout…" (Ctrl+E) opens the list of the current user's records, on the
//   history screen's range when that screen shows, else on the week up to today;
// - "Workout detail…" (Ctrl+D) opens the detail of the one record ticked on the history
//   screen; with none or several ticked, or on another screen, it opens the list so that
//   the user can pick.
// One list is open at a time (asking again raises it); the detail dialog shown last is the
// one the scripted window and the tests reach. Dialogs are not modal, so the app keeps
// running behind them, and each is deleted when closed.
//
// GUI thread only. The app and the window must outlive the actions; the owner destroys
// them before the app.

#include <QAction>
#include <QObject>
#include <QPointer>
#include <cstdint>

#include "desktop/workouts/ExportDialog.h"
#include "desktop/workouts/WorkoutDetailDialog.h"
#include "desktop/workouts/WorkoutFile.h"

namespace pacelink::app {
class App;
}

namespace pacelink::desktop {

class WorkoutActions : public QObject {
public:
    WorkoutActions(app::App& app, QWidget& window, WorkoutWriter writer = writeWorkoutFile);
    // Closes the dialogs, which read the app's store and strings, before the app goes.
    ~WorkoutActions() override;

    ExportDialog* openExportList();
    QDialog* openDetailOfTicked();
    // Nothing when the store holds no record with that id.
    WorkoutDetailDialog* openDetail(std::int64_t id, QWidget* over = nullptr);

    ExportDialog* exportList() const { return exportList_; }
    WorkoutDetailDialog* detail() const { return detail_; }
    QAction& exportAction() { return *export_; }
    QAction& detailAction() { return *detailAction_; }

private:
    app::App& app_;
    QWidget& window_;
    WorkoutWriter writer_;
    QPointer<QAction> export_;
    QPointer<QAction> detailAction_;
    QPointer<ExportDialog> exportList_;
    QPointer<WorkoutDetailDialog> detail_;
};

}  // namespace pacelink::desktop
