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

// Writes `image` under `root`/`relative`, making folders as needed. The format comes from the
// extension (".jpg" gives JPEG), except that a name ending in ".txt" is PNG data: the planning
// pages ship their pictures under such names. Exits the program when the file cannot be written,
// so that a broken build never leaves a half-drawn resource folder behind unnoticed.
void save(const QImage& image, const QString& root, const QString& relative);

// Paints a blurred, offset copy of `path` (in device coordinates of `p`, which must be
// untransformed) as a drop shadow.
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
