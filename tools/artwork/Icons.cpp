/*
 * Paints the app's round icons, title-bar icons, heart pictures and buttons in code, one picture
 * per path below `out`. drawIcons is the way in: it walks two tables of Disc rows through
 * drawDisc, then calls the functions for the pictures that don't fit that pattern. Each helper
 * hands drawPicture a size and a painting lambda whose coordinates are in units of that size. The
 * helpers share no state, and no path occurs twice, so the calls don't depend on their order.
 */
#include "Icons.h"

#include <QLinearGradient>
#include <QPainter>

#include "Draw.h"

namespace pacelink::artwork {

namespace {

// One row of the tables in drawIcons. The rows are plain brace lists, so the order of the fields
// matters. A single size is enough because these pictures are square.
struct Disc {
    const char* path;
    int size;
    QColor color;
    Glyph glyph;
    qreal glyphScale;
};

void drawDisc(const QString& out, const Disc& d, Variants variants) {
    drawPicture(out, d.path, d.size, d.size, variants, [&](QPainter& p) {
        // The disc sits slightly above the centre. At size 120 the margin is 7.2, so the disc is
        // 105.6 wide and starts at y = 5.04, which leaves 9.36 free below it.
        const qreal margin = d.size * 0.06;
        const QRectF disc(margin, margin * 0.7, d.size - 2 * margin, d.size - 2 * margin);
        // The floor of 1.5 takes effect for the small sizes: 40 * 0.035 would give 1.4, while 120
        // gives 4.2.
        discIcon(p, disc, d.color, d.glyph, d.glyphScale, std::max(1.5, d.size * 0.035));
    });
}

// The small title-bar icons sit on every background, so they carry their own dark disc.
void drawBarIcon(const QString& out, const char* path, Glyph glyph) {
    const int size = 32;
    drawPicture(out, path, size, size, Variants::Sharper, [&](QPainter& p) {
        // The outline is 1.5 wide and centred on this edge, so it reaches 0.75 beyond it and still
        // stays inside the picture.
        const QRectF disc(1.5, 1.5, size - 3, size - 3);
        p.setPen(QPen(QColor(255, 255, 255, 110), 1.5));
        p.setBrush(QColor(0x10, 0x18, 0x24, 120));
        p.drawEllipse(disc);
        // Taking 8 off each side of the 29-unit disc leaves a 13 by 13 box for the glyph.
        drawGlyph(p, glyph, disc.adjusted(8, 8, -8, -8), palette::kWhite);
    });
}

void drawHeart(const QString& out) {
    drawPicture(out, "images/heart/heart.png", 44, 40, Variants::Sharper, [&](QPainter& p) {
        const QPainterPath heart = heartPath(QRectF(3, 2, 38, 34));
        // The shadow has to come first, so that the heart painted later covers all but its offset
        // rim.
        softShadow(p, heart, QPointF(0, 1.5), 2, QColor(0, 0, 0, 120));
        QLinearGradient fill(QPointF(0, 2), QPointF(0, 36));
        fill.setColorAt(0, QColor(0xFF, 0x5E, 0x6C));
        fill.setColorAt(1, QColor(0xD3, 0x1F, 0x3A));
        p.setPen(QPen(QColor(0x9E, 0x12, 0x28), 1.4));
        p.setBrush(fill);
        p.drawPath(heart);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 255, 255, 95));
        p.drawEllipse(QRectF(9, 7, 9, 6));
    });
}

// The chart behind the scrolling heart markers: 0.81 points per beat above 40 from the
// bottom edge, so the grid lines and labels sit where the markers of those rates will.
void drawHeartChart(const QString& out) {
    const int w = 320;
    const int h = 160;
    drawPicture(out, "images/heart/heartBackground.png", w, h, Variants::Sharper, [&](QPainter& p) {
        QLinearGradient fill(QPointF(0, 0), QPointF(0, h));
        fill.setColorAt(0, QColor(0x12, 0x1E, 0x30, 235));
        fill.setColorAt(1, QColor(0x1C, 0x2C, 0x44, 235));
        p.setPen(QPen(QColor(255, 255, 255, 70), 1.5));
        p.setBrush(fill);
        p.drawRoundedRect(QRectF(0.75, 0.75, w - 1.5, h - 1.5), 12, 12);
        // A higher rate gives a smaller y: 40 lands on the bottom edge at 160, 130 at 87.1, 160 at
        // 62.8 and 220 at 14.2. The scale must stay in step with the markers that scroll over this
        // picture.
        auto yOf = [&](int bpm) { return h - 0.81 * (bpm - 40); };
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xF5, 0xA5, 0x24, 34));
        // The amber band covers 130 to 160 beats. Its top is the higher rate, so the height is
        // yOf(130) - yOf(160) = 24.3.
        p.drawRect(QRectF(40, yOf(160), w - 44, yOf(130) - yOf(160)));
        p.setBrush(QColor(0xE5, 0x48, 0x4D, 40));
        // The red band takes everything above 160 beats, up to 4 units below the top edge.
        p.drawRect(QRectF(40, 4, w - 44, yOf(160) - 4));
        p.setFont(uiFont(11, Weight::Bold));
        for (int bpm = 60; bpm <= 220; bpm += 20) {
            const qreal y = yOf(bpm);
            // The remainder is 20 for 60, 100, 140, 180 and 220. Those lines are brighter and get
            // a label; the ones between stay faint and unlabelled.
            p.setPen(QPen(QColor(255, 255, 255, bpm % 40 == 20 ? 60 : 30), 1));
            p.drawLine(QPointF(40, y), QPointF(w - 6, y));
            if (bpm % 40 == 20) {
                p.setPen(QColor(255, 255, 255, 170));
                // The box is 16 high and centred on the grid line, and its right edge at 36 keeps
                // the numbers clear of the axis at 40.
                p.drawText(QRectF(4, y - 8, 32, 16), Qt::AlignRight | Qt::AlignVCenter, QString::number(bpm));
            }
        }
        p.setPen(QPen(QColor(255, 255, 255, 80), 1));
        p.drawLine(QPointF(40, 6), QPointF(40, h - 6));
        drawGlyph(p, Glyph::Heart, QRectF(w - 30, 8, 20, 20), QColor(0xFF, 0x5E, 0x6C, 200));
    });
}

void drawGo(const QString& out) {
    drawPicture(out, "images/go.png", 64, 32, Variants::Sharper, [&](QPainter& p) {
        QPainterPath pill;
        // A radius of 13 is half the height of 26, which makes the ends full half circles.
        pill.addRoundedRect(QRectF(2, 2, 60, 26), 13, 13);
        softShadow(p, pill, QPointF(0, 1.5), 2, QColor(0, 0, 0, 110));
        QLinearGradient fill(QPointF(0, 2), QPointF(0, 28));
        fill.setColorAt(0, palette::kGreen.lighter(118));
        fill.setColorAt(1, palette::kGreen.darker(112));
        p.setPen(QPen(QColor(255, 255, 255, 200), 1.5));
        p.setBrush(fill);
        p.drawPath(pill);
        p.setPen(palette::kWhite);
        p.setFont(uiFont(14, Weight::Bold));
        p.drawText(QRectF(8, 2, 34, 26), Qt::AlignCenter, "GO");
        drawGlyph(p, Glyph::Play, QRectF(38, 7, 16, 16), palette::kWhite);
    });
}

void drawMapButton(const QString& out, const char* path, const QColor& color, const QString& label) {
    const int w = 240;
    const int h = 72;
    drawPicture(out, path, w, h, Variants::Sharper, [&](QPainter& p) {
        QPainterPath body;
        // The body ends 7 units above the bottom edge but starts only 3 below the top, leaving
        // room for the shadow, which is shifted down by 2.5.
        body.addRoundedRect(QRectF(4, 3, w - 8, h - 10), 16, 16);
        softShadow(p, body, QPointF(0, 2.5), 3, QColor(0, 0, 0, 120));
        QLinearGradient fill(QPointF(0, 3), QPointF(0, h - 7));
        fill.setColorAt(0, color.lighter(118));
        fill.setColorAt(1, color.darker(115));
        p.setPen(QPen(QColor(255, 255, 255, 210), 2));
        p.setBrush(fill);
        p.drawPath(body);
        drawGlyph(p, Glyph::MapFold, QRectF(16, 12, 46, 46), palette::kWhite);
        p.setPen(palette::kWhite);
        p.setFont(uiFont(21, Weight::Bold));
        // A label has 156 units from x = 70 and no wrap flag is set, so a longer one won't move to
        // a second line.
        p.drawText(QRectF(70, 3, w - 84, h - 10), Qt::AlignVCenter | Qt::AlignLeft, label);
    });
}

}  // namespace

void drawIcons(const QString& out) {
    using namespace palette;
    const QColor slate{0x5B, 0x6B, 0x7F};
    const Disc discs[] = {
        // The menu carousel, one colour per entry.
        {"menu/program.png", 120, kIndigo, Glyph::List, 0.54},
        {"menu/history.png", 120, kBlue, Glyph::Clock, 0.56},
        {"menu/setting.png", 120, slate, Glyph::Gear, 0.58},
        {"menu/maps.png", 120, kTeal, Glyph::Pin, 0.54},
        {"menu/quick.png", 120, kAmber, Glyph::Lightning, 0.56},
        {"menu/exitbtn.png", 120, kRed, Glyph::Door, 0.54},
        {"menu/calendar.png", 120, kPurple, Glyph::Calendar, 0.54},
        // The pause overlay's actions, and the settings screen's profile actions.
        {"icon/goback.png", 96, QColor(0x4A, 0x6A, 0x8E), Glyph::Undo, 0.5},
        {"icon/start.png", 96, kGreen, Glyph::Play, 0.52},
        {"icon/restart.png", 96, kAmber, Glyph::Restart, 0.52},
        {"icon/userSelect.png", 40, kBlue, Glyph::Users, 0.6},
        {"icon/add.png", 40, kGreen, Glyph::Plus, 0.5},
        {"icon/delete.png", 40, kRed, Glyph::Trash, 0.56},
        // Small actions of the history, settings and route screens.
        {"images/info.png", 32, kBlue, Glyph::Info, 0.56},
        {"images/ble.png", 32, kBlue, Glyph::Bluetooth, 0.6},
        {"images/delete.png", 40, kRed, Glyph::Trash, 0.56},
        {"images/search.png", 40, kBlue, Glyph::Search, 0.56},
        {"images/del.png", 28, kRed, Glyph::Cross, 0.5},
        {"images/map/gps.png", 28, kTeal, Glyph::Pin, 0.56},
        {"images/map/favoritesRoadAdd.png", 48, kAmber, Glyph::StarPlus, 0.58},
        {"images/onstreet.png", 56, kAmber, Glyph::Walker, 0.58},
    };
    for (const Disc& d : discs) drawDisc(out, d, Variants::Sharper);
    // Pictures of the route-planning pages, shipped under names ending in ".txt".
    const Disc pageDiscs[] = {
        {"pages/center.png.txt", 48, slate, Glyph::Focus, 0.56},
        {"pages/gps.png.txt", 48, kBlue, Glyph::Locate, 0.58},
        {"pages/home.png.txt", 48, kGreen, Glyph::Home, 0.56},
        {"pages/route.png.txt", 48, kIndigo, Glyph::Route, 0.58},
        {"pages/target.png.txt", 48, kRed, Glyph::Flag, 0.56},
        {"pages/exit.png.txt", 48, QColor(0x3A, 0x44, 0x52), Glyph::Door, 0.56},
    };
    // The variant is chosen per loop and not stored in Disc, which is why these rows need a table
    // of their own.
    for (const Disc& d : pageDiscs) drawDisc(out, d, Variants::Plain);
    drawBarIcon(out, "icon/back.png", Glyph::ChevronLeft);
    drawBarIcon(out, "playUI/pause.png", Glyph::Pause);
    drawHeart(out);
    drawHeartChart(out);
    drawGo(out);
    drawMapButton(out, "images/map/showMap.png", kBlue, "Google Maps");
    drawMapButton(out, "images/map/baiduMap.png", kRed, "Baidu Maps");
}

}  // namespace pacelink::artwork
