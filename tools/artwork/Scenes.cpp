/*
 * Paints the app's full-screen pictures: gradient backgrounds in five colours and four loading
 * scenes with a machine on a lit floor. drawScenes holds a table for each kind and passes its rows
 * to drawBackground or drawLoading, which give drawPicture a size, a file name and a lambda that
 * does the painting. Each lambda paints from back to front, so the order of its steps decides what
 * covers what. A Scene pairs a figure's drawing function with the transform that stands it on the
 * floor line.
 */
#include "Scenes.h"

#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>

#include <functional>

#include "Draw.h"
#include "Figures.h"

namespace pacelink::artwork {

namespace {

struct Backdrop {
    const char* name;
    QColor light;
    QColor dark;
};

// Screen backgrounds are stretched to the visible area, so they are smooth gradients with
// a few broad shapes that survive stretching. They stay dark enough for white text and the
// green LED figures on top.
void drawBackground(const QString& out, const Backdrop& b) {
    const int w = 1140;
    const int h = 640;
    drawPicture(out, QString("images/bg/%1.png").arg(b.name), w, h, Variants::TwiceOnly, [&](QPainter& p) {
        // The axis ends at (627, 800), below the picture, so the shade runs diagonally: the top
        // left corner is pure `light`, the bottom left about halfway, and the bottom right already
        // plain `dark`.
        QLinearGradient base(QPointF(0, 0), QPointF(w * 0.55, h * 1.25));
        base.setColorAt(0, b.light);
        base.setColorAt(1, b.dark);
        p.fillRect(QRectF(0, 0, w, h), base);
        // The centre lies above the top edge, at y = -96, so only the lower part of the circle
        // shows, like light falling in from outside.
        QRadialGradient glow(QPointF(w * 0.22, -h * 0.15), w * 0.85);
        glow.setColorAt(0, QColor(255, 255, 255, 52));
        glow.setColorAt(1, QColor(255, 255, 255, 0));
        p.fillRect(QRectF(0, 0, w, h), glow);
        // Three slanted bands, a hint of movement behind the content.
        p.save();
        // With the origin at the picture's centre, the bands turn about that point and their
        // offsets below count from it. A negative angle lifts their right ends.
        p.translate(w * 0.5, h * 0.5);
        p.rotate(-18);
        p.setPen(Qt::NoPen);
        // Each row is a band's top edge, its height and its peak alpha out of 255. The first runs
        // from -300 to -80 and is strongest at -190.
        const qreal bands[3][3] = {{-300, 220, 16}, {-40, 90, 12}, {150, 280, 10}};
        for (const auto& band : bands) {
            // Soft edges across the band keep it from reading as a stripe.
            QLinearGradient fade(QPointF(0, band[0]), QPointF(0, band[0] + band[1]));
            fade.setColorAt(0, QColor(255, 255, 255, 0));
            fade.setColorAt(0.5, QColor(255, 255, 255, static_cast<int>(band[2])));
            fade.setColorAt(1, QColor(255, 255, 255, 0));
            p.setBrush(fade);
            // Twice the picture's width keeps the band's ends out of sight after the turn: it
            // reaches 1140 to each side, while a corner is only about 654 from the centre.
            p.drawRect(QRectF(-w, band[0], 2 * w, band[1]));
        }
        // The vignette is laid out in plain picture coordinates, so the turn has to be undone
        // first.
        p.restore();
        QLinearGradient vignette(QPointF(0, h * 0.55), QPointF(0, h));
        vignette.setColorAt(0, QColor(0, 0, 0, 0));
        vignette.setColorAt(1, QColor(0, 0, 0, 80));
        p.fillRect(QRectF(0, 0, w, h), vignette);
    });
}

// One loading picture. `number` becomes the file name, and `accent` tints the glow, the floor's
// edge, the streaks and the tagline.
struct Scene {
    int number;
    QColor accent;
    // Draws the machine in its own frame coordinates; `place` maps that frame onto the picture.
    std::function<void(QPainter&)> draw;
    QTransform place;
};

// QTransform applies the call made last to the point first, so a point is scaled and then moved:
// (x, y) lands at (dx + scale * x, dy + scale * y). Swapping the calls would scale the offset too.
QTransform placed(qreal scale, qreal dx, qreal dy) {
    QTransform t;
    t.translate(dx, dy);
    t.scale(scale, scale);
    return t;
}

// Expects a painter in plain picture coordinates, since every position here is fixed. The dark
// copy of the name goes first, 4 units right and down, to act as a shadow.
void drawWordmark(QPainter& p, const QColor& accent) {
    p.setFont(uiFont(96, Weight::Bold));
    p.setPen(QColor(0, 0, 0, 90));
    p.drawText(QPointF(84, 176), "Pacelink");
    p.setPen(palette::kWhite);
    p.drawText(QPointF(80, 172), "Pacelink");
    // A pulse line in the console's LED green underlines the name.
    QPolygonF pulse{{84, 216}, {250, 216}, {268, 190}, {286, 244}, {304, 200}, {318, 216}, {520, 216}};
    p.setBrush(Qt::NoBrush);
    // The same line is stroked twice, wide and faint and then narrow and solid, which reads as a
    // glow around it.
    p.setPen(QPen(withAlpha(palette::kLed, 60), 14, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPolyline(pulse);
    p.setPen(QPen(palette::kLed, 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPolyline(pulse);
    p.setFont(uiFont(28, Weight::Regular));
    p.setPen(withAlpha(mix(palette::kWhite, accent, 0.25), 220));
    p.drawText(QPointF(84, 284), "Your home fitness companion");
}

void drawLoading(const QString& out, const Scene& s) {
    const int w = 1200;
    const int h = 800;
    // The placements in drawScenes repeat this 650 as a literal; change both together or the
    // machines leave the floor.
    const qreal floorY = 650;
    drawPicture(out, QString("images/loading/%1.jpg").arg(s.number), w, h, Variants::TwiceOnly,
                [&](QPainter& p) {
                    QLinearGradient sky(QPointF(0, 0), QPointF(0, floorY));
                    sky.setColorAt(0, QColor(0x0B, 0x12, 0x1F));
                    sky.setColorAt(1, QColor(0x18, 0x26, 0x3D));
                    p.fillRect(QRectF(0, 0, w, floorY), sky);
                    QRadialGradient glow(QPointF(800, 430), 560);
                    glow.setColorAt(0, withAlpha(s.accent, 120));
                    glow.setColorAt(0.55, withAlpha(s.accent, 40));
                    glow.setColorAt(1, withAlpha(s.accent, 0));
                    // The glow's radius reaches below the floor line, so the filled rectangle
                    // stops there to keep it off the ground.
                    p.fillRect(QRectF(0, 0, w, floorY), glow);
                    QLinearGradient ground(QPointF(0, floorY), QPointF(0, h));
                    ground.setColorAt(0, QColor(0x12, 0x1B, 0x2B));
                    ground.setColorAt(1, QColor(0x06, 0x0A, 0x12));
                    p.fillRect(QRectF(0, floorY, w, h - floorY), ground);
                    p.setPen(QPen(withAlpha(s.accent, 150), 2));
                    p.drawLine(QPointF(0, floorY), QPointF(w, floorY));
                    for (int i = -6; i <= 6; ++i) {
                        p.setPen(QPen(QColor(255, 255, 255, 18), 1.5));
                        p.drawLine(QPointF(800 + i * 40, floorY), QPointF(800 + i * 260, h));
                    }
                    // Speed streaks behind the machine.
                    p.setPen(Qt::NoPen);
                    for (int i = 0; i < 6; ++i) {
                        const qreal y = 330 + i * 46;
                        // The remainder makes the lengths uneven without randomness, so each run
                        // draws the same picture: 160, 233, 166, 239, 172 and 245.
                        const qreal len = 160 + (i * 73) % 140;
                        QLinearGradient streak(QPointF(560 - len, 0), QPointF(560, 0));
                        streak.setColorAt(0, withAlpha(s.accent, 0));
                        streak.setColorAt(1, withAlpha(s.accent, 130));
                        p.setBrush(streak);
                        p.drawRoundedRect(QRectF(560 - len - i * 18, y, len, 6), 3, 3);
                    }

                    // The machine, then its faint reflection on the polished floor.
                    const QImage figure = drawLayer(p, w, h, [&](QPainter& fp) {
                        // `true` combines the placement with the transform the layer's painter
                        // already has instead of replacing it.
                        fp.setTransform(s.place, true);
                        s.draw(fp);
                    });
                    p.drawImage(QRectF(0, 0, w, h), figure);
                    p.save();
                    // The clip is set before the flip, so it is in picture coordinates and holds
                    // the reflection below the floor line.
                    p.setClipRect(QRectF(0, floorY, w, h - floorY));
                    p.setOpacity(0.16);
                    // Together with the flip this maps y to 1300 - y: the floor line at 650 stays
                    // put, and a point 50 above it lands 50 below.
                    p.translate(0, 2 * floorY);
                    p.scale(1, -1);
                    p.drawImage(QRectF(0, 0, w, h), figure);
                    p.restore();

                    drawWordmark(p, s.accent);
                });
}

}  // namespace

void drawScenes(const QString& out) {
    const Backdrop backdrops[] = {
        {"red", QColor(0xA8, 0x1E, 0x2E), QColor(0x3A, 0x08, 0x10)},
        {"yellow", QColor(0xB5, 0x7E, 0x0A), QColor(0x45, 0x2C, 0x02)},
        {"green", QColor(0x1E, 0x82, 0x56), QColor(0x05, 0x26, 0x1A)},
        {"blue", QColor(0x20, 0x5C, 0xAA), QColor(0x06, 0x17, 0x30)},
        {"gray", QColor(0x5E, 0x66, 0x70), QColor(0x24, 0x29, 0x30)},
    };
    for (const Backdrop& b : backdrops) drawBackground(out, b);

    // The last argument of `placed` stands the figure on the floor: with 650 - 226 * 2.6 = 62.4,
    // the figure's own y = 226 lands at 62.4 + 587.6 = 650. When changing a scale, change it in
    // both places.
    const Scene scenes[] = {
        {1, palette::kCoral,
         [](QPainter& p) {
             drawTreadmill(p, 0.15);
             drawRunner(p, 0.15);
         },
         placed(2.6, 540, 650 - 226 * 2.6)},
        {2, palette::kBlue, [](QPainter& p) { drawCyclistSide(p, 0.125, BikeStyle::Stationary); },
         placed(1.5, 500, 650 - 390 * 1.5)},
        {3, palette::kGreen, [](QPainter& p) { drawElliptical(p, 0.6); }, placed(2.2, 312, 650 - 436 * 2.2)},
        {4, palette::kAmber, [](QPainter& p) { drawRower(p, 0.5); }, placed(2.0, 370, 650 - 392 * 2.0)},
    };
    for (const Scene& s : scenes) drawLoading(out, s);
}

}  // namespace pacelink::artwork
