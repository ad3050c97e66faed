#pragma once
// The people and machines of the machine animations and the loading pictures. Each drawing
// works in the coordinates of its animation's untrimmed frame and faces right; callers mirror
// it for the other direction. `phase` runs from 0 to 1 over one cycle of the movement, so
// frame k of an n-frame cycle is phase k / n.

#include <QPainter>
#include <QRectF>

namespace pacelink::artwork {

enum class BikeStyle { Road, Stationary };

// 200 by 200 frame: a runner, feet on the line y = 196.
void drawRunner(QPainter& p, qreal phase);
// 200 by 200 frame: the treadmill under the runner, for the loading picture.
void drawTreadmill(QPainter& p, qreal beltPhase);
// 400 by 400 frame: a cyclist from the side.
void drawCyclistSide(QPainter& p, qreal phase, BikeStyle style);
// 400 by 400 frame: a cyclist riding away from the viewer, or toward them.
enum class BikeView { Back, Front };
void drawCyclistEnd(QPainter& p, qreal phase, BikeView view);
// 443 by 443 frame: a person on an elliptical trainer.
void drawElliptical(QPainter& p, qreal phase);
// 400 by 400 frame: a person on a rowing machine.
void drawRower(QPainter& p, qreal phase);

// Where each drawing stays inside its frame, for fitting it into sheet rectangles.
inline constexpr QRectF kRunnerBox{44, 35, 111, 165};
inline constexpr QRectF kCyclistSideBox{13, 40, 374, 360};
inline constexpr QRectF kCyclistEndBox{75, 12, 249, 388};
inline constexpr QRectF kEllipticalBox{83, 205, 277, 238};
inline constexpr QRectF kRowerBox{0, 200, 400, 200};

}  // namespace pacelink::artwork
