/*
 * Paints the pictures for choosing a workout program: the icons, the frame behind an entry, the
 * tabs and the progress line. drawPrograms loops over the ids and numbers; each icon function
 * picks or computes its values, names its file and passes a painting lambda to savedIcon. Inside
 * the lambda the background from card comes first, and the bars, lines and symbols go on top of
 * it. Profiles travel as rows of 20 values, which bars and line scale into the same chart
 * rectangle, so the two can be laid over each other.
 */
#include "Programs.h"

#include <QLinearGradient>
#include <QPainter>

#include <array>
#include <cmath>
#include <functional>
#include <vector>

#include "Draw.h"
#include "app/plugins/ProgramProfiles.h"

namespace pacelink::artwork {

namespace {

using Row = plugins::ProfileRow;

// Programs that have a caption but no profile (offered only through the calendar) still get
// an icon with a shape of their own.
Row madeUp(int id, double low, double high) {
    // The drawing loops read entries 0 to 19, so a row must hold at least 20 values.
    Row row{};
    for (int i = 0; i < 20; ++i) {
        // The sine weights 0.35 and 0.15 add up to 0.5, so wave stays between 0 and 1 and the
        // result between low and high. The id only shifts the phases, which gives each program its
        // own shape and the same one on every run.
        const double wave = 0.5 + 0.35 * std::sin(i * 0.55 + id * 1.3) + 0.15 * std::sin(i * 1.7 + id);
        row[static_cast<std::size_t>(i)] = std::round(low + (high - low) * wave);
    }
    return row;
}

constexpr int kW = 120;
constexpr int kH = 80;
// The chart spans x from 10 to 110 and y from 14 to 68, so each of the 20 values gets a column 5
// wide.
constexpr QRectF kChart{10, 14, 100, 54};

// Covers the whole icon, so it must run before anything else is painted. The grid lines lie at a
// quarter, half and three quarters of the chart: y = 54.5, 41 and 27.5.
void card(QPainter& p, const QColor& top, const QColor& bottom) {
    QLinearGradient fill(QPointF(0, 0), QPointF(0, kH));
    fill.setColorAt(0, top);
    fill.setColorAt(1, bottom);
    p.setPen(QPen(QColor(255, 255, 255, 50), 1));
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(0.5, 0.5, kW - 1, kH - 1), 10, 10);
    p.setPen(QPen(QColor(255, 255, 255, 22), 1));
    for (int i = 1; i <= 3; ++i) {
        const qreal y = kChart.bottom() - kChart.height() * i / 4;
        p.drawLine(QPointF(kChart.left(), y), QPointF(kChart.right(), y));
    }
}

// `top` is the value that fills the chart's height; it must not be zero, and larger values would
// rise out of the chart. The gradient spans the chart and not the single bar, so a bar shows more
// of the `high` colour the taller it is.
void bars(QPainter& p, const Row& values, double top, const QColor& low, const QColor& high) {
    const qreal pitch = kChart.width() / 20;
    QLinearGradient fill(QPointF(0, kChart.bottom()), QPointF(0, kChart.top()));
    fill.setColorAt(0, low);
    fill.setColorAt(1, high);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    for (int i = 0; i < 20; ++i) {
        // With a top of 7, a value of 3.5 becomes 27 units. The minimum of 2 keeps a zero visible
        // as a stub.
        const qreal h = std::max(2.0, kChart.height() * values[static_cast<std::size_t>(i)] / top);
        p.drawRoundedRect(QRectF(kChart.left() + i * pitch + 0.6, kChart.bottom() - h, pitch - 1.2, h), 1.2,
                          1.2);
    }
}

// Puts each point at the middle of its column, the first at x = 12.5, so the line runs through the
// centres of the bars. There is no minimum height here: a zero lies on the chart's bottom edge.
void line(QPainter& p, const Row& values, double top, const QColor& color) {
    const qreal pitch = kChart.width() / 20;
    QPolygonF points;
    for (int i = 0; i < 20; ++i)
        points << QPointF(kChart.left() + (i + 0.5) * pitch,
                          kChart.bottom() - kChart.height() * values[static_cast<std::size_t>(i)] / top);
    p.setBrush(Qt::NoBrush);
    // The wide translucent stroke goes under the narrow solid one and shows as a glow on both
    // sides.
    p.setPen(QPen(withAlpha(color, 70), 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPolyline(points);
    p.setPen(QPen(color, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPolyline(points);
}

// Gives all program icons the same folder, size and variants. The callers' lambdas refer to their
// local rows, so the painting has to be finished before this returns.
void savedIcon(const QString& out, const QString& key, const std::function<void(QPainter&)>& draw) {
    drawPicture(out, "images/program/icons/" + key + ".png", kW, kH, Variants::Sharper,
                [&](QPainter& p) { draw(p); });
}

void treadIcon(const QString& out, int id) {
    // Ids beyond the preset table fall back to madeUp. Only the upper end is tested, so id must
    // not be negative.
    const bool preset = id < static_cast<int>(std::size(plugins::kTreadmillPresets));
    const Row speed = preset ? plugins::kTreadmillPresets[id].speed : madeUp(id, 2, 6);
    // The offset of 5 gives the incline other phases than the speed; otherwise the line would
    // follow the bars.
    const Row incline = preset ? plugins::kTreadmillPresets[id].incline : madeUp(id + 5, 1, 6);
    savedIcon(out, QString("trea_%1").arg(id), [&](QPainter& p) {
        card(p, QColor(0x1D, 0x33, 0x52), QColor(0x12, 0x1C, 0x2C));
        bars(p, speed, 7, palette::kAmber.darker(125), palette::kAmber.lighter(115));
        line(p, incline, 8, palette::kLed);
    });
}

void resistanceIcon(const QString& out, int id) {
    const bool preset = id < static_cast<int>(std::size(plugins::kResistancePresets));
    // Made-up values reach at most 13, which against the top of 16 is about 44 of the chart's 54
    // units.
    const Row resistance = preset ? plugins::kResistancePresets[id] : madeUp(id, 2, 13);
    savedIcon(out, QString("pro_%1").arg(id), [&](QPainter& p) {
        card(p, QColor(0x2A, 0x24, 0x4A), QColor(0x16, 0x14, 0x2A));
        bars(p, resistance, 16, palette::kCoral.darker(130), palette::kAmber.lighter(110));
    });
}

void heartRateIcon(const QString& out, const QString& prefix, int n) {
    savedIcon(out, QString("%1_hrc_%2").arg(prefix).arg(n), [&](QPainter& p) {
        card(p, QColor(0x5A, 0x16, 0x24), QColor(0x2A, 0x08, 0x10));
        QPolygonF ecg;
        const qreal y = 60;
        // The trace is flat at y = 60 apart from the beat between x = 40 and 70, which peaks at 38
        // and dips to 70. The heart and the number are painted later and lie over it.
        ecg << QPointF(6, y) << QPointF(40, y) << QPointF(46, y - 6) << QPointF(52, y + 4)
            << QPointF(58, y - 22) << QPointF(64, y + 10) << QPointF(70, y) << QPointF(114, y);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(QColor(0xFF, 0x8A, 0x96, 90), 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPolyline(ecg);
        p.setPen(QPen(QColor(0xFF, 0xB3, 0xBB), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPolyline(ecg);
        const QPainterPath heart = heartPath(QRectF(10, 10, 34, 31));
        QLinearGradient fill(QPointF(0, 10), QPointF(0, 41));
        fill.setColorAt(0, QColor(0xFF, 0x5E, 0x6C));
        fill.setColorAt(1, QColor(0xD3, 0x1F, 0x3A));
        p.setPen(QPen(QColor(255, 255, 255, 120), 1));
        p.setBrush(fill);
        p.drawPath(heart);
        p.setPen(palette::kWhite);
        p.setFont(uiFont(26, Weight::Bold));
        // n from 0 to 3 gives 55%, 65%, 75% and 85%. The second percent sign has no digit after
        // it, so arg leaves it as text.
        p.drawText(QRectF(46, 6, 70, 40), Qt::AlignCenter, QString("%1%").arg(55 + 10 * n));
    });
}

void userIcon(const QString& out, const QString& prefix, int n) {
    // A hand-drawn looking profile: every user program starts blank and is drawn by finger.
    Row sketch{};
    // The sines swing by at most 2.8 around 2, and the last term adds up to 2.28 towards the
    // right. A value that falls below zero still gets the minimum bar.
    for (int i = 0; i < 20; ++i)
        sketch[static_cast<std::size_t>(i)] =
            2 + 1.6 * std::sin(i * 0.42 + n) + 1.2 * std::sin(i * 1.1 + 2 * n) + i * 0.12;
    savedIcon(out, QString("%1_cus_%2").arg(prefix).arg(n), [&](QPainter& p) {
        card(p, QColor(0x14, 0x4A, 0x36), QColor(0x0A, 0x24, 0x1A));
        bars(p, sketch, 7, palette::kGreen.darker(120), palette::kLed);
        p.setPen(QPen(QColor(255, 255, 255, 200), 1.5));
        p.setBrush(QColor(0x0A, 0x24, 0x1A));
        p.drawEllipse(QPointF(20, 18), 12, 12);
        p.setPen(palette::kWhite);
        p.setFont(uiFont(15, Weight::Bold));
        // File numbers 4 to 7 appear as 1 to 4, so trea_cus_4 shows a 1. The text box is the
        // square around the badge circle.
        p.drawText(QRectF(8, 6, 24, 24), Qt::AlignCenter, QString::number(n - 3));
        drawGlyph(p, Glyph::Pencil, QRectF(88, 6, 24, 24), palette::kWhite);
    });
}

// The frame behind each entry: a light card with a darker lip at the bottom. Shown flipped
// as the pressed look, the lip moves to the top and the card reads as pushed in.
void drawEntryFrame(const QString& out) {
    drawPicture(out, "images/program/icons/programebtn.png", 130, 90, Variants::Sharper, [&](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x52, 0x60, 0x72, 200));
        // The lip reaches y = 89 and the face with its outline ends at 86, so 3 units of the lip
        // stay visible.
        p.drawRoundedRect(QRectF(1, 4, 128, 85), 12, 12);
        QLinearGradient face(QPointF(0, 1), QPointF(0, 86));
        face.setColorAt(0, QColor(0xFF, 0xFF, 0xFF));
        face.setColorAt(1, QColor(0xCF, 0xD8, 0xE3));
        p.setPen(QPen(QColor(0x9A, 0xA8, 0xB8), 1));
        p.setBrush(face);
        p.drawRoundedRect(QRectF(1.5, 1.5, 127, 84), 11.5, 11.5);
        p.setPen(QPen(QColor(0x7D, 0x8C, 0x9E, 160), 1));
        p.setBrush(Qt::NoBrush);
        // This inner outline is 3 units inside the face at the top and sides but meets its bottom
        // edge at y = 85.5.
        p.drawRoundedRect(QRectF(4.5, 4.5, 121, 81), 10, 10);
    });
}

void drawTabs(const QString& out) {
    struct Tab {
        int number;
        QColor accent;
        Glyph glyph;
    };
    const Tab tabs[] = {{1, QColor(0xC9, 0x8A, 0x0B), Glyph::Bars},
                        {2, palette::kRed, Glyph::Heart},
                        {3, palette::kGreen, Glyph::Pencil}};
    const int w = 190;
    const int h = 48;
    for (const Tab& t : tabs) {
        // Each tab gives two files, such as tab1_0 for the idle look and tab1_1 for the selected
        // one.
        for (int selected = 0; selected < 2; ++selected) {
            drawPicture(out, QString("images/program/tab%1_%2.png").arg(t.number).arg(selected), w, h,
                        Variants::Sharper, [&](QPainter& p) {
                            QLinearGradient fill(QPointF(0, 0), QPointF(0, h));
                            if (selected) {
                                fill.setColorAt(0, t.accent.lighter(125));
                                fill.setColorAt(1, t.accent.darker(120));
                            } else {
                                fill.setColorAt(0, QColor(0x24, 0x30, 0x40, 235));
                                fill.setColorAt(1, QColor(0x12, 0x19, 0x23, 245));
                            }
                            p.fillRect(QRectF(0, 0, w, h), fill);
                            p.setPen(Qt::NoPen);
                            p.setBrush(selected ? palette::kWhite : QColor(255, 255, 255, 40));
                            p.drawRect(QRectF(0, 0, w, selected ? 4 : 1));
                            p.setBrush(QColor(0, 0, 0, 60));
                            // A dark strip on the right edge sets a tab off from whatever is
                            // placed next to it.
                            p.drawRect(QRectF(w - 1, 0, 1, h));
                            drawGlyph(p, t.glyph, QRectF(10, 13, 24, 24),
                                      selected ? palette::kWhite : QColor(255, 255, 255, 130));
                        });
        }
    }
}

// The progress line over the bars: a marker on top of a glowing vertical rule.
void drawProgressLine(const QString& out) {
    const int w = 12;
    const int h = 200;
    drawPicture(out, "images/program/line.png", w, h, Variants::Sharper, [&](QPainter& p) {
        QLinearGradient glow(QPointF(0, 0), QPointF(w, 0));
        glow.setColorAt(0, withAlpha(palette::kLed, 0));
        glow.setColorAt(0.5, withAlpha(palette::kLed, 150));
        glow.setColorAt(1, withAlpha(palette::kLed, 0));
        // The glow and the rule start at y = 6, behind the marker. The marker's tip reaches down
        // to 9 and is painted last, so it hides where they begin.
        p.fillRect(QRectF(0, 6, w, h - 6), glow);
        p.fillRect(QRectF(w / 2.0 - 1, 6, 2, h - 6), palette::kWhite);
        p.setPen(QPen(palette::kInk, 1));
        p.setBrush(palette::kWhite);
        p.drawPolygon(QPolygonF{{0.5, 0.5}, {w - 0.5, 0.5}, {w / 2.0, 9}});
    });
}

}  // namespace

void drawPrograms(const QString& out) {
    // Ids up to 16 have captions and can be asked for by the workout calendar.
    for (int id = 0; id <= 16; ++id) {
        treadIcon(out, id);
        resistanceIcon(out, id);
    }
    // Both prefixes use the same numbering, 0 to 3 for heart rate and 4 to 7 for user programs.
    // The prefix only changes the file name, not the picture.
    for (const char* prefix : {"trea", "pro"}) {
        for (int n = 0; n < 4; ++n) heartRateIcon(out, prefix, n);
        for (int n = 4; n < 8; ++n) userIcon(out, prefix, n);
    }
    drawEntryFrame(out);
    drawTabs(out);
    drawProgressLine(out);
}

}  // namespace pacelink::artwork
