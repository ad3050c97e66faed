#pragma once
// The workout detail dialog of one history record: its day, program and machine, its
// totals in the record's own units, and its trace drawn over time (speed, heart rate and
// power or distance, by what the machine measures). A record whose trace is empty or
// cannot be read shows the totals and a message in place of the charts.
//
// The dialog copies what it shows when it is made, so the record may be deleted while
// it is open. GUI thread only.

#include <QDialog>
#include <QPointer>
#include <QString>

#include "app/plugins/database.h"
#include "app/plugins/i18n.h"
#include "engine/ports/Clock.h"

class QLabel;

namespace pacelink::desktop {

class WorkoutDetailDialog : public QDialog {
public:
    WorkoutDetailDialog(const plugins::HistoryRow& row, const plugins::I18n& i18n, const ports::Clock& clock,
                        QWidget* parent);

    std::int64_t recordId() const { return recordId_; }
    // What stands in place of the charts, or the empty text when they are drawn.
    QString message() const;

private:
    std::int64_t recordId_ = 0;
    QPointer<QLabel> message_;
};

}  // namespace pacelink::desktop
