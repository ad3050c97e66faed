/*
 * Draws the map, street and no-imagery pictures into a QImage and encodes them in memory, and
 * decodes encoded polylines. For a map, positions become world pixels at zoom 0, a centre and zoom
 * are fitted when the request has no centre, and a power of two and an origin then turn world
 * pixels into picture pixels. A street picture depends on the size, heading and caption, not on
 * the location. No state is kept between calls.
 */
#include "MapPictures.h"

#include <QBuffer>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <numbers>

namespace pacelink::mapstub {

namespace {

constexpr double kTileSize = 256;

// The position in world pixels at zoom 0.
QPointF project(const LatLng& p) {
    // Keeps the logarithm below finite at the poles, where the sine is 1 or -1. The clamp takes
    // effect beyond about 89.2 degrees.
    const double sine = std::clamp(std::sin(p.lat * std::numbers::pi / 180), -0.9999, 0.9999);
    return {kTileSize * (p.lng + 180) / 360,
            kTileSize * (0.5 - std::log((1 + sine) / (1 - sine)) / (4 * std::numbers::pi))};
}

QByteArray encode(const QImage& image, const char* format, int quality) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, quality);
    return bytes;
}

void drawCaption(QPainter& p, const QRectF& area, const std::string& caption) {
    QFont font("DejaVu Sans");
    // A picture 640 high gets 29 pixel text in a band of 52.2, one 200 high the least size of 11.
    font.setPixelSize(std::max(11, static_cast<int>(area.height() / 22)));
    p.setFont(font);
    const QRectF band(area.left(), area.bottom() - font.pixelSize() * 1.8, area.width(),
                      font.pixelSize() * 1.8);
    p.fillRect(band, QColor(0, 0, 0, 150));
    p.setPen(Qt::white);
    p.drawText(band, Qt::AlignCenter, QString::fromStdString(caption));
}

// The zoom at which every point fits in the picture, and the centre of their box.
std::pair<LatLng, int> fit(const std::vector<LatLng>& points, int width, int height) {
    QRectF box(project(points.front()), QSizeF(0, 0));
    // QRectF's union skips null rectangles, so each point gets a tiny size; without it no point
    // would widen the box. The list must not be empty, because of front() above.
    for (const LatLng& point : points) box |= QRectF(project(point), QSizeF(1e-9, 1e-9));
    // Zooms out until the box takes at most 85 percent of both sides. A flat box 0.1 wide in a
    // picture 640 wide may take 544: zoom 13 gives 819, zoom 12 gives 410, so 12 is used. A single
    // point stays at 18, and 0 is accepted even if the box is still too large.
    int zoom = 18;
    while (zoom > 0 &&
           (box.width() * std::exp2(zoom) > width * 0.85 || box.height() * std::exp2(zoom) > height * 0.85)) {
        --zoom;
    }
    // The middle is taken in projected space and converted back, the inverse of project(). The
    // mean of the latitudes would lie off centre, since the projection stretches towards the
    // poles.
    const QPointF middle = box.center();
    const double lng = middle.x() / kTileSize * 360 - 180;
    const double n = std::numbers::pi * (1 - 2 * middle.y() / kTileSize);
    const double lat = std::atan(std::sinh(n)) * 180 / std::numbers::pi;
    return {{lat, lng}, zoom};
}

}  // namespace

QByteArray drawMap(const MapRequest& request) {
    QImage image(request.width, request.height, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);

    std::vector<LatLng> shown = request.path;
    shown.insert(shown.end(), request.markers.begin(), request.markers.end());
    LatLng centre = request.centre.value_or(LatLng{});
    int zoom = request.zoom;
    // A fitted zoom replaces the requested one.
    if (!request.centre && !shown.empty()) std::tie(centre, zoom) = fit(shown, request.width, request.height);
    const double scale = std::exp2(zoom);
    // The picture's top left corner in world pixels at this zoom, which puts the centre in the
    // middle.
    const QPointF origin = project(centre) * scale - QPointF(request.width / 2.0, request.height / 2.0);
    auto toPicture = [&](const LatLng& point) { return project(point) * scale - origin; };

    // Ground in the hybrid map's colours, with a street grid fixed to the world, so that the
    // picture moves as the centre does.
    QLinearGradient ground(0, 0, request.width, request.height);
    ground.setColorAt(0, QColor(0x4F, 0x5E, 0x3A));
    ground.setColorAt(1, QColor(0x6B, 0x64, 0x45));
    p.fillRect(image.rect(), ground);
    // With the origin at 1000 the remainder is 40, so the first line is at -40 and the next at 56.
    const double block = 96;
    p.setPen(QPen(QColor(0xD9, 0xCF, 0xA8, 150), 3));
    for (double x = -std::fmod(origin.x(), block); x < request.width; x += block)
        p.drawLine(QPointF(x, 0), QPointF(x, request.height));
    for (double y = -std::fmod(origin.y(), block); y < request.height; y += block)
        p.drawLine(QPointF(0, y), QPointF(request.width, y));

    if (request.path.size() > 1) {
        QPainterPath line(toPicture(request.path.front()));
        for (const LatLng& point : request.path) line.lineTo(toPicture(point));
        p.setPen(QPen(QColor(0xE5, 0x20, 0x2A), 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPath(line);
    }
    p.setPen(QPen(Qt::white, 2));
    for (std::size_t i = 0; i < request.markers.size(); ++i) {
        p.setBrush(i == 0 ? QColor(0x2F, 0x9E, 0x5B) : QColor(0xE5, 0x48, 0x4D));
        p.drawEllipse(toPicture(request.markers[i]), 9, 9);
    }
    if (request.centre) {
        p.setPen(QPen(QColor(255, 255, 255, 220), 2));
        const QPointF middle(request.width / 2.0, request.height / 2.0);
        p.drawLine(middle - QPointF(10, 0), middle + QPointF(10, 0));
        p.drawLine(middle - QPointF(0, 10), middle + QPointF(0, 10));
    }
    drawCaption(p, image.rect(), request.caption);
    p.end();
    return encode(image, "JPEG", 85);
}

QByteArray drawStreet(const StreetRequest& request) {
    QImage image(request.width, request.height, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const double horizon = request.height * 0.55;
    QLinearGradient sky(0, 0, 0, horizon);
    sky.setColorAt(0, QColor(0x5B, 0x9B, 0xD5));
    sky.setColorAt(1, QColor(0xCF, 0xE3, 0xF2));
    p.fillRect(QRectF(0, 0, request.width, horizon), sky);
    QLinearGradient field(0, horizon, 0, request.height);
    field.setColorAt(0, QColor(0x7A, 0x9A, 0x52));
    field.setColorAt(1, QColor(0x4C, 0x6B, 0x32));
    p.fillRect(QRectF(0, horizon, request.width, request.height - horizon), field);

    // Hills on the horizon that slide with the heading, so that each turn shows.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x5E, 0x74, 0x8C));
    const double shift = request.heading / 360.0 * request.width;
    // The hills stand a third of the width apart on a loop of 4/3 widths. The inner fmod can be
    // negative, so a loop is added and reduced again: at width 600 and heading 90, hill 0 goes
    // from -150 to 650, less 100 is 550. Hills wrap a sixth of the width outside the picture, more
    // than their radius of a seventh, so none jumps while visible.
    const double round = request.width * 4.0 / 3;
    for (int k = 0; k < 4; ++k) {
        const double x =
            std::fmod(std::fmod(k * round / 4 - shift, round) + round, round) - request.width / 6.0;
        p.drawEllipse(QPointF(x, horizon), request.width / 7.0, request.height / 10.0);
    }
    p.setBrush(QColor(0x55, 0x55, 0x5A));
    const QPointF road[] = {{request.width * 0.47, horizon},
                            {request.width * 0.53, horizon},
                            {request.width * 0.85, double(request.height)},
                            {request.width * 0.15, double(request.height)}};
    p.drawPolygon(road, 4);
    p.setPen(QPen(QColor(0xF2, 0xD2, 0x4B), 4, Qt::DashLine));
    p.drawLine(QPointF(request.width / 2.0, horizon), QPointF(request.width / 2.0, request.height));

    QFont font("DejaVu Sans");
    font.setPixelSize(std::max(14, request.height / 8));
    font.setBold(true);
    p.setFont(font);
    p.setPen(QColor(255, 255, 255, 230));
    static const char* const kCompass[] = {"N", "NE", "E", "SE", "S", "SW", "W", "NW"};
    // Adding 22 centres each name on its direction: 22 is still N, 23 is NE, and 338 gives 360 /
    // 45 = 8, which wraps to N.
    p.drawText(QRectF(0, request.height * 0.08, request.width, request.height * 0.2), Qt::AlignCenter,
               QString::fromLatin1(kCompass[((request.heading % 360 + 360) % 360 + 22) / 45 % 8]));
    drawCaption(p, image.rect(), request.caption);
    p.end();
    return encode(image, "JPEG", 85);
}

QByteArray drawNoImagery(int width, int height) {
    // One bit a pixel, so that even the largest picture packs into a few hundred bytes.
    QImage image(width, height, QImage::Format_Mono);
    // Both entries are the same grey, so the bits do not show. They are cleared all the same, as a
    // new image's memory is uninitialised and might not pack small.
    image.setColorTable({QColor(0xE4, 0xE3, 0xDF).rgb(), QColor(0xE4, 0xE3, 0xDF).rgb()});
    image.fill(0);
    return encode(image, "PNG", -1);
}

// Each value is a difference from the previous point, latitude first, so the totals in value carry
// over. Empty text gives an empty list; text that ends inside a value or after a latitude gives
// nothing.
std::optional<std::vector<LatLng>> decodePolyline(const std::string& text) {
    std::vector<LatLng> points;
    long value[2] = {0, 0};
    std::size_t at = 0;
    while (at < text.size()) {
        for (long& coordinate : value) {
            long result = 0;
            int shift = 0;
            int chunk = 0;
            do {
                if (at >= text.size() || shift > 30) return std::nullopt;
                chunk = static_cast<unsigned char>(text[at++]) - 63;
                if (chunk < 0 || chunk > 63) return std::nullopt;
                // Five bits a character, lowest group first; 0x20 means that more follow. The
                // result's lowest bit is the sign: "A" is 65 - 63 = 2, giving 1 or 0.00001
                // degrees, and "@" is 1, giving ~0 = -1.
                result |= static_cast<long>(chunk & 0x1F) << shift;
                shift += 5;
            } while (chunk >= 0x20);
            coordinate += (result & 1) ? ~(result >> 1) : (result >> 1);
        }
        points.push_back({value[0] / 1e5, value[1] / 1e5});
    }
    return points;
}

}  // namespace pacelink::mapstub
