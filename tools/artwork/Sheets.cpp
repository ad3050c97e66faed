/*
 * Draws one sprite sheet for each machine animation, with every frame in the rectangle from which
 * it will later be cut. drawSheets starts from defaultLayout and replaces it with what
 * readDescriptor returns, if a usable descriptor exists. A first pass over the frames collects
 * their poses and the area that frames of one pose box have in common; a second pass paints, so
 * the areas must be complete before it starts. The frame index ties everything together: the
 * layout's order must match the order that poseOf expects. Sheet size, frame count and picture
 * size come from `facts`.
 */
#include "Sheets.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QTransform>

#include <cstdio>
#include <functional>
#include <map>

#include "Draw.h"
#include "Figures.h"

namespace pacelink::artwork {

namespace {

// `name` serves both the descriptor's file name and the picture's. `frames` is the count a
// descriptor must have, and the loops in defaultLayout must produce the same number. `untrimmed`
// is the coordinate space the figures are drawn in.
struct SheetFacts {
    const char* name;
    QSize sheet;
    int frames;
    QSize untrimmed;
};

SheetFacts facts(Animation animation) {
    switch (animation) {
        case Animation::Bike:
            return {"bikeanim", {1498, 1828}, 24, {400, 400}};
        case Animation::Elliptical:
            return {"ellipticalanim", {1111, 952}, 16, {443, 443}};
        case Animation::ManRun:
            return {"manrun", {222, 1986}, 24, {200, 200}};
        case Animation::Rower:
            return {"roweranim", {1082, 805}, 8, {400, 400}};
    }
    return {};
}

// The offset is the box's top left corner rounded to whole pixels, so the figure may sit up to
// half a pixel off its rectangle. drawSheets allows for that.
FrameRect cell(QRect rect, QSize untrimmed, QRectF box) {
    return {rect, untrimmed, box.topLeft().toPoint()};
}

// What frame `index` (from 0) shows: a drawing in untrimmed coordinates, facing right unless
// mirrored, and the box it keeps to.
struct Pose {
    std::function<void(QPainter&)> draw;
    QRectF box;
    bool mirrored = false;
};

// The lambdas capture `index` by value because they are run long after this call has returned. The
// number they pass on is the fraction of the movement cycle, so four frames give 0, 0.25, 0.5 and
// 0.75.
Pose poseOf(Animation animation, int index) {
    switch (animation) {
        case Animation::Bike:
            // cb0-cb3 ride away ("up"), fb0-fb3 come toward the viewer ("down"), then lb0-lb7 and rb0-rb7.
            if (index < 4)
                return {[=](QPainter& p) { drawCyclistEnd(p, index / 4.0, BikeView::Back); }, kCyclistEndBox};
            if (index < 8)
                return {[=](QPainter& p) { drawCyclistEnd(p, (index - 4) / 4.0, BikeView::Front); },
                        kCyclistEndBox};
            // Frames 8 to 15 and 16 to 23 run through the same eight phases, the first group
            // mirrored. Frames 11 and 19 both show phase 3/8.
            return {[=](QPainter& p) { drawCyclistSide(p, ((index - 8) % 8) / 8.0, BikeStyle::Road); },
                    kCyclistSideBox, index < 16};
        case Animation::Elliptical:
            // ell1-ell8 face left, xell1-xell8 right.
            return {[=](QPainter& p) { drawElliptical(p, (index % 8) / 8.0); }, kEllipticalBox, index < 8};
        case Animation::ManRun:
            // runner00-runner11 face right, xrunner00-xrunner11 left.
            return {[=](QPainter& p) { drawRunner(p, (index % 12) / 12.0); }, kRunnerBox, index >= 12};
        case Animation::Rower:
            // xrower1-xrower4 face right, rower1-rower4 left.
            return {[=](QPainter& p) { drawRower(p, (index % 4) / 4.0); }, kRowerBox, index >= 4};
    }
    return {};
}

// Gives the box's place after the picture is flipped left to right: in a picture 400 wide, a box
// from 50 to 150 moves to 250 to 350. It must agree with the flip in drawSheets.
QRectF mirroredBox(const QRectF& box, qreal width) {
    return QRectF(width - box.right(), box.top(), box.width(), box.height());
}

// Reads a number under the first of `keys` that `object` has.
std::optional<int> number(const QJsonObject& object, std::initializer_list<const char*> keys) {
    for (const char* key : keys) {
        const QJsonValue v = object.value(key);
        // Only real JSON numbers count. A number written as a string is passed over and the next
        // key is tried.
        if (v.isDouble()) return qRound(v.toDouble());
    }
    return std::nullopt;
}

// A pair of numbers given flat under one of `flat` (x key, y key), or nested under one of
// `nested` as an object with `inner` keys or as a two-number array.
using KeyPair = std::pair<const char*, const char*>;
std::optional<QPoint> pair(const QJsonObject& object, std::initializer_list<KeyPair> flat,
                           std::initializer_list<const char*> nested, std::initializer_list<KeyPair> inner) {
    // Both halves must be present; a lone x or y is ignored and the next pair of names is tried.
    for (const auto& [xKey, yKey] : flat) {
        const auto x = number(object, {xKey});
        const auto y = number(object, {yKey});
        if (x && y) return QPoint(*x, *y);
    }
    // The recursive call passes `inner` as flat names and nothing nested, so the search goes one
    // level deep and ends there. An object without a match lets the next key have its turn.
    for (const char* key : nested) {
        const QJsonValue v = object.value(key);
        if (v.isObject())
            if (auto found = pair(v.toObject(), inner, {}, {})) return found;
        if (v.isArray() && v.toArray().size() >= 2)
            return QPoint(qRound(v.toArray()[0].toDouble()), qRound(v.toArray()[1].toDouble()));
    }
    return std::nullopt;
}

// Accepts several spellings of a frame. Only the rectangle is required; picture size and offset
// have fallbacks.
std::optional<FrameRect> frameOf(const QJsonObject& f, QSize untrimmedDefault) {
    std::optional<QRect> rect;
    for (const char* key : {"rect", "frame"}) {
        const QJsonArray a = f.value(key).toArray();
        if (a.size() == 4)
            rect = QRect(qRound(a[0].toDouble()), qRound(a[1].toDouble()), qRound(a[2].toDouble()),
                         qRound(a[3].toDouble()));
    }
    if (!rect) {
        // Starting from the frame itself covers descriptors that put the numbers directly in it:
        // {"x": 10, "y": 20, "w": 30, "h": 40} gives a 30 by 40 rectangle at (10, 20). If "rect"
        // and "frame" both hold objects, "frame" wins.
        QJsonObject rectObject = f;
        for (const char* key : {"rect", "frame"})
            if (f.value(key).isObject()) rectObject = f.value(key).toObject();
        const auto at = pair(rectObject, {{"x", "y"}, {"left", "top"}}, {}, {});
        const auto size = pair(rectObject, {{"width", "height"}, {"w", "h"}}, {}, {});
        if (at && size) rect = QRect(*at, QSize(size->x(), size->y()));
    }
    // A width or height of zero or less is treated like a missing rectangle.
    if (!rect || rect->isEmpty()) return std::nullopt;
    const auto untrimmed =
        pair(f, {{"sourceWidth", "sourceHeight"}, {"untrimmedWidth", "untrimmedHeight"}},
             {"untrimmed", "sourceSize", "untrimmedSize"}, {{"width", "height"}, {"w", "h"}});
    const auto offset = pair(f, {{"sourceX", "sourceY"}, {"offsetX", "offsetY"}},
                             {"offset", "spriteSourceSize", "trimOffset"}, {{"x", "y"}});
    FrameRect frame;
    frame.rect = *rect;
    frame.untrimmed = untrimmed && untrimmed->x() > 0 && untrimmed->y() > 0
                          ? QSize(untrimmed->x(), untrimmed->y())
                          : untrimmedDefault;
    // Without an offset, the rectangle is taken to start at the untrimmed picture's top left
    // corner.
    frame.offset = offset.value_or(QPoint(0, 0));
    return frame;
}

// Shrinks `box` to fit `region` in equal proportion and never enlarges it. The bottom centres are
// matched, so the figure keeps its footing: a box of 100 by 200 in a region of 80 by 200 gets s =
// 0.8 and becomes 80 by 160, resting on the region's lower edge. Neither side of `box` may be
// zero.
QTransform fitTransform(const QRectF& box, const QRectF& region) {
    const qreal s = std::min({1.0, region.width() / box.width(), region.height() / box.height()});
    QTransform t;
    t.translate(region.center().x(), region.bottom());
    t.scale(s, s);
    t.translate(-box.center().x(), -box.bottom());
    return t;
}

}  // namespace

QString animationName(Animation animation) {
    return facts(animation).name;
}

// The grid for each sheet, with frames appended in the order poseOf expects.
SheetLayout defaultLayout(Animation animation) {
    const SheetFacts f = facts(animation);
    SheetLayout layout;
    layout.sheet = f.sheet;
    switch (animation) {
        case Animation::Bike: {
            // Row 4 holds the end views; the level-crank frames cb1/cb3 and fb1/fb3 look the same
            // seen end-on, so each pair shares one rectangle. Rows 0-3 hold the side views.
            const int endCell[8] = {0, 1, 2, 1, 3, 4, 5, 4};
            for (int i = 0; i < 8; ++i)
                layout.frames << cell(QRect(endCell[i] * 249, 1440, 249, 388), f.untrimmed, kCyclistEndBox);
            // These follow the eight end views, so `i` is the frame index less 8: frame 13 has i =
            // 5 and goes to column 1, row 1, at (374, 360).
            for (int i = 0; i < 16; ++i)
                layout.frames << cell(QRect((i % 4) * 374, (i / 4) * 360, 374, 360), f.untrimmed,
                                      kCyclistSideBox);
            break;
        }
        case Animation::Elliptical:
            for (int i = 0; i < 16; ++i)
                layout.frames << cell(QRect((i % 4) * 277, (i / 4) * 238, 277, 238), f.untrimmed,
                                      kEllipticalBox);
            break;
        case Animation::ManRun:
            // Filled column by column, one column for each direction: frame 14 goes to column 1,
            // row 2, at (111, 330).
            for (int i = 0; i < 24; ++i)
                layout.frames << cell(QRect((i / 12) * 111, (i % 12) * 165, 111, 165), f.untrimmed,
                                      kRunnerBox);
            break;
        case Animation::Rower:
            for (int i = 0; i < 8; ++i)
                layout.frames << cell(QRect((i / 4) * 400, (i % 4) * 200, 400, 200), f.untrimmed, kRowerBox);
            break;
    }
    return layout;
}

// All or nothing: the first bad frame rejects the whole descriptor, so a caller never gets a
// partly filled layout.
std::optional<SheetLayout> readDescriptor(Animation animation, const QString& path, QString& error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = file.errorString();
        return std::nullopt;
    }
    QJsonParseError parse{};
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &parse);
    if (parse.error != QJsonParseError::NoError || !doc.isObject()) {
        error = parse.errorString();
        return std::nullopt;
    }
    QJsonObject root = doc.object();
    // The list may sit at the top level or one level down. If it is in none of these places,
    // `frames` stays empty and the count check below reports it.
    if (!root.value("frames").isArray())
        for (const char* key : {"sheet", "options", "sheetData"})
            if (root.value(key).toObject().value("frames").isArray()) {
                // The loop has to stop here, as `root` now is the inner object and further keys
                // would be looked up inside that.
                root = root.value(key).toObject();
                break;
            }
    const QJsonArray frames = root.value("frames").toArray();
    const SheetFacts f = facts(animation);
    // poseOf chooses a pose by index alone, so a shorter or longer list would not match the poses.
    if (frames.size() != f.frames) {
        error = QString("%1 frames, %2 expected").arg(frames.size()).arg(f.frames);
        return std::nullopt;
    }
    SheetLayout layout;
    layout.sheet = f.sheet;
    for (int i = 0; i < frames.size(); ++i) {
        const auto frame = frameOf(frames[i].toObject(), f.untrimmed);
        if (!frame) {
            error = QString("frame %1 has no rectangle").arg(i + 1);
            return std::nullopt;
        }
        // Touching the edge is allowed: on a sheet 1111 wide, a rectangle at x = 900 may be 211
        // wide but not 212.
        if (!QRect(QPoint(0, 0), f.sheet).contains(frame->rect)) {
            error = QString("frame %1 lies outside the %2 by %3 sheet")
                        .arg(i + 1)
                        .arg(f.sheet.width())
                        .arg(f.sheet.height());
            return std::nullopt;
        }
        layout.frames << *frame;
    }
    return layout;
}

void drawSheets(const QString& outRoot, const QString& descriptorDir) {
    for (Animation animation : kAnimations) {
        const SheetFacts f = facts(animation);
        SheetLayout layout = defaultLayout(animation);
        const QString descriptor = descriptorDir + "/" + f.name + ".json";
        // An empty directory or an absent file quietly means the built-in layout; a file that
        // exists but cannot be used is reported first.
        if (!descriptorDir.isEmpty() && QFile::exists(descriptor)) {
            QString error;
            if (auto read = readDescriptor(animation, descriptor, error))
                layout = *read;
            else
                std::fprintf(stderr, "artwork: %s: %s; drawing the built-in layout\n", qPrintable(descriptor),
                             qPrintable(error));
        }

        // Frames that show the same pose from the same side are fitted together, so that a
        // descriptor with tighter rectangles than ours shrinks the figure without making it jump.
        std::vector<Pose> poses;
        // Keyed by the pose's box after mirroring and scaling, so left-facing and right-facing
        // frames share an entry only if their boxes coincide.
        std::map<std::tuple<qreal, qreal, qreal, qreal>, QRectF> regions;
        auto keyOf = [](const QRectF& r) { return std::make_tuple(r.x(), r.y(), r.width(), r.height()); };
        for (int i = 0; i < layout.frames.size(); ++i) {
            Pose pose = poseOf(animation, i);
            const FrameRect& frame = layout.frames[i];
            // A descriptor may state a larger or smaller untrimmed picture than ours. For a bike
            // picture 800 wide, k = 800 / 400 = 2, and the box grows with it.
            const qreal k = static_cast<qreal>(frame.untrimmed.width()) / f.untrimmed.width();
            const QRectF box = pose.mirrored ? mirroredBox(pose.box, f.untrimmed.width()) : pose.box;
            pose.box = QRectF(box.topLeft() * k, box.size() * k);
            // The part of the untrimmed picture that this frame's rectangle shows.
            const QRectF region(frame.offset, frame.rect.size());
            auto [it, fresh] = regions.try_emplace(keyOf(pose.box), region);
            // Keeps only what all frames of this box can show: spans of 10 to 110 and 20 to 120
            // leave 20 to 110.
            if (!fresh) it->second = it->second.intersected(region);
            poses.push_back(pose);
        }

        QImage sheet = canvas(f.sheet.width(), f.sheet.height());
        QPainter p(&sheet);
        prepare(p);
        QVector<QRect> drawn;
        for (int i = 0; i < layout.frames.size(); ++i) {
            const FrameRect& frame = layout.frames[i];
            // Frames may share a rectangle, as cb1 and cb3 do. The first one paints it; a second
            // would be drawn on top of the first.
            if (drawn.contains(frame.rect)) continue;
            drawn << frame.rect;
            const Pose& pose = poses[static_cast<std::size_t>(i)];
            QRectF region = regions[keyOf(pose.box)];
            // Rectangles without a common area leave nothing to fit into, so the frame then falls
            // back on its own.
            if (region.isEmpty()) region = QRectF(frame.offset, frame.rect.size());
            const qreal k = static_cast<qreal>(frame.untrimmed.width()) / f.untrimmed.width();
            p.save();
            // Set before any transform, so it is in sheet coordinates and keeps the figure out of
            // the neighbouring cells.
            p.setClipRect(frame.rect);
            // Puts the untrimmed picture's origin where its trimmed part falls on the rectangle: a
            // rectangle at (374, 360) with offset (10, 40) puts it at (364, 320).
            p.translate(frame.rect.topLeft() - frame.offset);
            // The margin of one pixel keeps the rounding of offsets from shrinking a figure that
            // really fits.
            if (!region.contains(pose.box.adjusted(1, 1, -1, -1)))
                p.setTransform(fitTransform(pose.box, region), true);
            // The fit above works in the descriptor's units; from here on, coordinates are those
            // the figures are drawn in.
            p.scale(k, k);
            if (pose.mirrored) {
                // Maps x to width - x. The width is our own, not the frame's, because the scaling
                // by k is already in force.
                p.translate(f.untrimmed.width(), 0);
                p.scale(-1, 1);
            }
            pose.draw(p);
            p.restore();
        }
        p.end();
        save(sheet, outRoot, QString("anim/%1.png").arg(f.name));
    }
}

}  // namespace pacelink::artwork
