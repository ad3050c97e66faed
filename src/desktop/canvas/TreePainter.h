#pragma once
// Paints the display tree with QPainter. The tree moves and scales but never rotates, so
// every object's box is mapped to window units here and drawn there directly: groups pass
// their move, scale and alpha down to their children, and each leaf is drawn in its mapped
// box. Pictures are scaled once to the pixel size they are drawn at and kept, so a frame in
// which things only move is a run of blits; text metrics are kept the same way.
//
// Resources are files under the resource folder given at construction. A picture that is
// missing or unreadable is logged once and drawn as nothing. A Text's font is the system
// font when empty, a font file among the resources when it names one (loaded once into
// the application's font database), and otherwise a family name. A Text whose face is the
// seven-segment display is drawn as one, segment by segment (SevenSegment.h), and needs
// no font at all.
//
// Where the effective scale (the letterbox's scale times the device's pixel ratio) reaches
// 3, a picture is read from its variant "<name>@4x" beside it, and where it reaches 1.5 from
// "<name>@2x"; a variant that is not there quietly gives way to the next smaller one and at
// last to the plain file. A whole picture is read from the smallest of these files whose
// pixels cover the box it is drawn in, so a plain file drawn at its own size is not read
// from a variant four times larger. A variant is drawn in the same box as the plain
// picture: only its pixels differ.
//
// A clipping group's children are drawn only inside its clip, and measured only there.
//
// What is kept between paints, so that a frame in which little changes costs little and an
// idle screen holds no more than it shows:
//   - A picture scaled to the pixels it is drawn at. A whole picture keeps only that: its
//     file is read again for another size, and the larger decoded file is let go at once.
//     A sprite sheet is kept as read as well, since every frame is cut from it.
//   - Each `measure` tells the painter what the window shows now. Scaled pictures of a
//     file the window shows stay; of the others, the most recently shown stay up to half a
//     window of pixels, so a pressed button's picture or a small icon comes back without a
//     read, while the background and the sheets of a screen left behind are let go, and
//     their memory handed back to the system. Sheets follow the same rule.
//   - Each cache starts again when it would outgrow its budget: eight windows of pixels,
//     and no less than a large sprite sheet and a screen beside it, so a window's resize or
//     a scale animation that makes a new size every frame cannot grow them without end.
//
// Every draw call is clipped to one plain rectangle: the dirty area is drawn rectangle by
// rectangle, each shape only into the rectangles it meets. Qt's raster engine copies a
// picture straight into a rectangle, but under a clip of several rectangles it fills span by
// span and hands tall fills to its thread pool, which wakes other threads and makes the GUI
// thread wait for them on every frame.
//
// Thread: the GUI thread, which owns QPixmap. The painter holds no reference into the
// tree between calls.

#include <QColor>
#include <QFont>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QRectF>
#include <QRegion>
#include <QSize>
#include <QStaticText>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "desktop/canvas/Damage.h"
#include "desktop/canvas/Letterbox.h"
#include "engine/display/Group.h"
#include "engine/display/Shapes.h"
#include "engine/display/Sprite.h"
#include "engine/ports/Log.h"

namespace pacelink::desktop {

// Hands the heap's freed pages back to the system, after large pictures were let go.
void handBackFreedMemory();

// Which of the tree's shapes a paint draws, split at one shape that draws: every shape, only
// those up to and including it, or only those above it over `under`, a picture of the
// window's size that holds the others.
struct PaintLayers {
    enum class Part { All, UpTo, Above };
    Part part = Part::All;
    const display::Object* split = nullptr;
    const QImage* under = nullptr;
};

class TreePainter {
public:
    TreePainter(std::string resourceDir, ports::Log& log);
    TreePainter(const TreePainter&) = delete;
    TreePainter& operator=(const TreePainter&) = delete;

    // Paints the window: black over `area` (or `layers.under`'s pixels), then the tree mapped by
    // `box`. Objects outside the content area still show in the letterbox bands, as the
    // backgrounds that reach into them need. Only what lies in `dirty` is drawn.
    // `pixelRatio` is the device's pixels per window unit, so that pictures are scaled for
    // the pixels they land on.
    void paint(QPainter& painter, const display::Group& root, const Letterbox& box, const QRectF& area,
               const QRegion& dirty, double pixelRatio, const PaintLayers& layers = {});
    void paint(QPainter& painter, const display::Group& root, const Letterbox& box, const QRectF& area,
               const QRectF& dirty, double pixelRatio) {
        paint(painter, root, box, area, QRegion(dirty.toAlignedRect()), pixelRatio);
    }

    // Every shape that the tree draws now, in drawing order, with what a repaint compares
    // (Damage.h). Texts are measured in the fonts they are drawn in. The pictures kept for
    // files that are no longer drawn are let go here (see above), so call it between paints.
    std::vector<PaintedLeaf> measure(const display::Group& root, const Letterbox& box, double pixelRatio);

    // The family that a Text's font field names.
    QString fontFamily(const std::string& font);
    void clearCaches();

private:
    // The map from an object's local coordinates to window units.
    struct Map {
        double sx = 1, sy = 1, tx = 0, ty = 0;
        Map inner(const display::Object& child) const {
            return {sx * child.xScale, sy * child.yScale, tx + sx * child.x, ty + sy * child.y};
        }
        QRectF apply(const display::Bounds& b) const;
    };

    struct TextBlock {
        QFont font;
        QStaticText layout;
        double width = 0;
        double height = 0;
    };

    // Calls `visit(shape, map, opacity, clip)` for every shape that draws, in drawing order:
    // what is hidden or fully transparent is skipped with all it holds, and groups pass their
    // move, scale, alpha and clip (window units; none when nothing clips) down. Painting and
    // measuring both walk the tree this way.
    template <class Visit>
    void forEachShape(const display::Object& object, const Map& parent, double opacity,
                      const std::optional<QRectF>& clip, const Visit& visit);
    void paintShape(const display::Object& object, const Map& map, double opacity);
    // The window rectangle that a shape's pixels can reach.
    QRectF reachOf(const display::Object& object, const Map& map);
    void paintRect(const display::Rect& rect, const Map& map, double opacity);
    void paintImage(const display::Image& image, const Map& map, double opacity);
    void paintText(const display::Text& text, const Map& map, double opacity);
    // A text in segments is drawn cell by cell in its exact box, whatever its font.
    void paintSegments(const display::Text& text, const Map& map, double opacity);
    void paintSprite(const display::Sprite& sprite, const Map& map, double opacity);
    // Runs `draw(clip)` once for every dirty rectangle that `reach` meets, with the painter
    // clipped to `clip`: that rectangle within the clip of the shape's groups.
    template <class Draw>
    void eachDirtyRect(const QRectF& reach, const Draw& draw);
    // Draws `source` of the picture at `path` into `target`, mirrored where the map says.
    void blit(const std::string& path, display::FillEffect effect, const QRect& source, const QRectF& target,
              const Map& map, double opacity);

    // A picture as read from disk, and how many of its pixels stand for one of the plain
    // file's: 1 for the plain file, 2 or 4 for a variant.
    struct Picture {
        QImage image;
        int density = 1;
    };

    // The pixel sizes of the plain file and its @2x and @4x variants, read from their
    // headers once; a file that is not there has an invalid size.
    using FileSizes = std::array<QSize, 3>;
    const FileSizes& fileSizes(const std::string& path);
    // The smallest density, up to the one the current scale asks for, whose file covers
    // `need` device pixels; the largest file there is when none does.
    int densityToCover(const std::string& path, QSize need);
    // The sprite sheet read from the variant of `density`, or the next smaller one there is
    // (null when missing).
    const Picture& sheetPicture(const std::string& path, int density);
    // The picture read from the variant of `density`, or the next smaller one there is; null
    // when missing or unreadable, which is logged the first time only.
    Picture load(const std::string& path, int density);
    // Lets go of the pictures of files that the last `measure` did not find drawn, beyond
    // what the rule above keeps.
    void dropUndrawn();
    // The file of a picture: a resource path within the resource folder, a full path as it is.
    QString fileOf(const std::string& path) const;
    // A text laid out at `pixelSize`, wrapped at `wrap` window units (0: on its own lines).
    const TextBlock& textBlock(const display::Text& text, int pixelSize, double wrap);
    // The same, looked up by a key of everything that shapes it and laid out when new.
    const TextBlock& findTextBlock(const display::Text& text, int pixelSize, double wrap);
    // The laid-out text and its box in window units; null when the text draws nothing.
    const TextBlock* placeText(const display::Text& text, const Map& map, QRectF& box);
    // Where the glyphs of a text laid out in `box` can reach.
    static QRectF glyphReach(const QRectF& box, const TextBlock& block);

    std::string resourceDir_;
    ports::Log& log_;
    QPainter* painter_ = nullptr;
    QRectF dirty_;                    // the bounding rectangle of `dirtyRects_`
    std::vector<QRectF> dirtyRects_;  // what the current paint draws, rectangle by rectangle
    std::optional<QRectF> clip_;      // the clip of the groups around the shape being drawn
    double pixelRatio_ = 1;
    int density_ = 1;  // the variant that the current paint asks for

    // A kept picture, the file it came from and its size, by which the caches let go of
    // what is no longer drawn.
    struct Scaled {
        QPixmap pixmap;
        std::string path;
        std::int64_t bytes = 0;
    };
    struct Sheet {
        Picture picture;
        std::string path;
        std::int64_t bytes = 0;
    };

    std::unordered_map<std::string, FileSizes> fileSizes_;
    std::unordered_set<std::string> unreadable_;
    std::unordered_map<std::string, Sheet> sheets_;
    std::int64_t sheetBytes_ = 0;
    std::unordered_map<std::string, Scaled> scaled_;
    std::int64_t scaledBytes_ = 0;
    std::int64_t windowBytes_ = 0;  // the pixels of the window at the last paint
    // The measures counted, and for each file drawn, the count at which it last was.
    std::uint64_t measures_ = 0;
    std::unordered_map<std::string, std::uint64_t> lastDrawn_;
    std::unordered_map<std::string, QString> families_;
    std::unordered_map<std::string, TextBlock> texts_;
    // The block each text was last drawn or measured with, and what chose it.
    struct TextUse {
        std::string text;
        std::string font;
        int pixelSize = 0;
        double wrap = 0;
        display::TextAlign align = display::TextAlign::Center;
        const TextBlock* block = nullptr;
    };
    std::unordered_map<const display::Text*, TextUse> textUses_;
};

}  // namespace pacelink::desktop
