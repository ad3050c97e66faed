#pragma once
// The wall clock and a time zone, from the system through QDateTime. By default the zone
// is the system's local zone, so summer time follows the system's rules; a test can name
// a zone instead. Stateless apart from the zone; safe to call from the event thread.

#include <QTimeZone>

#include "engine/ports/Clock.h"

namespace pacelink::desktop {

class QtClock : public ports::Clock {
public:
    QtClock();
    explicit QtClock(QTimeZone zone);

    std::int64_t wallSeconds() const override;
    ports::LocalTime toLocal(std::int64_t epochSeconds) const override;
    ports::LocalTime toUtc(std::int64_t epochSeconds) const override;
    std::int64_t fromLocal(const ports::LocalTime& local) const override;

private:
    QTimeZone zone_;
};

}  // namespace pacelink::desktop
