/*
 * Fills a table with the workouts saved between two chosen days and writes the selected one to a
 * file. Each change of a date runs relist, which rebuilds the table and stores the record's id in
 * each cell; selection, details and export then work from that id alone. An export reads the
 * record afresh, asks for a destination, refuses the history store itself and only then calls the
 * writer. Outcomes go through say to one message line, which the next relist overwrites.
 */
#include "desktop/workouts/ExportDialog.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QStandardPaths>
#include <QVBoxLayout>

#include "app/exporter/HistoryFile.h"
#include "desktop/workouts/WorkoutRecords.h"
#include "engine/ports/CivilTime.h"

namespace pacelink::desktop {

namespace {

// The item data slot that holds a record's id, apart from the text the cell displays.
constexpr int kIdRole = Qt::UserRole;
constexpr std::int64_t kWeekSeconds = scene::History::kWeekSeconds;

QDate dateOf(const ports::LocalTime& local) {
    return QDate(local.year, local.month, local.day);
}

// An empty name from the file dialog means the user cancelled, which is turned into nullopt so
// that callers need not test for an empty path.
std::optional<QString> askWithFileDialog(QWidget* parent, const QString& suggested, WorkoutFormat format) {
    const QString filter =
        QString("%1 files (*.%2)").arg(workoutFormatName(format), workoutFormatSuffix(format));
    const QString chosen = QFileDialog::getSaveFileName(parent, "Export workout", suggested, filter);
    if (chosen.isEmpty()) return std::nullopt;
    return chosen;
}

}  // namespace

// The order matters here: the widgets are made, the dates set and the list filled before the
// signals are connected. Connected earlier, the two setDate calls would each trigger a relist of
// their own, the first with only one end of the range set.
ExportDialog::ExportDialog(WorkoutSources sources, WorkoutWriter writer, QWidget* parent)
    : QDialog(parent), sources_(sources), writer_(std::move(writer)) {
    setObjectName("exportWorkoutDialog");
    setWindowTitle("Export workout");
    // The default chooser; it captures this so that the file dialog is parented to this one.
    choose_ = [this](const QString& suggested, WorkoutFormat chosen) {
        return askWithFileDialog(this, suggested, chosen);
    };

    auto* range = new QHBoxLayout;
    range->addWidget(new QLabel("Saved from"));
    from_ = new QDateEdit;
    to_ = new QDateEdit;
    // The list takes data() because a braced list of QPointers would not deduce to plain QDateEdit
    // pointers.
    for (QDateEdit* edit : {from_.data(), to_.data()}) {
        edit->setCalendarPopup(true);
        edit->setDisplayFormat("yyyy-MM-dd");
    }
    range->addWidget(from_);
    range->addWidget(new QLabel("to"));
    range->addWidget(to_);
    range->addStretch();

    table_ = new QTableWidget(0, static_cast<int>(kWorkoutColumns));
    // The headings must follow the order of the cells from workoutCells: the saved day first, then
    // the history columns.
    QStringList headings{"Saved"};
    for (const std::string_view key : scene::kHistoryColumns)
        headings << QString::fromStdString(sources_.i18n.str(key));
    table_->setHorizontalHeaderLabels(headings);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->verticalHeader()->hide();
    table_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    table_->horizontalHeader()->setStretchLastSection(true);

    auto* actions = new QHBoxLayout;
    actions->addWidget(new QLabel("Format"));
    format_ = new QComboBox;
    // The enum value travels as item data, so format() and setFormat() do not depend on the order
    // of the entries.
    format_->addItem(workoutFormatName(WorkoutFormat::Fit), static_cast<int>(WorkoutFormat::Fit));
    format_->addItem(workoutFormatName(WorkoutFormat::Tcx), static_cast<int>(WorkoutFormat::Tcx));
    actions->addWidget(format_);
    actions->addStretch();
    details_ = new QPushButton("Details…");
    export_ = new QPushButton("Export…");
    auto* close = new QPushButton("Close");
    actions->addWidget(details_);
    actions->addWidget(export_);
    actions->addWidget(close);

    message_ = new QLabel;
    message_->setObjectName("exportMessage");
    message_->setWordWrap(true);
    message_->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(range);
    layout->addWidget(table_, 1);
    layout->addLayout(actions);
    layout->addWidget(message_);

    // The clock is read once so that both ends of the range derive from the same moment.
    const std::int64_t now = sources_.clock.wallSeconds();
    from_->setDate(dateOf(sources_.clock.toLocal(now - kWeekSeconds)));
    to_->setDate(dateOf(sources_.clock.toLocal(now)));
    relist();

    connect(from_, &QDateEdit::dateChanged, this, [this] { relist(); });
    connect(to_, &QDateEdit::dateChanged, this, [this] { relist(); });
    connect(table_, &QTableWidget::itemSelectionChanged, this, [this] { selectionChanged(); });
    connect(table_, &QTableWidget::cellDoubleClicked, this, [this] { showDetails(); });
    connect(details_, &QPushButton::clicked, this, [this] { showDetails(); });
    connect(export_, &QPushButton::clicked, this, [this] { exportSelected(); });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    resize(960, 480);
    table_->setFocus();
}

// The two moments may come in either order: with 200000 and 100000, from_ gets the day of 100000
// and to_ the day of 200000. Signals are blocked while the dates change, so the list is read once,
// by the explicit relist, and not with one end still on its old day.
void ExportDialog::setRange(std::int64_t first, std::int64_t second) {
    const QSignalBlocker blockFrom(from_);
    const QSignalBlocker blockTo(to_);
    from_->setDate(dateOf(sources_.clock.toLocal(std::min(first, second))));
    to_->setDate(dateOf(sources_.clock.toLocal(std::max(first, second))));
    relist();
}

void ExportDialog::relist() {
    // Turns a calendar day into a moment through the same clock that produced the dates, so both
    // directions use one time zone. The time fields keep LocalTime's defaults.
    auto momentOf = [this](const QDate& date) {
        ports::LocalTime midnight;
        midnight.year = date.year();
        midnight.month = date.month();
        midnight.day = date.day();
        return sources_.clock.fromLocal(midnight);
    };
    const std::vector<plugins::HistoryRow> rows =
        currentUserWorkouts(sources_.database, sources_.clock, momentOf(from_->date()), momentOf(to_->date()),
                            sources_.fallbackUserId);
    // Going through zero rows deletes the old items and their selection, so no id from the
    // previous range can remain selected.
    table_->setRowCount(0);
    table_->setRowCount(static_cast<int>(rows.size()));
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        const auto cells = workoutCells(rows[static_cast<std::size_t>(r)], sources_.i18n, sources_.clock);
        for (int c = 0; c < static_cast<int>(cells.size()); ++c) {
            auto* item = new QTableWidgetItem(QString::fromStdString(cells[static_cast<std::size_t>(c)]));
            // The id goes on every cell of the row, because the selection may be read through
            // whichever item comes first. It is stored as qlonglong to match the toLongLong calls
            // that read it back.
            item->setData(kIdRole, QVariant::fromValue<qlonglong>(rows[static_cast<std::size_t>(r)].id));
            table_->setItem(r, c, item);
        }
    }
    if (!rows.empty()) table_->selectRow(0);
    // Called directly because the signal is not yet connected during construction, and an empty
    // list selects nothing; the buttons must still be brought into line.
    selectionChanged();
    // With rows present the text is empty, which clears the message left by an earlier export or
    // range.
    say(rows.empty() ? "No workouts were saved in these days." : QString(), false);
}

void ExportDialog::selectionChanged() {
    const bool chosen = selectedId().has_value();
    details_->setEnabled(chosen);
    export_->setEnabled(chosen);
}

// Relies on relist having put an item in column 0 of each row, so the item is used without a null
// check. The ids come in table order.
std::vector<std::int64_t> ExportDialog::listedIds() const {
    std::vector<std::int64_t> ids;
    for (int r = 0; r < table_->rowCount(); ++r)
        ids.push_back(table_->item(r, 0)->data(kIdRole).toLongLong());
    return ids;
}

// A row or column outside the table has no item and gives an empty string.
QString ExportDialog::cellText(int row, int column) const {
    const QTableWidgetItem* item = table_->item(row, column);
    return item ? item->text() : QString();
}

// When no row carries the id, the current selection stays as it was.
bool ExportDialog::select(std::int64_t id) {
    for (int r = 0; r < table_->rowCount(); ++r) {
        if (table_->item(r, 0)->data(kIdRole).toLongLong() != id) continue;
        table_->selectRow(r);
        return true;
    }
    return false;
}

// Selection is by whole rows and one at a time, so the selected items share one id and the first
// is enough.
std::optional<std::int64_t> ExportDialog::selectedId() const {
    const QList<QTableWidgetItem*> chosen = table_->selectedItems();
    if (chosen.isEmpty()) return std::nullopt;
    return chosen.front()->data(kIdRole).toLongLong();
}

void ExportDialog::setFormat(WorkoutFormat format) {
    format_->setCurrentIndex(format_->findData(static_cast<int>(format)));
}

WorkoutFormat ExportDialog::format() const {
    return static_cast<WorkoutFormat>(format_->currentData().toInt());
}

void ExportDialog::exportSelected() {
    const std::optional<std::int64_t> id = selectedId();
    if (!id) {
        say("Choose a workout to export.", true);
        return;
    }
    // The table may be older than the store, so the record is looked up again; a deleted one is
    // reported here, and what gets written is the current row, not the listed text.
    const std::optional<plugins::HistoryRow> row = sources_.database.getHistory(*id);
    if (!row) {
        say("This workout is no longer in the history.", true);
        return;
    }
    const WorkoutFormat chosen = format();
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString suggested = QDir(folder).filePath(QString::fromStdString(workoutFileName(*row, chosen)));
    const std::optional<QString> path = choose_(suggested, chosen);
    // Cancelling leaves the previous message in place and writes nothing.
    if (!path) return;
    // This test must come before the writer runs: the user may have picked the store's file and
    // agreed to replace it in the file dialog, and writing there would destroy the history.
    if (exporter::replacesTheStore(path->toStdString(), sources_.storePath)) {
        say(QString("Could not export the workout to %1: it is the store of the workout history; choose "
                    "another file.")
                .arg(*path),
            true);
        return;
    }
    // The writer returns nothing on success and a description of the problem on failure.
    if (const std::optional<std::string> problem = writer_(*row, chosen, *path)) {
        // Both arguments go into one arg call, so a path that itself contains "%2" is not mistaken
        // for the place of the problem text.
        say(QString("Could not export the workout to %1: %2").arg(*path, QString::fromStdString(*problem)),
            true);
        return;
    }
    say(QString("Exported the workout as %1 to %2").arg(workoutFormatName(chosen), *path), false);
}

void ExportDialog::showDetails() {
    const std::optional<std::int64_t> id = selectedId();
    // Without a selection or a handler nothing happens; the message appears only when the handler
    // was called and returned false.
    if (id && onDetails && !onDetails(*id)) say("This workout is no longer in the history.", true);
}

// An empty style sheet removes the red of an earlier problem, so each call sets text and colour
// together.
void ExportDialog::say(const QString& text, bool problem) {
    message_->setText(text);
    message_->setStyleSheet(problem ? "color: #b00020;" : QString());
}

}  // namespace pacelink::desktop
