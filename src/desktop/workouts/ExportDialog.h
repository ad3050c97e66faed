#pragma once
// The "Export workout…" dialog: the current user's records between two days, as the
// history screen lists them plus the day each was saved, a choice of FIT or TCX, and the
// destination asked with a file dialog. The chosen record is written through the writer
// that the owner gives, and the dialog says in its own message line what came of it, so
// that no second modal box stands in the way. "Details…" (or a double click) hands the
// chosen record's id to `onDetails`.
// The list starts on the week up to today, as the history screen does.
//
// The records are read when the dialog is made and again whenever the range changes; a
// record deleted meanwhile is reported as gone when it is exported. The store, the string
// table and the clock must outlive the dialog. GUI thread only, which is the app's event
// thread on the desktop.

#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/plugins/database.h"
#include "app/plugins/i18n.h"
#include "desktop/workouts/WorkoutFile.h"
#include "engine/ports/Clock.h"

namespace pacelink::desktop {

struct WorkoutSources {
    plugins::Database& database;
    const plugins::I18n& i18n;
    const ports::Clock& clock;
    std::int64_t fallbackUserId = 0;  // asked only when the store cannot name the current user
    std::string storePath;            // data.db, which no export may overwrite
};

class ExportDialog : public QDialog {
public:
    // Asks where to write, offering `suggested`; nothing when the user cancels.
    using DestinationChooser = std::function<std::optional<QString>(const QString& suggested, WorkoutFormat)>;

    ExportDialog(WorkoutSources sources, WorkoutWriter writer, QWidget* parent);

    // Lists the records from the day of the earlier moment through the day of the later.
    void setRange(std::int64_t first, std::int64_t second);
    // Replaces the file dialog, for the scripted window and the tests.
    void setDestinationChooser(DestinationChooser choose) { choose_ = std::move(choose); }
    // Opens the detail of the record; false when the record is no longer in the store.
    std::function<bool(std::int64_t id)> onDetails;

    // What the dialog shows and does, as a user would see and do it.
    std::vector<std::int64_t> listedIds() const;
    QString cellText(int row, int column) const;
    bool select(std::int64_t id);
    std::optional<std::int64_t> selectedId() const;
    void setFormat(WorkoutFormat format);
    // Exports the selected record as the Export button does.
    void exportSelected();
    void showDetails();
    QString message() const { return message_->text(); }

private:
    void relist();
    void selectionChanged();
    void say(const QString& text, bool problem);
    WorkoutFormat format() const;

    WorkoutSources sources_;
    WorkoutWriter writer_;
    DestinationChooser choose_;
    QPointer<QDateEdit> from_;
    QPointer<QDateEdit> to_;
    QPointer<QTableWidget> table_;
    QPointer<QComboBox> format_;
    QPointer<QPushButton> details_;
    QPointer<QPushButton> export_;
    QPointer<QLabel> message_;
};

}  // namespace pacelink::desktop
