#include "desktop/adapters/QtClock.h"

#include <QDateTime>
#include <QTimeZone>

#include "engine/ports/CivilTime.h"

namespace pacelink::desktop {

ports::TimeZone systemTimeZone() {
    // Qt reads the TZ variable and the system's setting alike; the library alone would
    // see only the latter.
    const std::string id = QTimeZone::systemTimeZoneId().toStdString();
    if (auto zone = ports::TimeZone::named(id)) return *zone;
    return ports::TimeZone::system();
}

std::int64_t QtClock::wallSeconds() const {
    return QDateTime::currentSecsSinceEpoch();
}

ports::LocalTime QtClock::toLocal(std::int64_t epochSeconds) const {
    return zone_.toLocal(epochSeconds);
}

ports::LocalTime QtClock::toUtc(std::int64_t epochSeconds) const {
    return ports::civilFromEpoch(epochSeconds, 0);
}

std::int64_t QtClock::fromLocal(const ports::LocalTime& local) const {
    return zone_.fromLocal(local);
}

}  // namespace pacelink::desktop
