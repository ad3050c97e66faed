/*
 * Painting helpers that render artwork with QPainter and write it out as PNG or JPEG files. A
 * picture is described once in logical units; drawPicture() runs that description on a transparent
 * canvas for each pixel density and hands the result to save(), which ends the process if a file
 * cannot be written. Symbols are laid out on a 100 by 100 grid and scaled into the box they are
 * given. Shadows work the other way round: the shape is taken to device pixels, blurred there and
 * put back with the transform switched off. Code that needs a pixel size gets it from the
 * painter's current scale, so the painter must be scaled before those helpers are called.
 */
#include "Draw.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QImageWriter>
#include <QtMath>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "engine/display/ImageVariants.h"

namespace pacelink::artwork {

// Moves each channel, alpha included, the fraction t of the way to the target: 0 gives c, 1 gives
// the target, and 0.25 from black to white gives a quarter grey. t should stay between 0 and 1.
QColor mix(const QColor& c, const QColor& target, qreal t) {
    return QColor::fromRgbF(
        c.redF() + (target.redF() - c.redF()) * t, c.greenF() + (target.greenF() - c.greenF()) * t,
        c.blueF() + (target.blueF() - c.blueF()) * t, c.alphaF() + (target.alphaF() - c.alphaF()) * t);
}

// Replaces the alpha, from 0 to 255, and does not multiply it, so a colour that was already
// translucent loses its old value. The colour comes in by value and the caller's stays unchanged.
QColor withAlpha(QColor c, int alpha) {
    c.setAlpha(alpha);
    return c;
}

QImage canvas(int width, int height) {
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised memory, so it has to be cleared before anything is blended
    // onto it.
    image.fill(Qt::transparent);
    return image;
}

// The hints belong to the painter and not to the image, so each new QPainter has to go through
// here.
void prepare(QPainter& p) {
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setRenderHint(QPainter::TextAntialiasing);
}

namespace {

QString loadedFamily(Weight weight) {
    // Loading the files directly keeps the choice of face independent of fontconfig's
    // preferences on the build machine.
    static const QString regular = [] {
        // Loaded once, on the first call, which must come after the Qt application object exists.
        // A font that cannot be loaded gives an id of -1 and an empty name, and uiFont() then
        // keeps Qt's default family.
        const int id = QFontDatabase::addApplicationFont("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
        return id < 0 ? QString() : QFontDatabase::applicationFontFamilies(id).value(0);
    }();
    static const QString bold = [] {
        const int id =
            QFontDatabase::addApplicationFont("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf");
        return id < 0 ? QString() : QFontDatabase::applicationFontFamilies(id).value(0);
    }();
    return weight == Weight::Bold ? bold : regular;
}

// Three passes of a box blur approximate a Gaussian closely enough for shadows.
void boxBlur(QImage& image, int radius) {
    if (radius <= 0) return;
    const int w = image.width();
    const int h = image.height();
    // Scratch copy of one row or column, sized for the longer side so that both directions can use
    // it. The pass writes into the image while it still needs the old values, which it reads from
    // here.
    std::vector<quint32> line(static_cast<std::size_t>(std::max(w, h)));
    auto pass = [&](int count, int length, auto pixelAt) {
        for (int n = 0; n < count; ++n) {
            for (int i = 0; i < length; ++i) line[static_cast<std::size_t>(i)] = *pixelAt(n, i);
            int sum[4] = {0, 0, 0, 0};
            auto channel = [](quint32 v, int c) { return static_cast<int>((v >> (8 * c)) & 0xFF); };
            // Fills the window around pixel 0. Positions outside the line repeat the edge pixel,
            // which therefore counts radius + 1 times at the start.
            for (int i = -radius; i <= radius; ++i) {
                const quint32 v = line[static_cast<std::size_t>(std::clamp(i, 0, length - 1))];
                for (int c = 0; c < 4; ++c) sum[c] += channel(v, c);
            }
            const int span = 2 * radius + 1;
            for (int i = 0; i < length; ++i) {
                quint32 out = 0;
                // The four channels are averaged separately, alpha like the rest. On premultiplied
                // pixels this is valid: transparent neighbours add no colour of their own, and no
                // colour can end up above its alpha, since its sum was not above the alpha's sum.
                for (int c = 0; c < 4; ++c) out |= static_cast<quint32>(sum[c] / span) << (8 * c);
                *pixelAt(n, i) = out;
                // Slides the window by one pixel, so the cost does not depend on the radius. With
                // radius 2 at i = 0 the window covers -2 to 2; position -2 leaves, clamped to 0,
                // and position 3 enters.
                const quint32 leaving = line[static_cast<std::size_t>(std::clamp(i - radius, 0, length - 1))];
                const quint32 entering =
                    line[static_cast<std::size_t>(std::clamp(i + radius + 1, 0, length - 1))];
                for (int c = 0; c < 4; ++c) sum[c] += channel(entering, c) - channel(leaving, c);
            }
        }
    };
    for (int k = 0; k < 3; ++k) {
        // The blur is separable: rows first, then columns. Only the lambda that finds a pixel
        // differs, with n naming the row in one pass and the column in the other.
        pass(h, w, [&](int y, int x) { return reinterpret_cast<quint32*>(image.scanLine(y)) + x; });
        pass(w, h, [&](int x, int y) { return reinterpret_cast<quint32*>(image.scanLine(y)) + x; });
    }
}

}  // namespace

QFont uiFont(qreal pixelSize, Weight weight) {
    QFont font;
    const QString family = loadedFamily(weight);
    if (!family.isEmpty()) font.setFamily(family);
    // Fractions are cut off, so 13.9 gives 13 pixels; the size must be at least 1.
    font.setPixelSize(static_cast<int>(pixelSize));
    font.setBold(weight == Weight::Bold);
    // Unhinted outlines are not fitted to the pixel grid, so text keeps its proportions when the
    // same drawing is scaled to 2 and 4 times.
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

void save(const QImage& image, const QString& root, const QString& relative) {
    const QString path = root + "/" + relative;
    QDir().mkpath(QFileInfo(path).absolutePath());
    // Only the exact ending .jpg selects JPEG; any other name gets PNG data.
    const bool jpeg = relative.endsWith(".jpg");
    QImageWriter writer(path, jpeg ? "jpeg" : "png");
    if (jpeg) {
        writer.setQuality(90);
        writer.setOptimizedWrite(true);
    }
    // JPEG has no alpha; flattening first keeps the edges from turning black.
    const QImage out = jpeg ? image.convertToFormat(QImage::Format_RGB32) : image;
    if (!writer.write(out)) {
        std::fprintf(stderr, "artwork: cannot write %s: %s\n", qPrintable(path),
                     qPrintable(writer.errorString()));
        std::exit(1);
    }
}

void drawPicture(const QString& root, const QString& relative, int width, int height, Variants variants,
                 const std::function<void(QPainter&)>& draw) {
    // The highest density to produce: 1, 2 or 4. The loop below runs upwards and stops after it.
    const int densest = variants == Variants::Plain ? 1 : variants == Variants::TwiceOnly ? 2 : 4;
    for (const int density : {1, 2, 4}) {
        if (density > densest) break;
        QImage image = canvas(width * density, height * density);
        QPainter p(&image);
        prepare(p);
        p.scale(density, density);
        // Called once per density with logical coordinates, so it must paint the same thing each
        // time. A 100 by 50 picture lands on images of 100 by 50, 200 by 100 and 400 by 200
        // pixels.
        draw(p);
        // The painter has to let go of the image before it is written.
        p.end();
        save(image, root, variantName(relative, density));
    }
}

QString variantName(const QString& relative, int density) {
    // The names come from the engine's own function, so the files written here carry the names the
    // engine computes for a density.
    return QString::fromStdString(display::variantPath(relative.toStdString(), density));
}

void removeVariants(const QString& root) {
    QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        const QString base = QFileInfo(file).completeBaseName();
        if (base.endsWith("@2x") || base.endsWith("@4x")) QFile::remove(file);
    }
}

namespace {

// The painter's scale; the generator's painters scale evenly and never rotate.
qreal unitOf(const QPainter& p) {
    // The determinant is the factor for areas, so its root is the factor for lengths: a scale of 2
    // gives 4 and then 2. The absolute value keeps a mirrored painter from producing a negative
    // root.
    return std::sqrt(std::abs(p.worldTransform().determinant()));
}

}  // namespace

// Renders into a separate image at the resolution of p without touching p itself. At a scale of 2,
// a 40 by 20 layer becomes 80 by 40 pixels, so the caller has to place the result by its logical
// size or with the scale removed.
QImage drawLayer(const QPainter& p, int width, int height, const std::function<void(QPainter&)>& draw) {
    const qreal unit = unitOf(p);
    QImage image = canvas(qRound(width * unit), qRound(height * unit));
    QPainter lp(&image);
    prepare(lp);
    lp.scale(unit, unit);
    draw(lp);
    lp.end();
    return image;
}

// Paints only the shadow, so it must be called before the shape that is to lie on top of it.
void softShadow(QPainter& p, const QPainterPath& path, QPointF offset, int radius, const QColor& color) {
    const QTransform toPixels = p.worldTransform();
    const QPainterPath shape = toPixels.map(path.translated(offset));
    const int blur = qRound(radius * unitOf(p));
    // Each of the three blur passes spreads the colour by up to one radius, so a margin of three
    // radii keeps the shadow from being cut off at the mask's border.
    const QRect area =
        shape.boundingRect().toAlignedRect().adjusted(-3 * blur, -3 * blur, 3 * blur, 3 * blur);
    QImage mask = canvas(area.width(), area.height());
    {
        QPainter mp(&mask);
        prepare(mp);
        // The shape is already in device pixels; moving its area to the mask's origin is all that
        // remains. The enclosing block ends this painter before the blur changes the pixels.
        mp.translate(-QPointF(area.topLeft()));
        mp.fillPath(shape, color);
    }
    boxBlur(mask, blur);
    p.save();
    // The mask is in device pixels too, and the painter's scale would enlarge it a second time.
    p.resetTransform();
    p.drawImage(area.topLeft(), mask);
    p.restore();
}

namespace {

QPen strokePen(const QColor& color, qreal width) {
    return QPen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// An arc of radius `r` around `c` (Qt's angles: degrees, counter-clockwise from three o'clock)
// with an arrowhead at its end, pointing the way the arc runs.
void arcArrow(QPainter& p, QPointF c, qreal r, qreal startDeg, qreal sweepDeg, qreal width, qreal head,
              const QColor& color) {
    // Shortens the line so that its round end stays hidden under the arrowhead. For the restart
    // symbol, 22 * 0.45 / 32 is 0.31 radians or about 18 degrees, so a sweep of -290 is drawn as
    // -272.
    const qreal trimmed = sweepDeg - (sweepDeg > 0 ? 1 : -1) * qRadiansToDegrees(head * 0.45 / r);
    QPainterPath arc;
    const QRectF rect(c.x() - r, c.y() - r, 2 * r, 2 * r);
    arc.arcMoveTo(rect, startDeg);
    arc.arcTo(rect, startDeg, trimmed);
    p.setPen(strokePen(color, width));
    p.setBrush(Qt::NoBrush);
    p.drawPath(arc);
    const qreal end = qDegreesToRadians(startDeg + sweepDeg);
    // Screen y grows downwards while Qt's angles run counter-clockwise, hence the minus before the
    // sine.
    const QPointF at(c.x() + r * std::cos(end), c.y() - r * std::sin(end));
    const qreal sign = sweepDeg > 0 ? 1 : -1;
    // The direction of travel at the end point, which is the derivative of the position above,
    // reversed for a clockwise arc.
    const QPointF along(-std::sin(end) * sign, -std::cos(end) * sign);
    const QPointF radial(std::cos(end), -std::sin(end));
    QPainterPath tip;
    // The head reaches 0.75 of its size ahead of the end point and 0.35 behind it, and 0.75 to
    // each side. The thin outline below rounds its corners.
    tip.moveTo(at + along * head * 0.75);
    tip.lineTo(at - along * head * 0.35 + radial * head * 0.75);
    tip.lineTo(at - along * head * 0.35 - radial * head * 0.75);
    tip.closeSubpath();
    p.setPen(strokePen(color, width * 0.35));
    p.setBrush(color);
    p.drawPath(tip);
}

QPainterPath gearPath() {
    QPainterPath gear;
    const int teeth = 8;
    const QPointF c(50, 50);
    QPolygonF outline;
    for (int i = 0; i < teeth; ++i) {
        const qreal a = 360.0 / teeth * i;
        // Each tooth is a trapezoid given by angle and radius: wide at the root, 28 degrees at
        // radius 31, and narrow at the top, 17 degrees at 43. Teeth are 45 degrees apart, which
        // leaves 17 degrees of root between them.
        const qreal corners[4][2] = {{a - 14, 31}, {a - 8.5, 43}, {a + 8.5, 43}, {a + 14, 31}};
        for (const auto& corner : corners) {
            const qreal rad = qDegreesToRadians(corner[0]);
            outline << c + QPointF(std::cos(rad), std::sin(rad)) * corner[1];
        }
    }
    gear.addPolygon(outline);
    gear.closeSubpath();
    gear.addEllipse(c, 14, 14);
    // With the odd-even rule the inner circle is a hole and not a second filled shape; pinPath()
    // uses it in the same way.
    gear.setFillRule(Qt::OddEvenFill);
    return gear;
}

QPainterPath pinPath(QPointF centre, qreal r, qreal tipY, qreal hole) {
    QPainterPath pin;
    const qreal d = tipY - centre.y();
    // The angle at the centre between straight down and the point where a line from the tip
    // touches the circle, so the sides meet the arc without a kink. The tip must lie further from
    // the centre than r. For r = 28, a centre at 38 and a tip at 94, the ratio is 28 / 56 and the
    // angle 60 degrees.
    const qreal half = qRadiansToDegrees(std::acos(r / d));
    const QRectF rect(centre.x() - r, centre.y() - r, 2 * r, 2 * r);
    pin.moveTo(centre.x(), tipY);
    // In the same example the arc starts at -30 degrees and runs 240 degrees over the top. arcTo()
    // adds the line from the tip to its start, and closing the path adds the other side.
    pin.arcTo(rect, -90 + half, 360 - 2 * half);
    pin.closeSubpath();
    if (hole > 0) pin.addEllipse(centre, hole, hole);
    pin.setFillRule(Qt::OddEvenFill);
    return pin;
}

}  // namespace

QPainterPath heartPath(const QRectF& box) {
    QPainterPath h;
    auto at = [&](qreal x, qreal y) {
        // The outline is laid out on a grid of 100 by 94 and each axis is stretched on its own, so
        // a box of other proportions distorts the heart.
        return QPointF(box.left() + box.width() * x / 100, box.top() + box.height() * y / 94);
    };
    h.moveTo(at(50, 92));
    // The curves run from the bottom tip up the left side and down the right, mirrored about x =
    // 50: 22 pairs with 78 and 2 with 98. A change on one side needs its counterpart on the other.
    h.cubicTo(at(22, 70), at(2, 52), at(2, 30));
    h.cubicTo(at(2, 13), at(15, 2), at(29, 2));
    h.cubicTo(at(39, 2), at(46, 8), at(50, 16));
    h.cubicTo(at(54, 8), at(61, 2), at(71, 2));
    h.cubicTo(at(85, 2), at(98, 13), at(98, 30));
    h.cubicTo(at(98, 52), at(78, 70), at(50, 92));
    h.closeSubpath();
    return h;
}

void drawGlyph(QPainter& p, Glyph glyph, const QRectF& box, const QColor& color) {
    p.save();
    p.translate(box.topLeft());
    // From here on coordinates and pen widths are in hundredths of the box, so strokes grow with
    // the symbol; a box that is not square stretches both.
    p.scale(box.width() / 100.0, box.height() / 100.0);
    const QPen pen = strokePen(color, 9);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    switch (glyph) {
        case Glyph::List:
            for (int row = 0; row < 3; ++row) {
                const qreal y = 26 + row * 24;
                p.setPen(Qt::NoPen);
                p.setBrush(color);
                p.drawRoundedRect(QRectF(14, y - 7, 14, 14), 3, 3);
                p.setPen(pen);
                p.drawLine(QPointF(40, y), QPointF(86, y));
            }
            break;
        case Glyph::Clock:
            arcArrow(p, {52, 52}, 33, 232, 288, 8, 18, color);
            // arcArrow() leaves its own thin pen and a filled brush behind, so the pen is set
            // again for the hands.
            p.setPen(strokePen(color, 8));
            p.drawLine(QPointF(52, 52), QPointF(52, 32));
            p.drawLine(QPointF(52, 52), QPointF(66, 62));
            break;
        case Glyph::Gear:
            p.setPen(Qt::NoPen);
            p.setBrush(color);
            p.drawPath(gearPath());
            break;
        case Glyph::Pin:
            p.setPen(Qt::NoPen);
            p.setBrush(color);
            p.drawPath(pinPath({50, 38}, 28, 94, 11));
            break;
        case Glyph::Lightning: {
            const QPolygonF bolt{{60, 4}, {22, 56}, {46, 56}, {38, 96}, {78, 40}, {54, 40}, {64, 4}};
            p.setPen(strokePen(color, 4));
            p.setBrush(color);
            p.drawPolygon(bolt);
            break;
        }
        case Glyph::Door:
            p.drawPolyline(QPolygonF{{54, 16}, {22, 16}, {22, 84}, {54, 84}});
            p.drawLine(QPointF(42, 50), QPointF(84, 50));
            p.drawPolyline(QPolygonF{{68, 34}, {84, 50}, {68, 66}});
            break;
        case Glyph::Calendar:
            p.setPen(strokePen(color, 7));
            p.drawRoundedRect(QRectF(16, 22, 68, 64), 8, 8);
            p.setPen(Qt::NoPen);
            p.setBrush(color);
            p.drawRect(QRectF(16, 24, 68, 16));
            // Six day cells in two rows of three: the remainder gives the column and the whole
            // quotient the row. Cell 4 is column 1, row 1, at x = 44 and y = 65.
            for (int i = 0; i < 6; ++i)
                p.drawRoundedRect(QRectF(26 + (i % 3) * 18, 49 + (i / 3) * 16, 11, 10), 2, 2);
            p.setPen(strokePen(color, 8));
            p.drawLine(QPointF(34, 12), QPointF(34, 26));
            p.drawLine(QPointF(66, 12), QPointF(66, 26));
            break;
        case Glyph::ChevronLeft:
            p.setPen(strokePen(color, 13));
            p.drawPolyline(QPolygonF{{62, 16}, {30, 50}, {62, 84}});
            break;
        case Glyph::Undo: {
            QPainterPath shaft;
            shaft.moveTo(32, 42);
            shaft.lineTo(58, 42);
            shaft.cubicTo(76, 42, 86, 54, 86, 68);
            shaft.lineTo(86, 80);
            p.setPen(strokePen(color, 10));
            p.drawPath(shaft);
            p.setPen(strokePen(color, 5));
            p.setBrush(color);
            p.drawPolygon(QPolygonF{{12, 42}, {36, 22}, {36, 62}});
            break;
        }
        case Glyph::Play:
            p.setPen(strokePen(color, 8));
            p.setBrush(color);
            p.drawPolygon(QPolygonF{{36, 22}, {36, 78}, {80, 50}});
            break;
        case Glyph::Restart:
            // The negative sweep runs clockwise from 200 degrees to -90, so the arrow ends at the
            // bottom.
            arcArrow(p, {50, 52}, 32, 200, -290, 10, 22, color);
            break;
        case Glyph::Pause:
            p.setPen(Qt::NoPen);
            p.setBrush(color);
            p.drawRoundedRect(QRectF(26, 20, 16, 60), 5, 5);
            p.drawRoundedRect(QRectF(58, 20, 16, 60), 5, 5);
            break;
        case Glyph::Users: {
            auto person = [&](qreal cx, qreal scale, const QColor& c) {
                p.setPen(Qt::NoPen);
                p.setBrush(c);
                // A smaller figure also moves up a little: at 0.8 the head has radius 12 and its
                // centre at 34 instead of 36.
                p.drawEllipse(QPointF(cx, 36 - (1 - scale) * 10), 15 * scale, 15 * scale);
                QPainterPath body;
                const qreal w = 30 * scale;
                const qreal top = 58 - (1 - scale) * 10;
                body.moveTo(cx - w, 86);
                // Both control points lie at the height of top, and such a curve covers three
                // quarters of the way there: at full size the shoulders peak at 65 and not at 58,
                // which leaves a gap below the head.
                body.cubicTo(cx - w, top, cx + w, top, cx + w, 86);
                body.closeSubpath();
                p.drawPath(body);
            };
            // The paler figure goes first so that the one in front covers it where they overlap.
            person(64, 0.8, withAlpha(color, 150));
            person(42, 1.0, color);
            break;
        }
        case Glyph::Plus:
            p.setPen(strokePen(color, 13));
            p.drawLine(QPointF(50, 20), QPointF(50, 80));
            p.drawLine(QPointF(20, 50), QPointF(80, 50));
            break;
        case Glyph::Trash:
            p.setPen(strokePen(color, 8));
            p.drawLine(QPointF(20, 26), QPointF(80, 26));
            p.drawPolyline(QPolygonF{{40, 24}, {42, 14}, {58, 14}, {60, 24}});
            p.setPen(strokePen(color, 7));
            p.drawPolygon(QPolygonF{{28, 36}, {72, 36}, {67, 88}, {33, 88}});
            p.drawLine(QPointF(44, 48), QPointF(45, 76));
            p.drawLine(QPointF(56, 48), QPointF(55, 76));
            break;
        case Glyph::Info:
            p.setPen(Qt::NoPen);
            p.setBrush(color);
            p.drawEllipse(QPointF(50, 24), 9, 9);
            p.drawRoundedRect(QRectF(42, 40, 16, 46), 6, 6);
            break;
        case Glyph::Bluetooth:
            p.setPen(strokePen(color, 8));
            p.drawPolyline(QPolygonF{{28, 30}, {72, 68}, {50, 88}, {50, 12}, {72, 32}, {28, 70}});
            break;
        case Glyph::Search:
            p.setPen(strokePen(color, 10));
            p.drawEllipse(QPointF(42, 42), 24, 24);
            p.setPen(strokePen(color, 14));
            p.drawLine(QPointF(62, 62), QPointF(82, 82));
            break;
        case Glyph::Cross:
            p.setPen(strokePen(color, 13));
            p.drawLine(QPointF(28, 28), QPointF(72, 72));
            p.drawLine(QPointF(72, 28), QPointF(28, 72));
            break;
        case Glyph::StarPlus: {
            QPolygonF star;
            for (int i = 0; i < 10; ++i) {
                const qreal a = qDegreesToRadians(-90 + 36.0 * i);
                // Outer and inner points alternate every 36 degrees. Since y grows downwards, the
                // start at -90 degrees is the top point, at 44, 8.
                const qreal r = i % 2 == 0 ? 40 : 17;
                star << QPointF(44 + r * std::cos(a), 48 + r * std::sin(a));
            }
            p.setPen(strokePen(color, 5));
            p.setBrush(color);
            p.drawPolygon(star);
            p.setPen(strokePen(color, 8));
            p.drawLine(QPointF(82, 66), QPointF(82, 94));
            p.drawLine(QPointF(68, 80), QPointF(96, 80));
            break;
        }
        case Glyph::Walker:
            p.setPen(Qt::NoPen);
            p.setBrush(color);
            p.drawEllipse(QPointF(50, 18), 12, 12);
            p.drawRoundedRect(QRectF(36, 34, 28, 36), 12, 12);
            p.setPen(strokePen(color, 11));
            p.drawLine(QPointF(43, 66), QPointF(43, 88));
            p.drawLine(QPointF(57, 66), QPointF(57, 88));
            p.setPen(strokePen(color, 9));
            p.drawLine(QPointF(32, 42), QPointF(26, 62));
            p.drawLine(QPointF(68, 42), QPointF(74, 62));
            break;
        case Glyph::MapFold: {
            const QPolygonF map{{10, 24}, {37, 14}, {63, 24}, {90, 14},
                                {90, 76}, {63, 86}, {37, 76}, {10, 86}};
            p.setPen(strokePen(color, 7));
            p.setBrush(withAlpha(color, 60));
            p.drawPolygon(map);
            p.drawLine(QPointF(37, 14), QPointF(37, 76));
            p.drawLine(QPointF(63, 24), QPointF(63, 86));
            break;
        }
        case Glyph::Focus:
            p.setPen(strokePen(color, 8));
            for (int i = 0; i < 4; ++i) {
                const qreal sx = i % 2 ? 1 : -1;
                const qreal sy = i / 2 ? 1 : -1;
                // The signs pick one corner per turn, and both arms run from it towards the
                // middle: for i = 0 the corner is 14, 14 and the arms end at 32, 14 and 14, 32.
                const QPointF corner(50 + sx * 36, 50 + sy * 36);
                p.drawPolyline(QPolygonF{corner - QPointF(sx * 18, 0), corner, corner - QPointF(0, sy * 18)});
            }
            p.setPen(Qt::NoPen);
            p.setBrush(color);
            p.drawEllipse(QPointF(50, 50), 10, 10);
            break;
        case Glyph::Locate:
            p.setPen(strokePen(color, 7));
            p.drawEllipse(QPointF(50, 50), 26, 26);
            p.drawLine(QPointF(50, 8), QPointF(50, 22));
            p.drawLine(QPointF(50, 78), QPointF(50, 92));
            p.drawLine(QPointF(8, 50), QPointF(22, 50));
            p.drawLine(QPointF(78, 50), QPointF(92, 50));
            p.setPen(Qt::NoPen);
            p.setBrush(color);
            p.drawEllipse(QPointF(50, 50), 12, 12);
            break;
        case Glyph::Home: {
            p.setPen(strokePen(color, 9));
            p.drawPolyline(QPolygonF{{12, 50}, {50, 16}, {88, 50}});
            QPainterPath body;
            body.addRect(QRectF(26, 46, 48, 40));
            body.addRect(QRectF(44, 62, 13, 24));
            // The door overlaps the wall, and the odd-even rule turns it into an opening.
            body.setFillRule(Qt::OddEvenFill);
            p.setPen(Qt::NoPen);
            p.setBrush(color);
            p.drawPath(body);
            break;
        }
        case Glyph::Route: {
            QPainterPath road;
            road.moveTo(22, 80);
            road.cubicTo(70, 80, 30, 22, 78, 22);
            QPen dashed = strokePen(color, 7);
            // Dash lengths count in pen widths, so at width 7 they are 8.4 drawn and 11.2 free.
            // The round caps add 3.5 at each end, which leaves about 4 units visibly open.
            dashed.setDashPattern({1.2, 1.6});
            p.setPen(dashed);
            p.drawPath(road);
            p.setPen(Qt::NoPen);
            p.setBrush(color);
            p.drawEllipse(QPointF(22, 80), 10, 10);
            p.setPen(strokePen(color, 7));
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(QPointF(78, 22), 10, 10);
            break;
        }
        case Glyph::Flag:
            p.setPen(strokePen(color, 8));
            p.drawLine(QPointF(26, 10), QPointF(26, 92));
            p.setPen(strokePen(color, 4));
            p.setBrush(color);
            p.drawPolygon(QPolygonF{{30, 12}, {82, 28}, {30, 50}});
            break;
        case Glyph::Heart:
            p.setPen(Qt::NoPen);
            p.setBrush(color);
            p.drawPath(heartPath(QRectF(6, 10, 88, 82)));
            break;
        case Glyph::Bars:
            p.setPen(Qt::NoPen);
            p.setBrush(color);
            for (int i = 0; i < 4; ++i) {
                const qreal h = 26 + i * 18;
                // Heights go from 26 to 80 in steps of 18. Taking the height off 88 puts all four
                // bars on the same base line.
                p.drawRoundedRect(QRectF(12 + i * 21, 88 - h, 14, h), 3, 3);
            }
            break;
        case Glyph::Pencil: {
            p.translate(50, 50);
            // The pencil is drawn upright around the origin with its tip at 0, 44. The turn,
            // clockwise on the screen, takes the tip to the lower left, near 19, 81; the restore()
            // at the end undoes it.
            p.rotate(45);
            p.setPen(Qt::NoPen);
            p.setBrush(color);
            p.drawRoundedRect(QRectF(-11, -44, 22, 14), 4, 4);
            p.drawRect(QRectF(-11, -26, 22, 46));
            p.drawPolygon(QPolygonF{{-11, 24}, {11, 24}, {0, 44}});
            break;
        }
    }
    // Gives the caller back its pen, brush and transform, whichever symbol was drawn.
    p.restore();
}

void discIcon(QPainter& p, const QRectF& disc, const QColor& base, Glyph glyph, qreal glyphScale,
              qreal ring) {
    QPainterPath circle;
    circle.addEllipse(disc);
    // Offset and blur grow with the disc, and the blur is at least 1 so that a small disc keeps a
    // soft edge. The shadow reaches beyond the disc: at 100 units it is 3.5 lower with a blur of
    // 4, so about 16 units below need to be free.
    softShadow(p, circle, QPointF(0, disc.height() * 0.035), std::max(1, qRound(disc.width() * 0.035)),
               QColor(0, 0, 0, 110));
    QLinearGradient fill(disc.topLeft(), disc.bottomLeft());
    fill.setColorAt(0, base.lighter(122));
    fill.setColorAt(1, base.darker(112));
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawEllipse(disc);
    // A faint sheen on the upper half gives the flat disc a little volume.
    QLinearGradient sheen(disc.topLeft(), QPointF(disc.left(), disc.center().y()));
    sheen.setColorAt(0, QColor(255, 255, 255, 46));
    sheen.setColorAt(1, QColor(255, 255, 255, 0));
    p.setBrush(sheen);
    p.drawEllipse(
        disc.adjusted(disc.width() * 0.08, disc.height() * 0.04, -disc.width() * 0.08, -disc.height() * 0.5));
    if (ring > 0) {
        p.setPen(QPen(QColor(255, 255, 255, 235), ring));
        p.setBrush(Qt::NoBrush);
        // A pen draws half its width to each side of the line. Moving the line in by that half
        // keeps the ring inside the disc; a width of 4 moves it by 2.
        p.drawEllipse(disc.adjusted(ring / 2, ring / 2, -ring / 2, -ring / 2));
    }
    // The symbol's box is a square measured by the disc's width and centred on it, so the symbol
    // keeps its shape even if the disc is not round.
    const qreal side = disc.width() * glyphScale;
    drawGlyph(p, glyph, QRectF(disc.center().x() - side / 2, disc.center().y() - side / 2, side, side),
              palette::kWhite);
}

}  // namespace pacelink::artwork
