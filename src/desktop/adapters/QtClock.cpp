#include "desktop/adapters/QtClock.h"

#include <QDateTime>
#include <utility>

#include "engine/ports/CivilTime.h"

namespace pacelink::desktop {

QtClock::QtClock() : zone_(QTimeZone::systemTimeZone()) {}

QtClock::QtClock(QTimeZone zone) : zone_(zone.isValid() ? std::move(zone) : QTimeZone::utc()) {}

std::int64_t QtClock::wallSeconds() const {
    return QDateTime::currentSecsSinceEpoch();
}

ports::LocalTime QtClock::toLocal(std::int64_t epochSeconds) const {
    return ports::civilFromEpoch(epochSeconds,
                                 zone_.offsetFromUtc(QDateTime::fromSecsSinceEpoch(epochSeconds, zone_)));
}

ports::LocalTime QtClock::toUtc(std::int64_t epochSeconds) const {
    return ports::civilFromEpoch(epochSeconds, 0);
}

std::int64_t QtClock::fromLocal(const ports::LocalTime& local) const {
    // Normalise out-of-range fields (a 32nd day, a 25th hour) the same way everywhere, then
    // let the zone pick the offset, which resolves summer-time changes.
    const ports::LocalTime fields = ports::civilFromEpoch(ports::epochFromCivil(local, 0), 0);
    const QDateTime time(QDate(fields.year, fields.month, fields.day),
                         QTime(fields.hour, fields.minute, fields.second), zone_);
    return time.toSecsSinceEpoch();
}

}  // namespace pacelink::desktop
