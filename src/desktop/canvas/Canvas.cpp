#include "desktop/canvas/Canvas.h"

#include <QAbstractEventDispatcher>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QThread>
#include <QTouchEvent>
#include <cmath>
#include <optional>

#include "desktop/canvas/TreeSignature.h"

namespace pacelink::desktop {

std::string keyName(int qtKey, const QString& text) {
    if (qtKey == Qt::Key_Escape || qtKey == Qt::Key_Back) return "back";
    if ((qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) || (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)) {
        return QString(QChar(qtKey)).toLower().toStdString();
    }
    const QString name = QKeySequence(qtKey).toString(QKeySequence::PortableText);
    if (!name.isEmpty()) return name.toLower().toStdString();
    return text.toLower().toStdString();
}

Canvas::Canvas(std::string resourceDir, ports::Log& log, QWidget* parent)
    : QWidget(parent), painter_(std::move(resourceDir), log) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_AcceptTouchEvents);
    setFocusPolicy(Qt::StrongFocus);
    sinceStart_.start();
    // The still picture is as large as the window; one that no frame has used for a while
    // (an animation that ended, a menu left idle) is let go. The check runs only while
    // there is a picture, once per period.
    letGoOfStill_.setSingleShot(true);
    connect(&letGoOfStill_, &QTimer::timeout, this, [this] {
        const qint64 unused = sinceStart_.elapsed() - stillUsedMs_;
        if (unused < kStillUnusedMs) {
            letGoOfStill_.start(static_cast<int>(kStillUnusedMs - unused));
            return;
        }
        still_ = QImage();
        stillLayer_.reset();
        handBackFreedMemory();
    });
    if (auto* dispatcher = QAbstractEventDispatcher::instance(thread())) {
        idleConnection_ = connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this,
                                  [this] { refreshIfChanged(); });
    }
}

Canvas::~Canvas() {
    disconnect(idleConnection_);
}

void Canvas::setStage(display::Stage* stage) {
    stage_ = stage;
    picture_ = QImage();
    still_ = QImage();
    stillLayer_.reset();
    drawn_.clear();
    painted_ = 0;
    update();
}

Letterbox Canvas::letterbox() const {
    if (!stage_) return {};
    return Letterbox::fit(stage_->contentWidth(), stage_->contentHeight(), width(), height());
}

QRect Canvas::placeField(const ports::TextFieldSpec& fieldOptions) const {
    const Letterbox box = letterbox();
    const display::Point topLeft =
        box.toWindow({fieldOptions.x - fieldOptions.width / 2, fieldOptions.y - fieldOptions.height / 2});
    return QRect(static_cast<int>(std::lround(topLeft.x)), static_cast<int>(std::lround(topLeft.y)),
                 static_cast<int>(std::lround(fieldOptions.width * box.scale)),
                 static_cast<int>(std::lround(fieldOptions.height * box.scale)));
}

void Canvas::refreshIfChanged() {
    if (!stage_ || !isVisible()) return;
    // The timers due run only before a picture that changes anyway: a marker late by its
    // slack is then drawn where it belongs, and an unchanged screen still costs only the
    // check, however often the loop goes idle.
    std::uint64_t signature = treeSignature(stage_->root());
    if (beforeDraw_) {
        if (signature == painted_) return;
        if (beforeDraw_()) signature = treeSignature(stage_->root());
    }
    const QRegion redrawn = redraw(signature);
    if (!redrawn.isEmpty()) update(redrawn);
}

QRegion Canvas::redraw(std::optional<std::uint64_t> signature) {
    const double ratio = devicePixelRatioF();
    const QSize pixels(static_cast<int>(std::lround(width() * ratio)),
                       static_cast<int>(std::lround(height() * ratio)));
    // A window of no size has nothing to draw into.
    if (pixels.isEmpty()) return {};
    const bool fresh = picture_.size() != pixels || picture_.devicePixelRatio() != ratio;
    if (!signature) signature = treeSignature(stage_->root());
    if (!fresh && *signature == painted_) return {};
    std::vector<PaintedLeaf> leaves = painter_.measure(stage_->root(), letterbox(), ratio);
    const std::optional<std::vector<QRectF>> damage = fresh ? std::nullopt : damageBetween(drawn_, leaves);
    QRegion region;
    if (damage) {
        for (const QRectF& reach : *damage) region += reach.toAlignedRect().intersected(rect());
    } else {
        region = QRegion(rect());
    }
    if (fresh) {
        picture_ = QImage(pixels, QImage::Format_RGB32);
        picture_.setDevicePixelRatio(ratio);
    }
    const Letterbox box = letterbox();
    const auto paintInto = [&](QImage& target, const QRegion& dirty, const PaintLayers& layers) {
        QPainter painter(&target);
        painter_.paint(painter, stage_->root(), box, QRectF(rect()), dirty, ratio, layers);
    };
    const StillLayer::Frame layers = stillLayer_.next(drawn_, leaves, !damage, sinceStart_.elapsed());
    if (layers.split == 0) {
        still_ = QImage();
        if (!region.isEmpty()) paintInto(picture_, region, {});
    } else {
        const display::Object* split = leaves[layers.split - 1].object;
        const PaintLayers upTo{PaintLayers::Part::UpTo, split, nullptr};
        stillUsedMs_ = sinceStart_.elapsed();
        if (!letGoOfStill_.isActive()) letGoOfStill_.start(kStillUnusedMs);
        if (layers.renew || still_.size() != pixels || still_.devicePixelRatio() != ratio) {
            if (still_.size() != pixels) still_ = QImage(pixels, QImage::Format_RGB32);
            still_.setDevicePixelRatio(ratio);
            paintInto(still_, QRegion(rect()), upTo);
        } else if (layers.belowChanged && !region.isEmpty()) {
            paintInto(still_, region, upTo);
        }
        if (!region.isEmpty()) paintInto(picture_, region, {PaintLayers::Part::Above, split, &still_});
    }
    if (!region.isEmpty()) lastRedrawn_ = region.boundingRect();
    drawn_ = std::move(leaves);
    painted_ = *signature;
    return region;
}

QImage Canvas::snapshot() {
    if (!stage_) {
        QImage black(size() * devicePixelRatioF(), QImage::Format_RGB32);
        black.setDevicePixelRatio(devicePixelRatioF());
        black.fill(Qt::black);
        return black;
    }
    if (beforeDraw_) beforeDraw_();
    redraw();
    return picture_.copy();
}

void Canvas::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    if (!stage_) {
        painter.fillRect(event->rect(), Qt::black);
        return;
    }
    // A change the loop has not yet seen idle, or a new size, is drawn first; what lies
    // outside this paint's region gets a paint of its own.
    const QRegion redrawn = redraw().subtracted(event->region());
    if (!redrawn.isEmpty()) update(redrawn);
    ++paints_;
    // Copied rectangle by rectangle, each under a clip of its own: under the clip of the
    // whole region, which may hold several, Qt's raster engine would fill span by span
    // through its thread pool instead of copying.
    const double ratio = picture_.devicePixelRatio();
    for (const QRect& part : event->region()) {
        painter.setClipRect(part);
        painter.drawImage(part, picture_,
                          QRectF(QPointF(part.topLeft()) * ratio, QSizeF(part.size()) * ratio));
    }
}

void Canvas::touch(display::TouchPhase phase, QPointF position) {
    if (!stage_) return;
    if (phase == display::TouchPhase::Began) touching_ = true;
    if (!touching_) return;
    // A cancelled touch has no position of its own; it ends where the finger last was.
    if (phase != display::TouchPhase::Cancelled)
        lastTouch_ = letterbox().toContent({position.x(), position.y()});
    if (phase == display::TouchPhase::Ended || phase == display::TouchPhase::Cancelled) touching_ = false;
    stage_->touch(phase, lastTouch_.x, lastTouch_.y);
}

void Canvas::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || touching_) return;
    touch(display::TouchPhase::Began, event->position());
}

void Canvas::mouseMoveEvent(QMouseEvent* event) {
    if (event->buttons() & Qt::LeftButton) touch(display::TouchPhase::Moved, event->position());
}

void Canvas::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) touch(display::TouchPhase::Ended, event->position());
}

bool Canvas::event(QEvent* event) {
    switch (event->type()) {
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd: {
            auto* touchEvent = static_cast<QTouchEvent*>(event);
            if (touchEvent->points().isEmpty()) return true;
            // The first finger is the touch; the stage knows one touch at a time.
            const QEventPoint& point = touchEvent->points().front();
            if (event->type() == QEvent::TouchBegin) {
                touch(display::TouchPhase::Began, point.position());
            } else if (event->type() == QEvent::TouchEnd || point.state() == QEventPoint::Released) {
                touch(display::TouchPhase::Ended, point.position());
            } else {
                touch(display::TouchPhase::Moved, point.position());
            }
            event->accept();
            return true;
        }
        case QEvent::TouchCancel:
            touch(display::TouchPhase::Cancelled, QPointF());
            return true;
        case QEvent::WindowBlocked:
        case QEvent::Hide:
            // A modal dialog or a hidden window takes the rest of the touch away.
            touch(display::TouchPhase::Cancelled, QPointF());
            break;
        default:
            break;
    }
    return QWidget::event(event);
}

bool Canvas::key(QKeyEvent* event, ports::KeyPhase phase) {
    if (!onKey_ || event->isAutoRepeat()) return false;
    return onKey_({phase, keyName(event->key(), event->text())});
}

void Canvas::keyPressEvent(QKeyEvent* event) {
    if (!key(event, ports::KeyPhase::Down)) QWidget::keyPressEvent(event);
}

void Canvas::keyReleaseEvent(QKeyEvent* event) {
    if (!key(event, ports::KeyPhase::Up)) QWidget::keyReleaseEvent(event);
}

}  // namespace pacelink::desktop
