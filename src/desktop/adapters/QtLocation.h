#pragma once
// One location fix through QGeoPositionInfoSource::requestUpdate. The source is made on
// the first request by a factory (by default the platform's default source); without a
// source, on an error or after the time-out the answer is no fix. Each request is answered
// exactly once, through the error guard, from the event loop; requests made while one is
// running share its answer. Event thread only.

#include <QGeoPositionInfoSource>
#include <QObject>
#include <QTimer>
#include <functional>
#include <optional>
#include <vector>

#include "engine/ports/ErrorGuard.h"
#include "engine/ports/Location.h"

namespace pacelink::desktop {

class QtLocation : public ports::Location {
public:
    using SourceFactory = std::function<QGeoPositionInfoSource*(QObject* parent)>;

    explicit QtLocation(ports::ErrorGuard& guard, SourceFactory factory = nullptr);
    QtLocation(const QtLocation&) = delete;
    QtLocation& operator=(const QtLocation&) = delete;

    void requestFix(int timeoutMs, FixHandler onFix) override;

private:
    void answer(const std::optional<ports::LocationFix>& fix);

    ports::ErrorGuard& guard_;
    SourceFactory factory_;
    QObject context_;
    QGeoPositionInfoSource* source_ = nullptr;
    bool sourceTried_ = false;
    // Some back-ends never report a time-out; this answers for them.
    QTimer backstop_;
    std::vector<FixHandler> waiting_;
};

}  // namespace pacelink::desktop
