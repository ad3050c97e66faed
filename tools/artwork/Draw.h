#pragma once
// Shared drawing vocabulary of the artwork generator: the palette, file output, soft shadows,
// and the pictograms that every icon is built from. Everything here draws with QPainter on
// QImage and must stay deterministic: the same build gives byte-identical files.

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QString>

#include <functional>

namespace pacelink::artwork {

// One palette for the whole app, so that icons, backgrounds and figures belong together.
namespace palette {
inline const QColor kInk{0x1B, 0x24, 0x30};
inline const QColor kSlate{0x4A, 0x5A, 0x6E};
inline const QColor kCloud{0xE8, 0xED, 0xF2};
inline const QColor kWhite{0xFF, 0xFF, 0xFF};
inline const QColor kRed{0xE5, 0x48, 0x4D};
inline const QColor kCoral{0xFF, 0x6B, 0x4A};
inline const QColor kAmber{0xF5, 0xA5, 0x24};
inline const QColor kGreen{0x2F, 0xA8, 0x6A};
inline const QColor kTeal{0x14, 0xA3, 0x9A};
inline const QColor kBlue{0x2F, 0x80, 0xED};
inline const QColor kIndigo{0x5B, 0x5B, 0xD6};
inline const QColor kPurple{0x8E, 0x4E, 0xC6};
inline const QColor kLed{85, 241, 6};
}  // namespace palette

enum class Weight { Regular, Bold };

// Returns `c` mixed toward `target` by `t` (0 keeps `c`, 1 gives `target`).
QColor mix(const QColor& c, const QColor& target, qreal t);
QColor withAlpha(QColor c, int alpha);

// A transparent canvas, premultiplied, which is what QPainter draws fastest into.
QImage canvas(int width, int height);
// A painter with antialiasing on; every drawing of the generator wants it.
void prepare(QPainter& p);

// The generator's own text face: DejaVu Sans from the system when installed, else Qt's default
// sans serif. Sizes are in pixels so that the output does not depend on the screen's DPI.
QFont uiFont(qreal pixelSize, Weight weight);

// Whether a picture is written with the sharper variants that the display picks on dense
// screens. The pictures of the planning pages are shown by the web view, which never asks
// for variants, so they are written plain.
// TwiceOnly is for the pictures that are already drawn at twice the content area (the
// backgrounds and the loading pictures): their "@2x" gives four pixels a content unit, and
// a "@4x" would take some 45 MB of memory each once decoded.
enum class Variants { Plain, TwiceOnly, Sharper };

// Draws a picture of `width` by `height` and writes it under `root`/`relative`; with
// Variants::Sharper also as "<name>@2x" and "<name>@4x" beside it, at two and four times the
// pixels, and with Variants::TwiceOnly as "<name>@2x" alone. `draw` works in the plain picture's units on a
// painter that is already scaled for the file being drawn, so every variant is drawn sharp rather than
// enlarged.
void drawPicture(const QString& root, const QString& relative, int width, int height, Variants variants,
                 const std::function<void(QPainter&)>& draw);

// The name of the variant of `relative` at `density` times the pixels: "images/go.png"
// gives "images/go@2x.png" for 2.
QString variantName(const QString& relative, int density);
// Removes every variant below `root`, so that a folder drawn again holds no variant that
// the artwork no longer draws.
void removeVariants(const QString& root);

// Draws `draw` into a transparent layer of `width` by `height` in the units of `p`, with as
// many pixels as the painter's scale gives them, so that drawing it back into the rectangle
// (0, 0, width, height) lands pixel for pixel.
QImage drawLayer(const QPainter& p, int width, int height, const std::function<void(QPainter&)>& draw);

// Writes `image` under `root`/`relative`, making folders as needed. The format comes from the
// extension (".jpg" gives JPEG), except that a name ending in ".txt" is PNG data: the planning
// pages ship their pictures under such names. Exits the program when the file cannot be written,
// so that a broken build never leaves a half-drawn resource folder behind unnoticed.
void save(const QImage& image, const QString& root, const QString& relative);

// Paints a blurred, offset copy of `path` as a drop shadow. The path, offset and radius are in
// the painter's units; the blur is done in its pixels, so a scaled painter gets a shadow as
// soft as the plain one, not a blurred enlargement of it.
void softShadow(QPainter& p, const QPainterPath& path, QPointF offset, int radius, const QColor& color);

// Pictograms, each drawn in a 100 by 100 design box mapped onto `box`, in one colour.
enum class Glyph {
    List,
    Clock,
    Gear,
    Pin,
    Lightning,
    Door,
    Calendar,
    ChevronLeft,
    Undo,
    Play,
    Restart,
    Pause,
    Users,
    Plus,
    Trash,
    Info,
    Bluetooth,
    Search,
    Cross,
    StarPlus,
    Walker,
    MapFold,
    Focus,
    Locate,
    Home,
    Route,
    Flag,
    Heart,
    Bars,
    Pencil
};
void drawGlyph(QPainter& p, Glyph glyph, const QRectF& box, const QColor& color);
QPainterPath heartPath(const QRectF& box);

// The round tile that carries a pictogram: a gradient disc with a light ring and a soft
// shadow, the shape of every action icon of the app. `ring` is the ring's width in pixels.
void discIcon(QPainter& p, const QRectF& disc, const QColor& base, Glyph glyph, qreal glyphScale, qreal ring);

}  // namespace pacelink::artwork
