/*
 * Collects callers in one waiting list and lets a single answer empty it. The first caller in the
 * list starts the source and the backstop timer; a position, an error or the timer then leads to
 * `answer`, which serves whoever is waiting. An outcome that arrives with nobody waiting calls no
 * handler.
 */
#include "desktop/adapters/QtLocation.h"

#include <algorithm>
#include <utility>

namespace pacelink::desktop {

namespace {

// How long after the requested time-out the answer is given even if the source is silent.
constexpr int kBackstopMarginMs = 1000;

}  // namespace

QtLocation::QtLocation(ports::ErrorGuard& guard, SourceFactory factory)
    : guard_(guard), factory_(factory ? std::move(factory) : [](QObject* parent) {
          return QGeoPositionInfoSource::createDefaultSource(parent);
      }) {
    backstop_.setSingleShot(true);
    QObject::connect(&backstop_, &QTimer::timeout, &context_, [this] { answer(std::nullopt); });
}

void QtLocation::requestFix(int timeoutMs, FixHandler onFix) {
    waiting_.push_back(std::move(onFix));
    if (!sourceTried_) {
        // Set before the result is known, so a factory that returns null is not asked again.
        sourceTried_ = true;
        source_ = factory_(&context_);
        if (source_) {
            QObject::connect(source_, &QGeoPositionInfoSource::positionUpdated, &context_,
                             [this](const QGeoPositionInfo& info) {
                                 const QGeoCoordinate at = info.coordinate();
                                 if (!at.isValid()) return answer(std::nullopt);
                                 answer(ports::LocationFix{at.latitude(), at.longitude()});
                             });
            QObject::connect(source_, &QGeoPositionInfoSource::errorOccurred, &context_,
                             [this](QGeoPositionInfoSource::Error) { answer(std::nullopt); });
        }
    }
    if (!source_) {
        // Answered from the event loop, never inside the call.
        QTimer::singleShot(0, &context_, [this] { answer(std::nullopt); });
        return;
    }
    // A later caller's own time-out is ignored.
    if (waiting_.size() > 1) return;  // the running request answers this one too
    // For 5000 the source gets 5000 ms and the backstop 6000; a negative time-out counts as 0.
    backstop_.start(std::max(timeoutMs, 0) + kBackstopMarginMs);
    source_->requestUpdate(std::max(timeoutMs, 0));
}

void QtLocation::answer(const std::optional<ports::LocationFix>& fix) {
    backstop_.stop();
    // The list is emptied before any handler runs, so a handler that calls `requestFix` starts a
    // fresh request instead of growing the list being walked.
    std::vector<FixHandler> handlers = std::move(waiting_);
    waiting_.clear();
    for (FixHandler& handler : handlers) {
        if (handler) guard_.run([&] { handler(fix); });
    }
}

}  // namespace pacelink::desktop
