#include "Figures.h"

#include <QPainterPath>
#include <QPolygonF>
#include <QtMath>

#include <algorithm>
#include <array>
#include <cmath>

#include "Draw.h"

namespace pacelink::artwork {

namespace {

// The athlete's outfit and the machines' materials, shared by every drawing.
const QColor kSkin{0xE8, 0xB4, 0x8A};
const QColor kHair{0x3B, 0x2A, 0x20};
const QColor kShirt = palette::kCoral;
const QColor kTights{0x26, 0x36, 0x52};
const QColor kShoe{0xF5, 0xF7, 0xFA};
const QColor kHelmet = palette::kBlue;
const QColor kFrame{0x3C, 0x46, 0x54};
const QColor kFrameLight{0x8A, 0x97, 0xA8};
const QColor kTyre{0x20, 0x26, 0x2E};
const QColor kRim{0xB4, 0xBE, 0xC9};
const QColor kAccent = palette::kBlue;

constexpr qreal kTau = 6.283185307179586;

// The far side of the body is drawn darker, which reads as depth at a glance.
QColor far(const QColor& c) {
    return mix(c, palette::kInk, 0.35);
}

QPointF polar(qreal length, qreal radians) {
    return {length * std::cos(radians), length * std::sin(radians)};
}

// A direction measured from straight down, positive toward the front (+x).
QPointF hang(qreal length, qreal degrees) {
    const qreal r = qDegreesToRadians(degrees);
    return {length * std::sin(r), length * std::cos(r)};
}

// The middle joint of a two-bone limb from `root` to `tip`. `bend` -1 puts the joint on the
// counter-clockwise side of the line (a knee in front of a leg, for a figure facing right),
// +1 on the clockwise side (an elbow under an arm reaching forward).
QPointF joint(QPointF root, QPointF tip, qreal first, qreal second, qreal bend) {
    const QPointF d = tip - root;
    const qreal reach =
        std::clamp(std::hypot(d.x(), d.y()), std::abs(first - second) + 0.01, first + second - 0.01);
    const qreal cosA = (first * first + reach * reach - second * second) / (2 * first * reach);
    const qreal angle = std::atan2(d.y(), d.x()) + bend * std::acos(std::clamp(cosA, -1.0, 1.0));
    return root + polar(first, angle);
}

// A limb or tube as a round-capped polyline with a dark outline.
void limb(QPainter& p, const QPolygonF& points, qreal width, const QColor& color, qreal outline) {
    p.setBrush(Qt::NoBrush);
    if (outline > 0) {
        p.setPen(QPen(palette::kInk, width + 2 * outline, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPolyline(points);
    }
    p.setPen(QPen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPolyline(points);
}

void outlined(QPainter& p, const QPainterPath& path, const QBrush& fill, qreal outline) {
    p.setPen(QPen(palette::kInk, outline, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(fill);
    p.drawPath(path);
}

void groundShadow(QPainter& p, QPointF centre, qreal rx, qreal ry) {
    QRadialGradient g(centre, rx);
    g.setColorAt(0, QColor(0, 0, 0, 70));
    g.setColorAt(1, QColor(0, 0, 0, 0));
    p.save();
    p.translate(centre);
    p.scale(1, ry / rx);
    p.translate(-centre);
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawEllipse(centre, rx, rx);
    p.restore();
}

// A head in profile facing right, with hair at the back, or under a cycling helmet.
enum class Headgear { Hair, Helmet };
void profileHead(QPainter& p, QPointF c, qreal r, qreal outline, Headgear gear) {
    QPainterPath head;
    head.addEllipse(c, r, r);
    outlined(p, head, kSkin, outline);
    p.setPen(Qt::NoPen);
    const QRectF box(c.x() - r, c.y() - r, 2 * r, 2 * r);
    if (gear == Headgear::Hair) {
        p.setBrush(kHair);
        p.drawChord(box.adjusted(outline / 2, outline / 2, -outline / 2, -outline / 2), 40 * 16, 190 * 16);
    } else {
        QPainterPath helmet;
        helmet.moveTo(c + QPointF(r * 1.15, -r * 0.05));
        helmet.cubicTo(c + QPointF(r * 0.9, -r * 1.45), c + QPointF(-r * 1.2, -r * 1.4),
                       c + QPointF(-r * 1.25, r * 0.1));
        helmet.lineTo(c + QPointF(-r * 0.9, r * 0.25));
        helmet.cubicTo(c + QPointF(-r * 0.6, -r * 0.5), c + QPointF(r * 0.5, -r * 0.45),
                       c + QPointF(r * 1.15, -r * 0.05));
        outlined(p, helmet, kHelmet, outline);
        p.setPen(QPen(kHelmet.lighter(140), outline));
        p.drawLine(c + QPointF(-r * 0.6, -r * 0.85), c + QPointF(r * 0.1, -r * 1.0));
    }
    // A small eye keeps the face readable even at a fifth of the size.
    p.setPen(Qt::NoPen);
    p.setBrush(palette::kInk);
    p.drawEllipse(c + QPointF(r * 0.5, -r * 0.05), r * 0.11, r * 0.11);
}

// A torso as a thick rounded stroke from hip to shoulder.
void torso(QPainter& p, QPointF hip, QPointF shoulder, qreal width, qreal outline) {
    limb(p, QPolygonF{hip, shoulder}, width, kShirt, outline);
    // The stripe along the side is the shirt's one detail and shows the turn of the body.
    const QPointF along = shoulder - hip;
    p.setPen(QPen(kShirt.lighter(125), width * 0.18, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(hip + along * 0.2, hip + along * 0.85);
}

void shoe(QPainter& p, QPointF heel, QPointF toe, qreal width, const QColor& color, qreal outline) {
    limb(p, QPolygonF{heel, toe}, width, color, outline);
}

void wheel(QPainter& p, QPointF c, qreal r, qreal turn, qreal scale) {
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(palette::kInk, 12 * scale));
    p.drawEllipse(c, r, r);
    p.setPen(QPen(kTyre, 9 * scale));
    p.drawEllipse(c, r, r);
    p.setPen(QPen(kRim, 3 * scale));
    p.drawEllipse(c, r - 8 * scale, r - 8 * scale);
    p.setPen(QPen(kRim, 1.6 * scale));
    for (int i = 0; i < 6; ++i) p.drawLine(c, c + polar(r - 8 * scale, turn + i * kTau / 6));
    p.setPen(QPen(palette::kInk, 1.5 * scale));
    p.setBrush(kFrameLight);
    p.drawEllipse(c, 6 * scale, 6 * scale);
}

// One leg's running cycle from footstrike: thigh angle and knee flexion in degrees, at the
// phases of the stride where they turn. Values in between follow a smooth periodic curve.
struct StrideKey {
    qreal phase, thigh, flex;
};
constexpr std::array<StrideKey, 7> kStride{{
    {0.00, 28, 12},   // footstrike, leg reaching forward
    {0.15, 12, 30},   // loading
    {0.30, -8, 22},   // late stance
    {0.42, -22, 35},  // toe-off
    {0.55, -14, 85},  // heel kicks up behind
    {0.70, 12, 100},  // knee drives forward
    {0.85, 34, 55},   // the shin swings out
}};

// Catmull-Rom through the keys, wrapping at the ends of the cycle.
std::pair<qreal, qreal> stride(qreal phase) {
    phase -= std::floor(phase);
    const int n = static_cast<int>(kStride.size());
    int i = n - 1;
    while (i > 0 && kStride[static_cast<std::size_t>(i)].phase > phase) --i;
    auto key = [&](int k) { return kStride[static_cast<std::size_t>((k % n + n) % n)]; };
    auto at = [&](int k) { return key(k).phase + std::floor(static_cast<qreal>(k) / n); };
    const qreal t = (phase - at(i)) / (at(i + 1) - at(i));
    auto spline = [&](qreal a, qreal b, qreal c, qreal d) {
        return 0.5 * (2 * b + (c - a) * t + (2 * a - 5 * b + 4 * c - d) * t * t +
                      (3 * b - a - 3 * c + d) * t * t * t);
    };
    return {spline(key(i - 1).thigh, key(i).thigh, key(i + 1).thigh, key(i + 2).thigh),
            spline(key(i - 1).flex, key(i).flex, key(i + 1).flex, key(i + 2).flex)};
}

}  // namespace

void drawRunner(QPainter& p, qreal phase) {
    const qreal ow = 2.2;
    // The body is lowest in mid-stance of either leg and highest in flight.
    const QPointF hip(104, 111.5 + 2.5 * std::cos(2 * kTau * (phase - 0.18)));
    const QPointF shoulder = hip + hang(-44, -10);
    const QPointF head = shoulder + QPointF(5, -18);

    struct Leg {
        QPointF knee, ankle, heel, toe;
    };
    auto leg = [&](qreal legPhase) {
        const auto [thigh, flex] = stride(legPhase);
        const qreal shin = thigh - flex;
        Leg l;
        l.knee = hip + hang(42, thigh);
        l.ankle = l.knee + hang(41, shin);
        const QPointF forward(std::cos(qDegreesToRadians(shin)), -std::sin(qDegreesToRadians(shin)));
        l.heel = l.ankle - forward * 3;
        l.toe = l.ankle + forward * 12;
        return l;
    };
    // Each arm swings against the leg of its side, elbow bent at about a right angle.
    auto arm = [&](qreal legPhase, QPointF& elbow, QPointF& hand) {
        const qreal upper = -1.1 * (stride(legPhase).first - 8);
        elbow = shoulder + hang(26, upper);
        hand = elbow + hang(24, upper + 95);
    };

    groundShadow(p, {100, 197}, 42, 4);
    const Leg nearLeg = leg(phase);
    const Leg farLeg = leg(phase + 0.5);
    QPointF nearElbow, nearHand, farElbow, farHand;
    arm(phase, nearElbow, nearHand);
    arm(phase + 0.5, farElbow, farHand);

    limb(p, QPolygonF{shoulder, farElbow, farHand}, 8.5, far(kSkin), ow);
    limb(p, QPolygonF{hip, farLeg.knee, farLeg.ankle}, 12, far(kTights), ow);
    shoe(p, farLeg.heel, farLeg.toe, 7, far(kShoe), ow);
    torso(p, hip, shoulder, 21, ow);
    limb(p, QPolygonF{hip, nearLeg.knee, nearLeg.ankle}, 12, kTights, ow);
    shoe(p, nearLeg.heel, nearLeg.toe, 7, kShoe, ow);
    profileHead(p, head, 11, ow, Headgear::Hair);
    limb(p, QPolygonF{shoulder, nearElbow, nearHand}, 8.5, kSkin, ow);
}

void drawTreadmill(QPainter& p, qreal beltPhase) {
    const qreal ow = 2.2;
    // Upright and console first: the runner's far arm passes in front of them.
    limb(p, QPolygonF{{190, 206}, {178, 104}}, 9, kFrame, ow);
    QPainterPath console;
    console.addRoundedRect(QRectF(150, 86, 46, 20), 5, 5);
    outlined(p, console, kFrame, ow);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x0E, 0x1A, 0x12));
    p.drawRoundedRect(QRectF(156, 90, 34, 12), 2, 2);
    p.setBrush(palette::kLed);
    for (int i = 0; i < 3; ++i) p.drawRect(QRectF(160 + i * 10, 93, 6, 6));
    limb(p, QPolygonF{{178, 112}, {146, 118}}, 5, kFrameLight, ow);
    // The deck: belt, rollers and the motor hood at the front.
    QPainterPath deck;
    deck.addRoundedRect(QRectF(8, 200, 188, 16), 8, 8);
    outlined(p, deck, kFrame, ow);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x2A, 0x30, 0x38));
    p.drawRoundedRect(QRectF(14, 201.5, 170, 5), 2.5, 2.5);
    p.setBrush(QColor(0x55, 0x60, 0x6E));
    for (int i = 0; i < 9; ++i) {
        const qreal x = 14 + std::fmod(i * 20 + (1 - beltPhase) * 20, 170);
        p.drawRect(QRectF(x, 202.5, 6, 2.5));
    }
    QPainterPath hood;
    hood.addRoundedRect(QRectF(168, 194, 34, 24), 8, 8);
    outlined(p, hood, kAccent, ow);
    limb(p, QPolygonF{{24, 216}, {20, 226}}, 6, kFrame, ow);
    limb(p, QPolygonF{{180, 218}, {184, 226}}, 6, kFrame, ow);
}

void drawCyclistSide(QPainter& p, qreal phase, BikeStyle style) {
    const qreal ow = 3.5;
    const qreal crank = kTau * phase;
    const QPointF bb(200, 330);
    const QPointF seat(178, 226);
    const QPointF headTop(276, 222);
    const QPointF headLow(282, 254);
    const QPointF rear(112, 322);
    const QPointF front(292, 322);
    const QPointF hip(176, 212);
    const QPointF shoulder(262, 156);
    const QPointF head(288, 134);
    const QPointF hand(304, 214);

    auto legTo = [&](qreal a, QPointF& knee, QPointF& ankle, QPointF& pedal) {
        pedal = bb + polar(32, a);
        ankle = pedal + QPointF(-9, -9);
        knee = joint(hip, ankle, 84, 80, -1);
    };
    QPointF nearKnee, nearAnkle, nearPedal, farKnee, farAnkle, farPedal;
    legTo(crank, nearKnee, nearAnkle, nearPedal);
    legTo(crank + kTau / 2, farKnee, farAnkle, farPedal);
    const QPointF elbow = joint(shoulder, hand, 42, 38, 1);

    groundShadow(p, {200, 390}, 170, 8);
    limb(p, QPolygonF{shoulder + QPointF(-4, 2), elbow + QPointF(-6, 0), hand + QPointF(-6, -2)}, 14,
         far(kSkin), ow);
    limb(p, QPolygonF{hip, farKnee, farAnkle}, 22, far(kTights), ow);
    shoe(p, farAnkle + QPointF(-2, 1), farPedal + QPointF(10, 1), 12, far(kShoe), ow);
    limb(p, QPolygonF{bb, farPedal}, 6, kFrameLight.darker(130), 2);

    if (style == BikeStyle::Road) {
        const qreal turn = crank / 2;
        wheel(p, rear, 64, turn, 1);
        wheel(p, front, 64, turn, 1);
        limb(p, QPolygonF{rear, bb, seat, rear}, 8, kAccent.darker(115), ow);
        limb(p, QPolygonF{front, headLow}, 9, kAccent.darker(115), ow);
        limb(p, QPolygonF{bb, headLow, headTop, seat + QPointF(4, 4)}, 11, kAccent, ow);
    } else {
        // The stationary bike: stabilisers on the floor and a flywheel under a front cover.
        QPainterPath feet;
        feet.addRoundedRect(QRectF(64, 376, 108, 14), 7, 7);
        feet.addRoundedRect(QRectF(240, 376, 116, 14), 7, 7);
        outlined(p, feet, kFrame, ow);
        limb(p, QPolygonF{{118, 378}, bb, {300, 318}}, 14, kFrame, ow);
        limb(p, QPolygonF{{300, 318}, {300, 378}}, 12, kFrame, ow);
        QPainterPath fly;
        fly.addEllipse(QPointF(300, 318), 50, 50);
        outlined(p, fly, QColor(0x2A, 0x30, 0x38), ow);
        p.setPen(QPen(kAccent, 6));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QPointF(300, 318), 40, 40);
        p.setPen(QPen(kFrameLight, 4, Qt::SolidLine, Qt::RoundCap));
        for (int i = 0; i < 3; ++i)
            p.drawLine(QPointF(300, 318), QPointF(300, 318) + polar(32, crank * 2 + i * kTau / 3));
        limb(p, QPolygonF{bb, headLow, headTop}, 13, kAccent, ow);
        limb(p, QPolygonF{bb, seat + QPointF(4, 4)}, 11, kAccent, ow);
    }
    // Saddle, stem and bars.
    limb(p, QPolygonF{{156, 222}, {196, 224}}, 9, kTyre, ow * 0.8);
    limb(p, QPolygonF{headTop, {292, 212}, {308, 214}, {310, 232}, {300, 240}}, 7, kTyre, ow * 0.8);
    // Chainring.
    p.setPen(QPen(palette::kInk, 2.5));
    p.setBrush(kFrameLight);
    p.drawEllipse(bb, 16, 16);

    torso(p, hip, shoulder, 38, ow);
    profileHead(p, head, 20, ow, Headgear::Helmet);
    limb(p, QPolygonF{hip, nearKnee, nearAnkle}, 22, kTights, ow);
    limb(p, QPolygonF{bb, nearPedal}, 7, kFrameLight, 2);
    shoe(p, nearAnkle + QPointF(-2, 1), nearPedal + QPointF(10, 1), 12, kShoe, ow);
    limb(p, QPolygonF{shoulder, elbow, hand}, 14, kSkin, ow);
}

void drawCyclistEnd(QPainter& p, qreal phase, BikeView view) {
    const qreal ow = 3.5;
    const qreal crank = kTau * phase;
    const qreal bbY = 330;
    groundShadow(p, {200, 394}, 70, 6);

    // Pedal heights follow the crank; seen end-on, the two level positions look the same.
    struct Leg {
        QPointF hip, knee, ankle;
    };
    auto leg = [&](qreal side, qreal a) {
        const qreal z = 32 * std::sin(a);
        const qreal y = bbY - 32 * std::cos(a);
        // Solve the knee in the side plane, then show its height only.
        const QPointF knee2 = joint({-26, 236}, {z, y - 8}, 84, 80, -1);
        Leg l;
        l.hip = {200 + side * 15, 236};
        l.ankle = {200 + side * 26, y - 8};
        l.knee = {200 + side * 30, knee2.y()};
        return l;
    };
    const Leg left = leg(-1, crank);
    const Leg right = leg(1, crank + kTau / 2);

    auto drawWheel = [&]() {
        QPainterPath tyre;
        tyre.addRoundedRect(QRectF(191, 266, 18, 130), 9, 9);
        outlined(p, tyre, kTyre, ow);
        p.setPen(QPen(kRim, 2));
        p.drawLine(QPointF(200, 274), QPointF(200, 388));
    };
    auto drawLegs = [&]() {
        for (const Leg* l : {&left, &right}) {
            limb(p, QPolygonF{l->hip, l->knee, l->ankle}, 22, kTights, ow);
            shoe(p, l->ankle + QPointF(0, -2), l->ankle + QPointF(0, 10), 14, kShoe, ow);
        }
    };
    auto drawTorso = [&]() {
        QPainterPath body;
        body.moveTo(176, 244);
        body.lineTo(224, 244);
        body.cubicTo(232, 200, 240, 170, 236, 156);
        body.cubicTo(220, 146, 180, 146, 164, 156);
        body.cubicTo(160, 170, 168, 200, 176, 244);
        body.closeSubpath();
        outlined(p, body, kShirt, ow);
        p.setPen(QPen(kShirt.lighter(125), 7, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(200, 160), QPointF(200, 236));
    };
    auto drawArms = [&]() {
        for (qreal side : {-1.0, 1.0}) {
            const QPointF shoulder(200 + side * 30, 164);
            const QPointF hand(200 + side * 64, 206);
            const QPointF elbow(200 + side * 54, 184);
            limb(p, QPolygonF{shoulder, elbow, hand}, 14, kSkin, ow);
        }
    };
    auto drawBar = [&]() { limb(p, QPolygonF{{130, 208}, {270, 208}}, 8, kTyre, ow * 0.8); };

    if (view == BikeView::Back) {
        drawWheel();
        limb(p, QPolygonF{{188, 242}, {212, 242}}, 10, kTyre, ow * 0.8);
        drawLegs();
        drawBar();
        drawTorso();
        drawArms();
        // The back of the head, almost all helmet.
        QPainterPath head;
        head.addEllipse(QPointF(200, 126), 22, 22);
        outlined(p, head, kSkin, ow);
        QPainterPath helmet;
        helmet.moveTo(174, 130);
        helmet.cubicTo(170, 92, 230, 92, 226, 130);
        helmet.cubicTo(214, 124, 186, 124, 174, 130);
        outlined(p, helmet, kHelmet, ow);
        p.setPen(QPen(kHelmet.lighter(140), 3, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(192, 104), QPointF(190, 120));
        p.drawLine(QPointF(208, 104), QPointF(210, 120));
    } else {
        drawLegs();
        drawTorso();
        drawArms();
        QPainterPath head;
        head.addEllipse(QPointF(200, 124), 22, 22);
        outlined(p, head, kSkin, ow);
        QPainterPath helmet;
        helmet.moveTo(174, 122);
        helmet.cubicTo(170, 88, 230, 88, 226, 122);
        helmet.cubicTo(214, 114, 186, 114, 174, 122);
        outlined(p, helmet, kHelmet, ow);
        // Sunglasses give the face a direction without any fine detail.
        p.setPen(Qt::NoPen);
        p.setBrush(palette::kInk);
        p.drawRoundedRect(QRectF(184, 122, 32, 8), 4, 4);
        // Head tube, stem, bars and the front wheel stand in front of the rider.
        limb(p, QPolygonF{{200, 214}, {200, 270}}, 12, kAccent, ow);
        drawBar();
        for (qreal side : {-1.0, 1.0}) {
            QPainterPath fist;
            fist.addEllipse(QPointF(200 + side * 64, 208), 9, 9);
            outlined(p, fist, kSkin, ow * 0.8);
        }
        drawWheel();
    }
}

void drawElliptical(QPainter& p, qreal phase) {
    const qreal ow = 3.5;
    const qreal beta = kTau * phase;
    const QPointF flywheel(128, 390);
    const QPointF mast(312, 300);
    const QPointF hip(214, 292 + 2.5 * std::sin(2 * beta));
    const QPointF shoulder = hip + hang(-54, -10);
    const QPointF head = shoulder + QPointF(6, -17);

    // Each pedal arm runs from a crank on the rear flywheel to a roller on the front rail, so
    // the pedal between them traces an ellipse. The handle swings about a pivot on the mast,
    // against the foot of its side.
    struct Side {
        QPointF crank, roller, pedal, grip, stub, knee, ankle, elbow;
    };
    auto side = [&](qreal b) {
        Side s;
        s.crank = flywheel + polar(34, b);
        s.roller = QPointF(s.crank.x() + 172, 410);
        s.pedal = s.crank + (s.roller - s.crank) * 0.55 - QPointF(0, 9);
        s.grip = QPointF(268 - 26 * std::cos(b), 258);
        s.stub = mast + (mast - s.grip) * 0.3;
        s.ankle = s.pedal + QPointF(-4, -8);
        s.knee = joint(hip, s.ankle, 50, 50, -1);
        s.elbow = joint(shoulder, s.grip, 36, 34, 1);
        return s;
    };
    const Side near = side(beta);
    const Side farSide = side(beta + kTau / 2);
    const QColor farMetal = kFrameLight.darker(140);

    groundShadow(p, {222, 436}, 140, 6);
    limb(p, QPolygonF{farSide.stub, farSide.grip}, 8, farMetal, ow);
    limb(p, QPolygonF{shoulder, farSide.elbow, farSide.grip}, 13, far(kSkin), ow);
    limb(p, QPolygonF{farSide.crank, farSide.roller}, 8, farMetal, ow);
    limb(p, QPolygonF{farSide.pedal + QPointF(-16, 0), farSide.pedal + QPointF(16, 0)}, 7, farMetal,
         ow * 0.8);
    limb(p, QPolygonF{hip, farSide.knee, farSide.ankle}, 20, far(kTights), ow);
    shoe(p, farSide.ankle + QPointF(-6, 2), farSide.ankle + QPointF(16, 4), 11, far(kShoe), ow);

    // The machine: base rail with the front ramp, rear flywheel, mast and console.
    QPainterPath rail;
    rail.addRoundedRect(QRectF(96, 422, 258, 14), 7, 7);
    outlined(p, rail, kFrame, ow);
    limb(p, QPolygonF{{262, 418}, {340, 412}}, 6, kFrameLight.darker(115), ow * 0.8);
    limb(p, QPolygonF{{334, 424}, mast, {314, 268}}, 12, kFrame, ow);
    QPainterPath console;
    console.addRoundedRect(QRectF(294, 252, 46, 20), 5, 5);
    outlined(p, console, kFrame, ow);
    p.setPen(Qt::NoPen);
    p.setBrush(palette::kLed);
    p.drawRect(QRectF(302, 258, 30, 7));
    QPainterPath cover;
    cover.addEllipse(flywheel, 38, 38);
    outlined(p, cover, kAccent, ow);
    p.setPen(QPen(kAccent.lighter(130), 4));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(flywheel, 26, 26);
    p.setPen(QPen(palette::kInk, 2));
    p.setBrush(kFrameLight);
    p.drawEllipse(flywheel, 7, 7);

    torso(p, hip, shoulder, 32, ow);
    profileHead(p, head, 13, ow, Headgear::Hair);
    limb(p, QPolygonF{near.crank, near.roller}, 8, kFrameLight, ow);
    limb(p, QPolygonF{near.pedal + QPointF(-16, 0), near.pedal + QPointF(16, 0)}, 7, kFrameLight, ow * 0.8);
    limb(p, QPolygonF{hip, near.knee, near.ankle}, 20, kTights, ow);
    shoe(p, near.ankle + QPointF(-6, 2), near.ankle + QPointF(16, 4), 11, kShoe, ow);
    limb(p, QPolygonF{near.stub, near.grip}, 8, kFrameLight, ow);
    p.setPen(QPen(palette::kInk, 2));
    p.setBrush(kFrameLight);
    p.drawEllipse(mast, 6, 6);
    limb(p, QPolygonF{shoulder, near.elbow, near.grip}, 13, kSkin, ow);
}

void drawRower(QPainter& p, qreal phase) {
    const qreal ow = 3.5;
    // Four key positions of the stroke: catch, drive, finish, recovery.
    struct Key {
        qreal seat, lean;
        QPointF handle;
    };
    static constexpr std::array<Key, 4> kKeys{{
        {234, 30, {334, 330}},
        {196, 8, {282, 328}},
        {136, -24, {184, 318}},
        {204, 18, {318, 330}},
    }};
    const Key& key = kKeys[static_cast<std::size_t>(std::clamp(static_cast<int>(phase * 4), 0, 3))];
    const QPointF flywheel(354, 344);
    const QPointF hip(key.seat, 346);
    const QPointF shoulder = hip + hang(-70, -key.lean);
    const QPointF head = shoulder + hang(-24, -key.lean * 0.8);
    const QPointF ankle(300, 344);
    const QPointF knee = joint(hip, ankle, 86, 84, -1);
    const QPointF elbow = joint(shoulder, key.handle, 44, 42, 1);

    groundShadow(p, {200, 394}, 190, 6);
    limb(p, QPolygonF{hip + QPointF(-2, -3), knee + QPointF(-4, -3), ankle + QPointF(-4, -3)}, 20,
         far(kTights), ow);
    limb(p, QPolygonF{shoulder + QPointF(-3, 0), elbow + QPointF(-5, -2), key.handle + QPointF(-4, -2)}, 13,
         far(kSkin), ow);

    // Rail, legs, flywheel housing, monitor and foot plate.
    limb(p, QPolygonF{{40, 368}, {340, 368}}, 10, kFrame, ow);
    limb(p, QPolygonF{{52, 370}, {44, 390}}, 10, kFrame, ow);
    limb(p, QPolygonF{{354, 350}, {360, 390}}, 10, kFrame, ow);
    limb(p, QPolygonF{{26, 392}, {70, 392}}, 8, kTyre, ow * 0.8);
    limb(p, QPolygonF{{336, 392}, {384, 392}}, 8, kTyre, ow * 0.8);
    limb(p, QPolygonF{flywheel, {332, 292}}, 7, kFrame, ow);
    QPainterPath monitor;
    monitor.addRoundedRect(QRectF(312, 278, 34, 20), 4, 4);
    outlined(p, monitor, kFrame, ow);
    p.setPen(Qt::NoPen);
    p.setBrush(palette::kLed);
    p.drawRect(QRectF(318, 284, 22, 7));
    QPainterPath housing;
    housing.addEllipse(flywheel, 34, 34);
    outlined(p, housing, kAccent, ow);
    p.setPen(QPen(kAccent.lighter(130), 3));
    p.setBrush(Qt::NoBrush);
    for (qreal r : {12.0, 22.0}) p.drawEllipse(flywheel, r, r);
    limb(p, QPolygonF{{296, 334}, {312, 366}}, 8, kTyre, ow * 0.8);
    // The seat rides the rail under the hip.
    QPainterPath seat;
    seat.addRoundedRect(QRectF(key.seat - 22, 350, 44, 11), 5, 5);
    outlined(p, seat, kTyre, ow * 0.8);

    limb(p, QPolygonF{key.handle, flywheel}, 2.5, kTyre, 0);
    limb(p, QPolygonF{hip, knee, ankle}, 20, kTights, ow);
    shoe(p, ankle + QPointF(0, -4), ankle + QPointF(14, -20), 11, kShoe, ow);
    torso(p, hip, shoulder, 34, ow);
    profileHead(p, head, 16, ow, Headgear::Hair);
    limb(p, QPolygonF{shoulder, elbow, key.handle}, 13, kSkin, ow);
    limb(p, QPolygonF{key.handle + QPointF(0, -8), key.handle + QPointF(0, 8)}, 6, kTyre, ow * 0.7);
}

}  // namespace pacelink::artwork
