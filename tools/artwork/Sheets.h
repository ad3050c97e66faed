#pragma once
// The four sprite sheets of the machine animations. Each sheet is drawn frame by frame into
// the rectangles that its descriptor (resources/anim/<name>.json) gives, so that the picture
// and the cutting always agree; without a descriptor the generator's own grid is used (see
// defaultLayout). Sheet sizes are fixed whatever the descriptor says. Sheets are written
// without sharper variants: they already hold every frame at its full untrimmed size, and a
// bike sheet at four times would be some 6000 by 7300 pixels.

#include <QRect>
#include <QSize>
#include <QString>
#include <QVector>

#include <optional>

namespace pacelink::artwork {

struct FrameRect {
    QRect rect;       // in the sheet
    QSize untrimmed;  // the whole picture the rectangle was cut from
    QPoint offset;    // of `rect` inside the untrimmed picture
};

struct SheetLayout {
    QSize sheet;
    QVector<FrameRect> frames;
};

enum class Animation { Bike, Elliptical, ManRun, Rower };
inline constexpr Animation kAnimations[] = {Animation::Bike, Animation::Elliptical, Animation::ManRun,
                                            Animation::Rower};

QString animationName(Animation animation);
SheetLayout defaultLayout(Animation animation);

// Reads the frame rectangles of a descriptor. Returns nothing, with the reason in `error`,
// when the file is not readable JSON or its frames do not fit the animation's sheet.
std::optional<SheetLayout> readDescriptor(Animation animation, const QString& path, QString& error);

// Draws every sheet into `outRoot`/anim/<name>.png, reading descriptors from `descriptorDir`.
void drawSheets(const QString& outRoot, const QString& descriptorDir);

}  // namespace pacelink::artwork
