#include "desktop/canvas/TreePainter.h"

#include <QFileInfo>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QImageReader>
#include <QPolygonF>
#include <QStringList>
#include <QTextOption>
#include <QTransform>
#include <algorithm>
#include <cmath>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "desktop/canvas/TreeSignature.h"
#include "engine/display/ImageVariants.h"
#include "engine/display/SevenSegment.h"

namespace pacelink::desktop {

namespace {

// The picture caches hold this many window-fulls of pixels before they start again: a
// screen draws its background and a few window-fulls of pictures at most, and a scale
// animation that makes a new size every frame must not grow them without end. A small
// window still keeps the largest sprite sheet (11 MB) and a screen beside it.
constexpr std::int64_t kWindowFullsCached = 8;
constexpr std::int64_t kLeastScaledBudgetBytes = 16LL * 1024 * 1024;
constexpr std::int64_t kLeastSheetBudgetBytes = 32LL * 1024 * 1024;
// Of the pictures that the window no longer draws, the most recently drawn are kept up to
// this share of the window's pixels: a pressed button's picture and small icons, not a
// background.
constexpr std::int64_t kUndrawnWindowDivisor = 2;
// The record of when each file was last drawn is pruned past this many files, which only a
// long run through many downloaded pictures reaches.
constexpr std::size_t kDrawnRecordLimit = 1024;
constexpr std::size_t kTextBudget = 4000;
// Pictures larger than this many pixels a side are not drawn: only a broken scale asks it.
constexpr int kLargestSide = 16384;

QColor toColor(const display::Color& color, double opacity = 1) {
    auto unit = [](double v) { return std::clamp(v, 0.0, 1.0); };
    return QColor::fromRgbF(static_cast<float>(unit(color.r)), static_cast<float>(unit(color.g)),
                            static_cast<float>(unit(color.b)), static_cast<float>(unit(color.a) * opacity));
}

bool isFontFile(const std::string& font) {
    const QString suffix = QFileInfo(QString::fromStdString(font)).suffix().toLower();
    return suffix == "ttf" || suffix == "otf";
}

QImage greyscale(const QImage& source) {
    QImage out = source.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < out.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            const int grey = qGray(line[x]);
            line[x] = qRgba(grey, grey, grey, qAlpha(line[x]));
        }
    }
    return out;
}

// Erases the entries of `cache` whose file was not drawn at the measure `now`, but keeps the
// most recently drawn of them up to `keepBytes`; gives the bytes erased.
template <class Cache>
std::int64_t eraseUndrawn(Cache& cache, const std::unordered_map<std::string, std::uint64_t>& lastDrawn,
                          std::uint64_t now, std::int64_t keepBytes) {
    std::vector<std::pair<std::uint64_t, typename Cache::iterator>> undrawn;
    for (auto entry = cache.begin(); entry != cache.end(); ++entry) {
        const auto found = lastDrawn.find(entry->second.path);
        const std::uint64_t when = found == lastDrawn.end() ? 0 : found->second;
        if (when != now) undrawn.emplace_back(when, entry);
    }
    std::sort(undrawn.begin(), undrawn.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    std::int64_t kept = 0;
    std::int64_t dropped = 0;
    for (const auto& [when, entry] : undrawn) {
        if (kept + entry->second.bytes <= keepBytes) {
            kept += entry->second.bytes;
            continue;
        }
        dropped += entry->second.bytes;
        cache.erase(entry);
    }
    return dropped;
}

bool isOpaque(const QImage& image) {
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x) {
            if (qAlpha(line[x]) != 255) return false;
        }
    }
    return true;
}

// The proportions of a seven-segment digit, as fractions of the font size.
constexpr double kDigitSideBearing = 0.08;
constexpr double kDigitHeight = 0.84;
constexpr double kSegmentThickness = 0.11;
constexpr double kSegmentGap = 0.02;
// Unlit segments glow faintly, as on a real panel, which also shows the fixed cells.
constexpr double kUnlitOpacity = 0.07;

// A bar with pointed ends from `from` to `to`, which share an x or a y, `thickness` across.
QPolygonF segmentBar(QPointF from, QPointF to, double thickness) {
    const double half = thickness / 2;
    if (from.y() == to.y()) {
        return QPolygonF({from,
                          {from.x() + half, from.y() - half},
                          {to.x() - half, to.y() - half},
                          to,
                          {to.x() - half, to.y() + half},
                          {from.x() + half, from.y() + half}});
    }
    return QPolygonF({from,
                      {from.x() + half, from.y() + half},
                      {to.x() + half, to.y() - half},
                      to,
                      {to.x() - half, to.y() - half},
                      {from.x() - half, from.y() + half}});
}

// Draws the seven segments of one digit in `box`, the lit ones in full.
void paintDigit(QPainter& p, const QRectF& box, double thickness, std::uint8_t lit, double opacity) {
    const double gap = thickness * kSegmentGap / kSegmentThickness;
    const double left = box.left() + thickness / 2;
    const double right = box.right() - thickness / 2;
    const double top = box.top() + thickness / 2;
    const double middle = box.center().y();
    const double bottom = box.bottom() - thickness / 2;
    const struct {
        display::Segment segment;
        QPointF from, to;
    } bars[] = {
        {display::kSegmentTop, {left + gap, top}, {right - gap, top}},
        {display::kSegmentUpperRight, {right, top + gap}, {right, middle - gap}},
        {display::kSegmentLowerRight, {right, middle + gap}, {right, bottom - gap}},
        {display::kSegmentBottom, {left + gap, bottom}, {right - gap, bottom}},
        {display::kSegmentLowerLeft, {left, middle + gap}, {left, bottom - gap}},
        {display::kSegmentUpperLeft, {left, top + gap}, {left, middle - gap}},
        {display::kSegmentMiddle, {left + gap, middle}, {right - gap, middle}},
    };
    for (const auto& bar : bars) {
        p.setOpacity((lit & bar.segment) != 0 ? opacity : opacity * kUnlitOpacity);
        p.drawPolygon(segmentBar(bar.from, bar.to, thickness));
    }
}

int horizontalFlags(display::TextAlign align) {
    switch (align) {
        case display::TextAlign::Left:
            return Qt::AlignLeft;
        case display::TextAlign::Right:
            return Qt::AlignRight;
        case display::TextAlign::Center:
            break;
    }
    return Qt::AlignHCenter;
}

}  // namespace

QRectF TreePainter::Map::apply(const display::Bounds& b) const {
    const double x1 = tx + sx * b.xMin;
    const double x2 = tx + sx * b.xMax;
    const double y1 = ty + sy * b.yMin;
    const double y2 = ty + sy * b.yMax;
    return QRectF(QPointF(std::min(x1, x2), std::min(y1, y2)), QPointF(std::max(x1, x2), std::max(y1, y2)));
}

void handBackFreedMemory() {
#ifdef __GLIBC__
    // The C library keeps freed memory inside its heap for the next allocations, and a
    // screen that stands still makes none; the pixels let go are handed back to the system
    // instead.
    malloc_trim(0);
#endif
}

TreePainter::TreePainter(std::string resourceDir, ports::Log& log)
    : resourceDir_(std::move(resourceDir)), log_(log) {}

void TreePainter::clearCaches() {
    sheets_.clear();
    sheetBytes_ = 0;
    scaled_.clear();
    scaledBytes_ = 0;
    fileSizes_.clear();
    unreadable_.clear();
    lastDrawn_.clear();
    texts_.clear();
    textUses_.clear();
}

void TreePainter::paint(QPainter& painter, const display::Group& root, const Letterbox& box,
                        const QRectF& area, const QRegion& dirty, double pixelRatio,
                        const PaintLayers& layers) {
    painter_ = &painter;
    dirtyRects_.clear();
    for (const QRect& rect : dirty) dirtyRects_.emplace_back(rect);
    dirty_ = QRectF(dirty.boundingRect());
    pixelRatio_ = pixelRatio > 0 ? pixelRatio : 1;
    density_ = display::variantDensityFor(box.scale * pixelRatio_);
    windowBytes_ = static_cast<std::int64_t>(area.width() * pixelRatio_ * area.height() * pixelRatio_ * 4);
    // Only between paints: while one runs, callers hold references into the cache.
    if (sheetBytes_ > std::max(kLeastSheetBudgetBytes, kWindowFullsCached * windowBytes_)) {
        sheets_.clear();
        sheetBytes_ = 0;
    }
    const bool above = layers.part == PaintLayers::Part::Above && layers.under != nullptr;
    for (const QRectF& rect : dirtyRects_) {
        const QRectF part = area.intersected(rect);
        if (!above) {
            painter.fillRect(part, Qt::black);
            continue;
        }
        // A picture without transparency is copied, not blended, under a clip of one
        // rectangle.
        painter.setClipRect(part);
        painter.drawImage(part, *layers.under,
                          QRectF(part.topLeft() * pixelRatio_, part.size() * pixelRatio_));
    }
    const Map map{box.scale, box.scale, box.offsetX, box.offsetY};
    bool passedSplit = false;
    forEachShape(
        root, map, 1, std::nullopt,
        [&](const display::Object& shape, const Map& at, double alpha, const std::optional<QRectF>& clip) {
            const bool drawn = layers.part == PaintLayers::Part::All ||
                               (layers.part == PaintLayers::Part::UpTo ? !passedSplit : passedSplit);
            if (&shape == layers.split) passedSplit = true;
            if (!drawn || (clip && !clip->intersects(dirty_))) return;
            clip_ = clip;
            paintShape(shape, at, alpha);
        });
    clip_.reset();
    painter.setClipping(false);
    painter.setOpacity(1);
    painter_ = nullptr;
}

template <class Draw>
void TreePainter::eachDirtyRect(const QRectF& reach, const Draw& draw) {
    // Pictures land on whole device pixels and smooth edges spill a little past a shape's
    // box; a rectangle that meets only that spill still needs the shape drawn into it.
    const double pad = 1 + 1 / pixelRatio_;
    const QRectF padded = reach.adjusted(-pad, -pad, pad, pad);
    for (const QRectF& rect : dirtyRects_) {
        if (!rect.intersects(padded)) continue;
        const QRectF clip = clip_ ? rect.intersected(*clip_) : rect;
        if (clip.isEmpty()) continue;
        painter_->setClipRect(clip);
        draw(clip);
    }
}

template <class Visit>
void TreePainter::forEachShape(const display::Object& object, const Map& parent, double opacity,
                               const std::optional<QRectF>& clip, const Visit& visit) {
    if (!object.isVisible || object.alpha <= 0) return;
    const double alpha = opacity * std::min(1.0, object.alpha);
    const Map map = parent.inner(object);
    if (object.kind() != display::Kind::Group) {
        visit(object, map, alpha, clip);
        return;
    }
    const auto& group = static_cast<const display::Group&>(object);
    std::optional<QRectF> inner = clip;
    if (group.clip) {
        const QRectF box = map.apply(*group.clip);
        inner = clip ? clip->intersected(box) : box;
        // Nothing inside a group clipped to nothing can draw.
        if (inner->isEmpty()) return;
    }
    for (const auto& child : group.children()) forEachShape(*child, map, alpha, inner, visit);
}

void TreePainter::paintShape(const display::Object& object, const Map& map, double opacity) {
    switch (object.kind()) {
        case display::Kind::Group:
            break;
        case display::Kind::Rect:
            paintRect(static_cast<const display::Rect&>(object), map, opacity);
            break;
        case display::Kind::Image:
            paintImage(static_cast<const display::Image&>(object), map, opacity);
            break;
        case display::Kind::Text:
            paintText(static_cast<const display::Text&>(object), map, opacity);
            break;
        case display::Kind::Sprite:
            paintSprite(static_cast<const display::Sprite&>(object), map, opacity);
            break;
    }
}

void TreePainter::paintRect(const display::Rect& rect, const Map& map, double opacity) {
    const QRectF box = map.apply(rect.localBounds());
    const double unit = std::min(std::abs(map.sx), std::abs(map.sy));
    const double stroke = rect.strokeWidth > 0 ? rect.strokeWidth * unit : 0;
    const QRectF reach = box.adjusted(-stroke, -stroke, stroke, stroke);
    if (box.isEmpty() || !reach.intersects(dirty_)) return;
    QPainter& p = *painter_;
    p.setOpacity(opacity);
    const QColor fill = toColor(rect.fill);
    const double radius = std::min(rect.cornerRadius * unit, std::min(box.width(), box.height()) / 2);
    if (radius <= 0 && stroke <= 0) {
        // The common case of a plain panel takes the fast path.
        if (fill.alpha() > 0) eachDirtyRect(box, [&](const QRectF&) { p.fillRect(box, fill); });
        return;
    }
    // Away from its corners and its edge a rounded panel covers every pixel in full, where a
    // plain fill gives the same pixels as the curve's rasteriser at a fraction of its cost: a
    // chart that scrolls over a panel redraws a few small rectangles in its middle every frame.
    const double inset = 1 + 1 / pixelRatio_;
    const QRectF across = QRectF(box.left(), box.top() + radius, box.width(), box.height() - 2 * radius)
                              .adjusted(inset, inset, -inset, -inset);
    const QRectF down = QRectF(box.left() + radius, box.top(), box.width() - 2 * radius, box.height())
                            .adjusted(inset, inset, -inset, -inset);
    const bool solid = stroke <= 0 && fill.alpha() > 0;
    eachDirtyRect(reach, [&](const QRectF& clip) {
        if (solid && (across.contains(clip) || down.contains(clip))) {
            p.fillRect(box, fill);
            return;
        }
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setBrush(fill.alpha() > 0 ? QBrush(fill) : QBrush(Qt::NoBrush));
        if (stroke > 0) {
            QPen pen(toColor(rect.stroke));
            pen.setWidthF(stroke);
            pen.setJoinStyle(Qt::MiterJoin);
            p.setPen(pen);
        } else {
            p.setPen(Qt::NoPen);
        }
        if (radius > 0) {
            p.drawRoundedRect(box, radius, radius);
        } else {
            p.drawRect(box);
        }
        p.setRenderHint(QPainter::Antialiasing, false);
    });
}

const TreePainter::Picture& TreePainter::sheetPicture(const std::string& path, int density) {
    const std::string key = std::to_string(density) + '|' + path;
    if (auto found = sheets_.find(key); found != sheets_.end()) return found->second.picture;
    Sheet read{load(path, density), path, 0};
    read.bytes = read.picture.image.sizeInBytes();
    sheetBytes_ += read.bytes;
    return sheets_.emplace(key, std::move(read)).first->second.picture;
}

QString TreePainter::fileOf(const std::string& path) const {
    // A full path names a file the app wrote itself, such as a downloaded map picture.
    if (!path.empty() && path.front() == '/') return QString::fromStdString(path);
    return QString::fromStdString(resourceDir_ + "/" + path);
}

const TreePainter::FileSizes& TreePainter::fileSizes(const std::string& path) {
    if (auto found = fileSizes_.find(path); found != fileSizes_.end()) return found->second;
    FileSizes sizes;
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        const int density = 1 << i;
        const std::string variant = display::variantPath(path, density);
        const QString file = fileOf(variant);
        // Most pictures have no variants, so a variant that is not there is no news. Only
        // the header is read here; the plain file's own faults are told when it is loaded.
        if (!QFileInfo::exists(file)) continue;
        sizes[i] = QImageReader(file).size();
        if (!sizes[i].isValid() && density > 1) log_.write("image unreadable: " + variant);
    }
    return fileSizes_.emplace(path, sizes).first->second;
}

int TreePainter::densityToCover(const std::string& path, QSize need) {
    const FileSizes& sizes = fileSizes(path);
    int largest = 1;
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        const int density = 1 << i;
        if (density > density_) break;
        if (!sizes[i].isValid()) continue;
        largest = density;
        // A pixel short is a rounding of the box, not a picture too small for it.
        if (sizes[i].width() + 1 >= need.width() && sizes[i].height() + 1 >= need.height()) return density;
    }
    return largest;
}

TreePainter::Picture TreePainter::load(const std::string& path, int density) {
    if (unreadable_.contains(path)) return {};
    for (; density > 1; density /= 2) {
        const std::string variant = display::variantPath(path, density);
        const QString file = fileOf(variant);
        // Most pictures have no variants, so a variant that is not there is no news.
        if (!QFileInfo::exists(file)) continue;
        QImage image;
        if (image.load(file)) return {std::move(image), density};
        log_.write("image unreadable: " + variant);
    }
    QImage image;
    if (!image.load(fileOf(path))) {
        log_.write("image not found or unreadable: " + path);
        unreadable_.insert(path);
    }
    return {std::move(image), 1};
}

void TreePainter::blit(const std::string& path, display::FillEffect effect, const QRect& source,
                       const QRectF& target, const Map& map, double opacity) {
    if (target.isEmpty() || !target.intersects(dirty_)) return;
    const int width = static_cast<int>(std::lround(target.width() * pixelRatio_));
    const int height = static_cast<int>(std::lround(target.height() * pixelRatio_));
    if (width <= 0 || height <= 0 || width > kLargestSide || height > kLargestSide) return;
    const bool mirrorX = map.sx < 0;
    const bool mirrorY = map.sy < 0;
    std::string key = path;
    key += '|';
    key += std::to_string(density_) + '|' + std::to_string(static_cast<int>(effect)) + '|' +
           std::to_string(source.x()) + ',' + std::to_string(source.y()) + ',' +
           std::to_string(source.width()) + ',' + std::to_string(source.height()) + '|' +
           std::to_string(width) + 'x' + std::to_string(height) + '|' + (mirrorX ? 'h' : '-') +
           (mirrorY ? 'v' : '-');
    auto found = scaled_.find(key);
    if (found == scaled_.end()) {
        // A whole picture is read from the smallest file that has the pixels it is drawn
        // at, and let go once scaled; a piece of a sheet is cut in the coordinates of the
        // file its caller chose.
        QImage piece = source.isNull() ? load(path, densityToCover(path, QSize(width, height))).image
                                       : sheetPicture(path, density_).image.copy(source);
        if (piece.isNull()) return;
        if (effect == display::FillEffect::Greyscale) piece = greyscale(piece);
        QImage sized = piece.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        if (mirrorX || mirrorY) sized = sized.mirrored(mirrorX, mirrorY);
        // A picture without transparency is kept in a format without it: drawing it is then a
        // copy, not a blend.
        if (sized.hasAlphaChannel() && isOpaque(sized)) sized = sized.convertToFormat(QImage::Format_RGB32);
        Scaled kept{QPixmap::fromImage(std::move(sized)), path,
                    static_cast<std::int64_t>(width) * height * 4};
        if (scaledBytes_ + kept.bytes >
            std::max(kLeastScaledBudgetBytes, kWindowFullsCached * windowBytes_)) {
            scaled_.clear();
            scaledBytes_ = 0;
        }
        scaledBytes_ += kept.bytes;
        found = scaled_.emplace(std::move(key), std::move(kept)).first;
    }
    // A picture of the same pixels serves any pixel ratio that asks for that many; the ratio
    // only says how many of them make a window unit, and it changes when the window moves to
    // another screen.
    QPixmap& pixmap = found->second.pixmap;
    pixmap.setDevicePixelRatio(pixelRatio_);
    painter_->setOpacity(opacity);
    // Whole device pixels keep the blit exact and sharp.
    const QPointF corner(std::round(target.x() * pixelRatio_) / pixelRatio_,
                         std::round(target.y() * pixelRatio_) / pixelRatio_);
    eachDirtyRect(QRectF(corner, QSizeF(pixmap.size()) / pixelRatio_),
                  [&](const QRectF&) { painter_->drawPixmap(corner, pixmap); });
}

void TreePainter::paintImage(const display::Image& image, const Map& map, double opacity) {
    const QRectF target = map.apply(image.localBounds());
    blit(image.path, image.fillEffect, QRect(), target, map, opacity);
}

void TreePainter::paintSprite(const display::Sprite& sprite, const Map& map, double opacity) {
    const display::SpriteSheet& sheet = sprite.sheet();
    const display::SpriteFrame* rect = sprite.frameRect();
    // A sheet cut by rectangles has nothing to show for a frame it does not list.
    if (rect == nullptr && (!sheet.frames.empty() || sheet.frameWidth <= 0 || sheet.frameHeight <= 0)) return;
    const QRectF target = map.apply(sprite.pictureBounds());
    if (target.isEmpty() || !target.intersects(dirty_)) return;
    const Picture& picture = sheetPicture(sheet.image, density_);
    const QImage& image = picture.image;
    if (image.isNull()) return;
    // The sheet may be stored at another resolution than its descriptor states, and a
    // variant holds more pixels still; the frames are given in the descriptor's units.
    const double sheetWidth =
        sheet.sheetWidth > 0 ? sheet.sheetWidth : static_cast<double>(image.width()) / picture.density;
    const double sheetHeight =
        sheet.sheetHeight > 0 ? sheet.sheetHeight : static_cast<double>(image.height()) / picture.density;
    QRectF cut;
    if (rect != nullptr) {
        cut = QRectF(rect->x, rect->y, rect->width, rect->height);
    } else {
        const int columns = std::max(1, static_cast<int>(sheetWidth) / sheet.frameWidth);
        const int index = std::max(0, sprite.sheetFrame() - 1);
        cut = QRectF((index % columns) * sheet.frameWidth, (index / columns) * sheet.frameHeight,
                     sheet.frameWidth, sheet.frameHeight);
    }
    // The edges are rounded, not the size, so that frames side by side meet without a gap.
    const double kx = image.width() / sheetWidth;
    const double ky = image.height() / sheetHeight;
    const QPoint topLeft(static_cast<int>(std::lround(cut.left() * kx)),
                         static_cast<int>(std::lround(cut.top() * ky)));
    const QPoint bottomRight(static_cast<int>(std::lround(cut.right() * kx)),
                             static_cast<int>(std::lround(cut.bottom() * ky)));
    const QRect source(topLeft, QSize(bottomRight.x() - topLeft.x(), bottomRight.y() - topLeft.y()));
    if (source.isEmpty() || !image.rect().contains(source)) return;
    blit(sheet.image, display::FillEffect::None, source, target, map, opacity);
}

QString TreePainter::fontFamily(const std::string& font) {
    if (font.empty()) return QString();
    if (auto found = families_.find(font); found != families_.end()) return found->second;
    QString family;
    if (isFontFile(font)) {
        const QString file = QString::fromStdString(resourceDir_ + "/" + font);
        const int id = QFontDatabase::addApplicationFont(file);
        const QStringList names = id >= 0 ? QFontDatabase::applicationFontFamilies(id) : QStringList();
        if (names.isEmpty()) {
            log_.write("font not found or unreadable: " + font + "; the system font is used");
        } else {
            family = names.front();
        }
    } else {
        family = QString::fromStdString(font);
    }
    return families_.emplace(font, family).first->second;
}

const TreePainter::TextBlock& TreePainter::textBlock(const display::Text& text, int pixelSize, double wrap) {
    // Every measure and paint looks up every text, and most stay the same from frame to
    // frame: comparing what chose a text's block last time is cheaper than building its key.
    // A new text at the address of one gone is compared just the same.
    if (const auto used = textUses_.find(&text); used != textUses_.end()) {
        const TextUse& use = used->second;
        if (use.pixelSize == pixelSize && use.wrap == wrap && use.align == text.align &&
            use.text == text.text && use.font == text.font)
            return *use.block;
    }
    if (textUses_.size() >= kTextBudget) textUses_.clear();
    const TextBlock& block = findTextBlock(text, pixelSize, wrap);
    textUses_[&text] = TextUse{text.text, text.font, pixelSize, wrap, text.align, &block};
    return block;
}

const TreePainter::TextBlock& TreePainter::findTextBlock(const display::Text& text, int pixelSize,
                                                         double wrap) {
    std::string key = text.font;
    key += '|' + std::to_string(pixelSize) + '|' + std::to_string(std::lround(wrap * 8)) + '|' +
           std::to_string(static_cast<int>(text.align)) + '|' + text.text;
    if (auto found = texts_.find(key); found != texts_.end()) return found->second;
    if (texts_.size() >= kTextBudget) {
        texts_.clear();
        textUses_.clear();
    }
    TextBlock block;
    const QString content = QString::fromStdString(text.text);
    const QString family = fontFamily(text.font);
    if (!family.isEmpty()) block.font.setFamily(family);
    block.font.setPixelSize(pixelSize);
    const QFontMetricsF metrics(block.font);
    if (wrap > 0) {
        const QRectF bounds = metrics.boundingRect(QRectF(0, 0, wrap, 1e6), Qt::TextWordWrap, content);
        block.width = wrap;
        block.height = bounds.height();
    } else {
        const QStringList lines = content.split('\n');
        for (const QString& line : lines)
            block.width = std::max(block.width, metrics.horizontalAdvance(line));
        block.height = metrics.height() * static_cast<double>(lines.size());
    }
    // Laid out once: a text that stays the same is only drawn from then on.
    QTextOption option(static_cast<Qt::Alignment>(horizontalFlags(text.align)));
    option.setWrapMode(wrap > 0 ? QTextOption::WordWrap : QTextOption::NoWrap);
    block.layout.setText(content);
    block.layout.setTextFormat(Qt::PlainText);
    block.layout.setTextOption(option);
    block.layout.setTextWidth(block.width);
    block.layout.prepare(QTransform(), block.font);
    return texts_.emplace(std::move(key), std::move(block)).first->second;
}

QRectF TreePainter::glyphReach(const QRectF& box, const TextBlock& block) {
    // Glyphs may reach past their advance and line height: a third of the size more.
    const double overhang = block.font.pixelSize() / 3.0;
    return box.adjusted(-overhang, -overhang, overhang, overhang);
}

const TreePainter::TextBlock* TreePainter::placeText(const display::Text& text, const Map& map, QRectF& box) {
    if (text.text.empty() || text.fontSize <= 0) return nullptr;
    const int pixelSize = static_cast<int>(std::lround(text.fontSize * std::abs(map.sy)));
    if (pixelSize <= 0) return nullptr;
    const double wrap = text.wrapWidth > 0 ? text.wrapWidth * std::abs(map.sx) : 0;
    const TextBlock& block = textBlock(text, pixelSize, wrap);
    box = QRectF(map.tx - text.anchorX * block.width, map.ty - text.anchorY * block.height, block.width,
                 block.height);
    return &block;
}

void TreePainter::paintSegments(const display::Text& text, const Map& map, double opacity) {
    const QRectF box = map.apply(text.localBounds());
    if (box.isEmpty() || !box.intersects(dirty_)) return;
    const double across = text.fontSize * std::abs(map.sx);
    const double down = text.fontSize * std::abs(map.sy);
    const double thickness = kSegmentThickness * std::min(across, down);
    const double top = box.center().y() - kDigitHeight * down / 2;
    QPainter& p = *painter_;
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(Qt::NoPen);
    p.setBrush(toColor(text.color));
    const auto dot = [&](double x, double y) {
        p.setOpacity(opacity);
        p.drawRect(QRectF(x - thickness / 2, y - thickness / 2, thickness, thickness));
    };
    const std::vector<display::SegmentCell> cells = display::sevenSegmentCells(text.text);
    eachDirtyRect(box, [&](const QRectF&) {
        for (const display::SegmentCell& cell : cells) {
            const double left = box.left() + cell.left * across;
            const double middle = left + cell.width * across / 2;
            switch (cell.kind) {
                case display::CellKind::Digit: {
                    const double bearing = kDigitSideBearing * across;
                    const QRectF digit(left + bearing, top, cell.width * across - 2 * bearing,
                                       kDigitHeight * down);
                    paintDigit(p, digit, thickness, cell.lit, opacity);
                    break;
                }
                case display::CellKind::Colon:
                    dot(middle, top + kDigitHeight * down * 0.3);
                    dot(middle, top + kDigitHeight * down * 0.7);
                    break;
                case display::CellKind::Point:
                    dot(middle, top + kDigitHeight * down - thickness / 2);
                    break;
            }
        }
    });
    p.setRenderHint(QPainter::Antialiasing, false);
}

void TreePainter::paintText(const display::Text& text, const Map& map, double opacity) {
    if (text.drawsSegments()) {
        paintSegments(text, map, opacity);
        return;
    }
    QRectF box;
    const TextBlock* block = placeText(text, map, box);
    if (!block) return;
    const QRectF reach = glyphReach(box, *block);
    if (!reach.intersects(dirty_)) return;
    QPainter& p = *painter_;
    p.setOpacity(opacity);
    p.setFont(block->font);
    p.setPen(toColor(text.color));
    eachDirtyRect(reach, [&](const QRectF&) { p.drawStaticText(box.topLeft(), block->layout); });
}

std::vector<PaintedLeaf> TreePainter::measure(const display::Group& root, const Letterbox& box,
                                              double pixelRatio) {
    pixelRatio_ = pixelRatio > 0 ? pixelRatio : 1;
    ++measures_;
    std::vector<PaintedLeaf> leaves;
    // The same walk as painting, so that exactly what is drawn is measured.
    forEachShape(
        root, Map{box.scale, box.scale, box.offsetX, box.offsetY}, 1, std::nullopt,
        [&](const display::Object& shape, const Map& map, double alpha, const std::optional<QRectF>& clip) {
            const QRectF reach = clip ? reachOf(shape, map).intersected(*clip) : reachOf(shape, map);
            if (reach.isEmpty()) return;
            if (shape.kind() == display::Kind::Image) {
                lastDrawn_[static_cast<const display::Image&>(shape).path] = measures_;
            } else if (shape.kind() == display::Kind::Sprite) {
                lastDrawn_[static_cast<const display::Sprite&>(shape).sheet().image] = measures_;
            }
            Hasher look;
            addLook(shape, look);
            look.add(map.sx);
            look.add(map.sy);
            look.add(map.tx);
            look.add(map.ty);
            look.add(alpha);
            leaves.push_back({&shape, look.value(), reach});
        });
    dropUndrawn();
    return leaves;
}

void TreePainter::dropUndrawn() {
    const std::int64_t keepBytes = windowBytes_ / kUndrawnWindowDivisor;
    const std::int64_t scaledDropped = eraseUndrawn(scaled_, lastDrawn_, measures_, keepBytes);
    const std::int64_t sheetsDropped = eraseUndrawn(sheets_, lastDrawn_, measures_, keepBytes);
    scaledBytes_ -= scaledDropped;
    sheetBytes_ -= sheetsDropped;
    // This runs only when a screen's pictures went.
    if (scaledDropped + sheetsDropped > 0) handBackFreedMemory();
    if (lastDrawn_.size() > kDrawnRecordLimit) {
        std::erase_if(lastDrawn_, [this](const auto& entry) { return entry.second != measures_; });
    }
}

QRectF TreePainter::reachOf(const display::Object& object, const Map& map) {
    // Pictures are placed on whole device pixels and smooth edges spill over a little; a
    // window unit and a device pixel more on every side covers both.
    const double pad = 1 + 1 / pixelRatio_;
    switch (object.kind()) {
        case display::Kind::Rect: {
            const auto& rect = static_cast<const display::Rect&>(object);
            const QRectF box = map.apply(rect.localBounds());
            if (box.isEmpty()) return {};
            const double stroke =
                rect.strokeWidth > 0 ? rect.strokeWidth * std::min(std::abs(map.sx), std::abs(map.sy)) : 0;
            return box.adjusted(-stroke - pad, -stroke - pad, stroke + pad, stroke + pad);
        }
        case display::Kind::Text: {
            const auto& text = static_cast<const display::Text&>(object);
            if (text.drawsSegments()) {
                const QRectF box = map.apply(text.localBounds());
                return box.isEmpty() ? QRectF() : box.adjusted(-pad, -pad, pad, pad);
            }
            QRectF box;
            const TextBlock* block = placeText(text, map, box);
            if (!block) return {};
            return glyphReach(box, *block).adjusted(-pad, -pad, pad, pad);
        }
        case display::Kind::Group:
        case display::Kind::Image:
        case display::Kind::Sprite:
            break;
    }
    const QRectF box = map.apply(object.localBounds());
    return box.isEmpty() ? QRectF() : box.adjusted(-pad, -pad, pad, pad);
}

}  // namespace pacelink::desktop
