#pragma once
// The leaf kinds of the display tree: rectangles, images and texts. Each has a box of its
// own, placed by its anchor.

#include <string>

#include "engine/display/Object.h"

namespace pacelink::display {

class Rect : public Object {
public:
    Rect(double width, double height) : width(width), height(height) {}
    Kind kind() const override { return Kind::Rect; }
    Bounds localBounds() const override;

    double width, height;
    Color fill{1, 1, 1, 1};
    double cornerRadius = 0;
    double strokeWidth = 0;
    Color stroke{0, 0, 0, 1};
};

enum class FillEffect { None, Greyscale };

class Image : public Object {
public:
    // `path` is a resource path such as "icon/back.png", or the full path of a file that the
    // app wrote, such as a downloaded map picture; the size is the size drawn.
    Image(std::string path, double width, double height)
        : path(std::move(path)), width(width), height(height) {}
    Kind kind() const override { return Kind::Image; }
    Bounds localBounds() const override;

    std::string path;
    double width, height;
    FillEffect fillEffect = FillEffect::None;
};

enum class TextAlign { Left, Center, Right };
// How a text's characters are drawn: by its font, or as the cells of a seven-segment
// display (SevenSegment.h) wherever such a display can show the text.
enum class TextFace { Font, SevenSegment };

class Text : public Object {
public:
    // An empty font means the system font; otherwise a font file among the resources.
    Text(std::string text, std::string font, double fontSize)
        : text(std::move(text)), font(std::move(font)), fontSize(fontSize) {}
    Kind kind() const override { return Kind::Text; }
    // Headless text has no real font metrics: the box is estimated from the number of
    // characters and the size, which is close enough for hit testing and layout. A text
    // drawn in segments has the exact width of its cells.
    Bounds localBounds() const override;
    bool drawsSegments() const;

    std::string text;
    std::string font;
    double fontSize;
    Color color{1, 1, 1, 1};
    TextAlign align = TextAlign::Center;
    double wrapWidth = 0;  // 0: one line as wide as the text
    TextFace face = TextFace::Font;
};

}  // namespace pacelink::display
