/*
 * Lays out one workout record as a fixed column of totals beside its charts. Everything is read
 * from the row inside the constructor: the summary cells come from the history screen's formatter,
 * and the extra totals, the count of skipped lines and the curves come from a single call to
 * workoutCurves. When that call yields no curves, its explanation takes the charts' place. The
 * dialog does not follow later changes to the record.
 */
#include "desktop/workouts/WorkoutDetailDialog.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "app/scene/history.h"
#include "desktop/workouts/WorkoutCurves.h"
#include "desktop/workouts/WorkoutRecords.h"

namespace pacelink::desktop {

namespace {

constexpr int kTotalsWidth = 250;

// The index of a history column in scene::kHistoryColumns.
std::size_t column(std::string_view key) {
    // The keys used here must be spelled as in kHistoryColumns; one that matches nothing falls
    // back to index 0, the first column.
    for (std::size_t i = 0; i < scene::kHistoryColumns.size(); ++i) {
        if (scene::kHistoryColumns[i] == key) return i;
    }
    return 0;
}

}  // namespace

WorkoutDetailDialog::WorkoutDetailDialog(const plugins::HistoryRow& row, const plugins::I18n& i18n,
                                         const ports::Clock& clock, QWidget* parent)
    : QDialog(parent), recordId_(row.id) {
    setObjectName("workoutDetailDialog");
    setWindowTitle("Workout detail");
    // The cells are indexed with column(), so they must stand in the same order as
    // kHistoryColumns.
    const auto cells = scene::historyCells(row, i18n);
    auto cell = [&](std::string_view key) { return QString::fromStdString(cells[column(key)]); };
    auto heading = [&](std::string_view key) { return QString::fromStdString(i18n.str(key)); };
    // The cells carry no speed unit, so the record's own unit type picks the suffix added to the
    // average speed below.
    const bool imperial = row.unitType == "2";

    auto* title = new QLabel(cell("program"));
    title->setObjectName("detailTitle");
    QFont big = title->font();
    // Scales the platform's default size instead of fixing one: 10 points become 15.
    big.setPointSizeF(big.pointSizeF() * 1.5);
    big.setBold(true);
    title->setFont(big);
    title->setWordWrap(true);

    auto* totals = new QFormLayout;
    // The object name lets a value be found from outside by name, and the text can be selected
    // with the mouse for copying. Rows appear in the order of the calls.
    auto add = [&](const QString& label, const QString& value, const char* name) {
        auto* text = new QLabel(value);
        text->setObjectName(name);
        text->setTextInteractionFlags(Qt::TextSelectableByMouse);
        totals->addRow(label, text);
    };
    add("Saved", QString::fromStdString(savedLocalText(row.savetime, clock)), "detailSaved");
    add(heading("device"), cell("device"), "detailDevice");
    add(heading("time"), cell("time"), "detailTime");
    add(heading("distance"), cell("distance"), "detailDistance");
    add(heading("avgspeed"), cell("avgspeed") + (imperial ? " mph" : " km/h"), "detailSpeed");
    add(heading("calories"), cell("calories") + " kcal", "detailCalories");
    add(heading("heart"), cell("heart") + " bpm", "detailHeart");
    add(heading("rpm"), cell("rpm"), "detailRpm");
    add(heading("watt"), cell("watt") + " W", "detailWatt");
    // Parsed once and used three times below, so the totals, the note and the charts describe the
    // same reading of the trace.
    const WorkoutCurves drawn = workoutCurves(row);
    // These rows follow the fixed ones; a record whose trace cannot be read adds none.
    for (const auto& [label, value] : drawn.totals) add(label, value, "");

    auto* left = new QVBoxLayout;
    left->addWidget(title);
    left->addLayout(totals);
    QString noteText = "Heart rate, RPM and watts are the last readings.";
    // No skipped lines add nothing, one gets the singular sentence, and three, for example, give "
    // 3 lines of the trace could not be read and are left out."
    if (drawn.skippedLines == 1) noteText += " One line of the trace could not be read and is left out.";
    if (drawn.skippedLines > 1)
        noteText +=
            QString(" %1 lines of the trace could not be read and are left out.").arg(drawn.skippedLines);
    auto* note = new QLabel(noteText);
    note->setObjectName("detailNote");
    note->setWordWrap(true);
    note->setStyleSheet("color: #666;");
    left->addWidget(note);
    left->addStretch();
    auto* leftPanel = new QWidget;
    // Setting the layout on the panel makes the panel the parent of the labels created above,
    // which were made without one.
    leftPanel->setLayout(left);
    // The fixed width leaves any extra room from resizing to the charts or the message.
    leftPanel->setFixedWidth(kTotalsWidth);

    auto* layout = new QHBoxLayout(this);
    layout->addWidget(leftPanel);
    // The message label is created only in this branch; when charts are drawn, message_ stays
    // null.
    if (drawn.curves.empty()) {
        message_ = new QLabel(drawn.problem);
        message_->setObjectName("detailMessage");
        message_->setAlignment(Qt::AlignCenter);
        message_->setWordWrap(true);
        layout->addWidget(message_, 1);
    } else {
        layout->addWidget(makeWorkoutCharts(drawn.curves, this), 1);
    }
    resize(1000, 580);
}

// Gives the explanation shown instead of the charts, or an empty string when charts are shown.
QString WorkoutDetailDialog::message() const {
    return message_ ? message_->text() : QString();
}

}  // namespace pacelink::desktop
