#pragma once
// The window's widget: it paints the stage letterboxed (the content area scaled evenly and
// centred, with black bands), and turns mouse and touch input into touches of the stage in
// content coordinates. A press of the left button or a first finger begins a touch; moving
// while pressed moves it; lifting ends it; losing the pointer grab mid-touch cancels it.
//
// Repainting follows the tree, not a clock: whenever the event loop is about to wait, the
// canvas compares the tree's signature with the one it last drew and redraws only when
// they differ. So every cause of change (timers, touches, bridge frames, network answers)
// shows within the same turn of the loop, and an idle screen costs nothing. The canvas
// keeps the window's picture itself and redraws only the damage (Damage.h): a clock that
// ticks or a chart that scrolls costs its own few pixels, not the whole window. Paint
// events only copy that picture to the screen. While the frames keep changing the same few
// shapes on top, the canvas also keeps a picture of what stands still under them, and such
// a frame copies from it instead of drawing everything that its damage meets
// (StillLayer.h). Before it redraws a changed tree, the canvas calls `beforeDraw`, which
// the shell sets to run the timers already due: a timer that may run late by its slack
// has then still moved what it moves before it is drawn.
//
// Keys go to `onKey` (the system adapter); the widget knows nothing of the app. The stage
// is set once the app exists and must outlive the canvas or be cleared first. GUI thread
// only.

#include <QElapsedTimer>
#include <QImage>
#include <QRect>
#include <QRegion>
#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "desktop/canvas/Damage.h"
#include "desktop/canvas/Letterbox.h"
#include "desktop/canvas/StillLayer.h"
#include "desktop/canvas/TreePainter.h"
#include "engine/display/Stage.h"
#include "engine/ports/Log.h"
#include "engine/ports/System.h"
#include "engine/ports/TextField.h"

namespace pacelink::desktop {

class Canvas : public QWidget {
public:
    using KeyHandler = std::function<bool(const ports::KeyEvent&)>;

    Canvas(std::string resourceDir, ports::Log& log, QWidget* parent = nullptr);
    ~Canvas() override;

    void setStage(display::Stage* stage);
    void setKeyHandler(KeyHandler onKey) { onKey_ = std::move(onKey); }
    // `beforeDraw` gives whether it ran anything, which may have changed the tree.
    void setBeforeDraw(std::function<bool()> beforeDraw) { beforeDraw_ = std::move(beforeDraw); }

    Letterbox letterbox() const;
    // A text field's rectangle (content coordinates, centred) in widget pixels.
    QRect placeField(const ports::TextFieldSpec& fieldOptions) const;
    // Redraws the damage and asks for a paint when the tree has changed since the last one.
    void refreshIfChanged();
    // The window's picture, brought up to date with the tree, as the screen shows it.
    QImage snapshot();

    std::uint64_t paintCount() const { return paints_; }
    // The part of the window that the last redraw covered, in widget units.
    QRect lastRedrawn() const { return lastRedrawn_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;

private:
    // Brings the picture up to date with the tree and returns what it redrew; `signature`
    // is the tree's, when the caller has just taken it.
    QRegion redraw(std::optional<std::uint64_t> signature = std::nullopt);
    void touch(display::TouchPhase phase, QPointF position);
    bool key(QKeyEvent* event, ports::KeyPhase phase);

    TreePainter painter_;
    display::Stage* stage_ = nullptr;
    KeyHandler onKey_;
    std::function<bool()> beforeDraw_;
    bool touching_ = false;
    display::Point lastTouch_;
    QImage picture_;
    // Every shape up to where `stillLayer_` ends, while the frames change only what lies
    // above it.
    StillLayer stillLayer_;
    QImage still_;
    QElapsedTimer sinceStart_;  // the steady clock of the frames that `stillLayer_` sees
    static constexpr int kStillUnusedMs = 2000;
    qint64 stillUsedMs_ = 0;
    QTimer letGoOfStill_;
    std::vector<PaintedLeaf> drawn_;  // what the picture shows
    std::uint64_t painted_ = 0;       // the tree signature the picture shows
    std::uint64_t paints_ = 0;
    QRect lastRedrawn_;
    QMetaObject::Connection idleConnection_;
};

// The key name the app hears: "back" for Escape (the phone's back key), letters and digits
// in lower case, and Qt's own name otherwise, in lower case.
std::string keyName(int qtKey, const QString& text);

}  // namespace pacelink::desktop
