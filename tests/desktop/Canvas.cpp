// The window's painting and input: the letterbox, each kind of display object as it lands
// in pixels, mouse input mapped into the content area, repaints that follow the tree, and
// whole screens of the app (loading, menu, a quick-start workout) painted offscreen.

#include "desktop/canvas/Canvas.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QTemporaryDir>
#include <QTimer>
#include <cmath>
#include <functional>
#include <optional>
#include <set>
#include <sstream>

#include "desktop/canvas/Damage.h"
#include "desktop/canvas/Letterbox.h"
#include "desktop/canvas/StillLayer.h"
#include "desktop/canvas/TreePainter.h"
#include "desktop/canvas/TreeSignature.h"
#include "engine/display/Shapes.h"
#include "engine/display/Sprite.h"
#include "engine/headless/RecordingLog.h"
#include "engine/headless/VirtualScheduler.h"
#include "headless/Driver.h"
#include "support/EventLoop.h"

namespace pacelink::desktop {
namespace {

using testing::drainEvents;
using testing::spinUntil;

constexpr QRgb kBlack = 0xFF000000;

// Runs a real event loop until `done` holds: unlike bare processEvents calls, it waits
// between events, and so lets the canvas hear that the loop is about to wait.
bool runLoopUntil(const std::function<bool()>& done) {
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done()) loop.quit();
    });
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, &loop, [&] { loop.quit(); });
    poll.start(10);
    limit.start(testing::kPatienceMs);
    loop.exec();
    return done();
}

bool near(QRgb pixel, QColor wanted, int tolerance = 12) {
    return std::abs(qRed(pixel) - wanted.red()) <= tolerance &&
           std::abs(qGreen(pixel) - wanted.green()) <= tolerance &&
           std::abs(qBlue(pixel) - wanted.blue()) <= tolerance;
}

// Pixels within `box` that satisfy `test`.
template <class Test>
int countIn(const QImage& image, QRect box, Test test) {
    int count = 0;
    box = box.intersected(image.rect());
    for (int y = box.top(); y <= box.bottom(); ++y) {
        for (int x = box.left(); x <= box.right(); ++x) count += test(image.pixel(x, y)) ? 1 : 0;
    }
    return count;
}

TEST(Letterbox, ScalesEvenlyAndCentres) {
    const struct {
        const char* name;
        double windowWidth, windowHeight, scale, offsetX, offsetY;
    } cases[] = {
        {"the same shape", 1140, 640, 2, 0, 0},   {"a taller window", 1140, 800, 2, 0, 80},
        {"a wider window", 1400, 640, 2, 130, 0}, {"a smaller window", 285, 160, 0.5, 0, 0},
        {"no window at all", 0, 0, 1, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Letterbox box = Letterbox::fit(570, 320, c.windowWidth, c.windowHeight);
        EXPECT_DOUBLE_EQ(box.scale, c.scale);
        EXPECT_DOUBLE_EQ(box.offsetX, c.offsetX);
        EXPECT_DOUBLE_EQ(box.offsetY, c.offsetY);
        const display::Point back = box.toContent(box.toWindow({123, 45}));
        EXPECT_DOUBLE_EQ(back.x, 123);
        EXPECT_DOUBLE_EQ(back.y, 45);
    }
}

// A 100 by 50 content area painted into a 300 by 200 window: scale 3, bands of 25 above and
// below.
class PaintTest : public ::testing::Test {
protected:
    PaintTest() { EXPECT_TRUE(resources.isValid()); }

    QImage render() {
        QImage image(300, 200, QImage::Format_RGB32);
        image.fill(Qt::magenta);  // anything the painter leaves alone shows up
        QPainter painter(&image);
        const QRectF area(0, 0, 300, 200);
        painter_.paint(painter, stage.root(), Letterbox::fit(100, 50, 300, 200), area, area, 1);
        return image;
    }

    std::shared_ptr<display::Rect> rect(display::Group& parent, double x, double y, double w, double h,
                                        display::Color fill) {
        auto made = parent.make<display::Rect>(w, h);
        made->anchorX = 0;
        made->anchorY = 0;
        made->x = x;
        made->y = y;
        made->fill = fill;
        return made;
    }

    void writeImage(const QString& name, const QImage& image) {
        ASSERT_TRUE(image.save(resources.filePath(name), "PNG"));
    }

    void writeSolid(const QString& name, int side, QColor colour) {
        QImage image(side, side, QImage::Format_ARGB32);
        image.fill(colour);
        writeImage(name, image);
    }

    // The stage painted into a window of `width` by `height` units on a device of `ratio`
    // pixels a unit; the picture has the device's pixels.
    QImage renderAt(int width, int height, double ratio) {
        QImage image(static_cast<int>(std::lround(width * ratio)),
                     static_cast<int>(std::lround(height * ratio)), QImage::Format_RGB32);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::magenta);
        QPainter painter(&image);
        const QRectF area(0, 0, width, height);
        painter_.paint(painter, stage.root(), Letterbox::fit(100, 50, width, height), area, area, ratio);
        return image;
    }

    virtualports::RecordingLog log;
    ports::ErrorGuard guard{log};
    virtualports::VirtualScheduler scheduler{&guard};
    display::Stage stage{guard, 100, 50};
    QTemporaryDir resources;
    TreePainter painter_{resources.path().toStdString(), log};
};

TEST_F(PaintTest, ARectLandsWhereTheLetterboxPutsItAndTheBandsAreBlack) {
    rect(stage.sceneLayer(), 20, 10, 10, 10, {1, 0, 0, 1});
    const QImage image = render();
    EXPECT_TRUE(near(image.pixel(75, 70), Qt::red));  // content (25, 15)
    EXPECT_TRUE(near(image.pixel(61, 56), Qt::red));
    EXPECT_EQ(image.pixel(58, 70), kBlack);
    EXPECT_EQ(image.pixel(92, 70), kBlack);
    EXPECT_EQ(countIn(image, QRect(0, 0, 300, 25), [](QRgb p) { return p != kBlack; }), 0);
    EXPECT_EQ(countIn(image, QRect(0, 175, 300, 25), [](QRgb p) { return p != kBlack; }), 0);
}

TEST_F(PaintTest, GroupsMoveScaleAndFadeTheirChildren) {
    auto group = stage.sceneLayer().make<display::Group>();
    group->x = 50;
    group->y = 25;
    group->xScale = 2;
    group->alpha = 0.5;
    auto inner = group->make<display::Group>();
    inner->alpha = 0.5;
    auto square = inner->make<display::Rect>(10, 10);  // centred on the group's origin
    square->fill = {1, 1, 1, 1};
    const QImage image = render();
    // Content x 40 to 60 after the scale, so window x 120 to 180; a quarter of white on black.
    EXPECT_TRUE(near(image.pixel(125, 100), QColor(64, 64, 64), 4)) << qGray(image.pixel(125, 100));
    EXPECT_TRUE(near(image.pixel(175, 100), QColor(64, 64, 64), 4));
    EXPECT_EQ(image.pixel(115, 100), kBlack);
    EXPECT_EQ(image.pixel(150, 80), kBlack) << "the height is not scaled";
}

TEST_F(PaintTest, NestedClipsEachCutWhatTheOuterOnesLeft) {
    auto outer = stage.sceneLayer().make<display::Group>();
    outer->x = 10;
    outer->clip = display::Bounds{0, 0, 50, 50};  // content x 10 to 60
    auto inner = outer->make<display::Group>();
    inner->clip = display::Bounds{20, 0, 100, 20};  // content x 30 to 110, y 0 to 20
    rect(*inner, -10, 0, 100, 50, {1, 1, 1, 1});
    const QImage image = render();
    // So only content x 30 to 60 and y 0 to 20 show: window x 90 to 180, y 25 to 85.
    EXPECT_EQ(image.pixel(135, 55), qRgb(255, 255, 255));
    EXPECT_EQ(image.pixel(85, 55), kBlack);
    EXPECT_EQ(image.pixel(185, 55), kBlack);
    EXPECT_EQ(image.pixel(135, 90), kBlack);
    const auto leaves = painter_.measure(stage.root(), Letterbox::fit(100, 50, 300, 200), 1);
    ASSERT_EQ(leaves.size(), 1u);
    EXPECT_LE(leaves[0].reach.width(), 91);  // damage reaches no further than the clip either
}

TEST_F(PaintTest, SegmentTextsLightFixedCellsAndTheBlankBeforeAOneLeavesNoHole) {
    const auto paintLed = [&](const std::string& led) {
        stage.sceneLayer().removeAll();
        auto text = stage.sceneLayer().make<display::Text>(led, "no-such-font.ttf", 20);
        text->face = display::TextFace::SevenSegment;
        text->color = {1, 1, 1, 1};
        text->anchorX = 0;
        text->x = 10;
        text->y = 25;
        return render();
    };
    const auto lit = [](const QImage& image, const QRect& area) {
        return countIn(image, area, [](QRgb p) { return qGray(p) > 200; });
    };
    // The blank of the LED form takes no cell: " 1" is the "1" of a real panel.
    EXPECT_EQ(paintLed(" 1"), paintLed("1"));
    // A "1" lights only the right half of its cell (content x 10 to 22.4, window 30 to 67).
    const QImage one = paintLed("1");
    EXPECT_EQ(lit(one, QRect(30, 60, 18, 60)), 0);
    EXPECT_GT(lit(one, QRect(49, 60, 18, 60)), 0);
    // The font is not needed, so a missing one is no news.
    EXPECT_TRUE(log.lines.empty());
}

TEST_F(PaintTest, HiddenAndTransparentObjectsDrawNothing) {
    const struct {
        const char* name;
        bool visible;
        double alpha;
    } cases[] = {{"invisible", false, 1}, {"transparent", true, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        stage.sceneLayer().removeAll();
        auto group = stage.sceneLayer().make<display::Group>();
        group->isVisible = c.visible;
        group->alpha = c.alpha;
        rect(*group, 0, 0, 100, 50, {1, 1, 1, 1});
        const QImage image = render();
        EXPECT_EQ(countIn(image, image.rect(), [](QRgb p) { return p != kBlack; }), 0);
    }
}

TEST_F(PaintTest, ARoundedRectWithAStrokeShowsBoth) {
    auto panel = rect(stage.sceneLayer(), 10, 10, 80, 30, {0, 0, 1, 1});
    panel->cornerRadius = 8;
    panel->strokeWidth = 2;
    panel->stroke = {1, 1, 0, 1};
    const QImage image = render();
    EXPECT_TRUE(near(image.pixel(150, 100), Qt::blue));
    EXPECT_TRUE(near(image.pixel(150, 55), Qt::yellow, 60)) << "the top edge carries the stroke";
    EXPECT_EQ(image.pixel(31, 56), kBlack) << "the corner is rounded away";
}

TEST_F(PaintTest, ImagesFillTheirBoxAndGreyscaleKeepsOnlyTheLightness) {
    QImage red(8, 8, QImage::Format_ARGB32);
    red.fill(Qt::red);
    writeImage("red.png", red);
    auto image = stage.sceneLayer().make<display::Image>("red.png", 20, 10);
    image->x = 50;
    image->y = 25;  // centred: content 40..60 by 20..30
    auto grey = stage.sceneLayer().make<display::Image>("red.png", 10, 10);
    grey->x = 10;
    grey->y = 25;
    grey->fillEffect = display::FillEffect::Greyscale;
    const QImage frame = render();
    EXPECT_TRUE(near(frame.pixel(150, 100), Qt::red));
    EXPECT_TRUE(near(frame.pixel(122, 87), Qt::red));
    EXPECT_EQ(frame.pixel(117, 100), kBlack);
    const QRgb greyed = frame.pixel(30, 100);
    EXPECT_EQ(qRed(greyed), qGreen(greyed));
    EXPECT_EQ(qGreen(greyed), qBlue(greyed));
    EXPECT_GT(qRed(greyed), 40);
}

TEST_F(PaintTest, AMissingImageIsLoggedOnceAndDrawsNothing) {
    stage.sceneLayer().make<display::Image>("icon/none.png", 100, 50);
    const QImage first = render();
    render();
    EXPECT_EQ(countIn(first, first.rect(), [](QRgb p) { return p != kBlack; }), 0);
    int mentions = 0;
    for (const std::string& line : log.lines)
        mentions += line.find("icon/none.png") != std::string::npos ? 1 : 0;
    EXPECT_EQ(mentions, 1);
}

TEST_F(PaintTest, ASpriteShowsItsCurrentFrameCutFromTheSheet) {
    // Three frames a row, two rows: each frame its own colour.
    const QColor colours[] = {Qt::red, Qt::green, Qt::blue, Qt::yellow, Qt::cyan, Qt::magenta};
    QImage sheet(30, 20, QImage::Format_ARGB32);
    QPainter draw(&sheet);
    for (int i = 0; i < 6; ++i) draw.fillRect((i % 3) * 10, (i / 3) * 10, 10, 10, colours[i]);
    draw.end();
    writeImage("sheet.png", sheet);
    display::SpriteSheet layout{"sheet.png", 10, 10, 6, 30, 20};
    auto sprite = std::make_shared<display::Sprite>(
        scheduler, layout, std::vector<display::SpriteSequence>{{"all", 1, 6, 600, 0}});
    stage.sceneLayer().insert(sprite);
    sprite->x = 50;
    sprite->y = 25;
    sprite->play();
    for (int frame = 1; frame <= 6; ++frame) {
        SCOPED_TRACE(frame);
        ASSERT_EQ(sprite->sheetFrame(), frame);
        const QImage image = render();
        EXPECT_TRUE(near(image.pixel(150, 100), colours[frame - 1]));
        EXPECT_EQ(image.pixel(133, 100), kBlack) << "only one frame is drawn";
        scheduler.advance(100);
    }
}

TEST_F(PaintTest, ASpriteCutByRectanglesDrawsEachPictureAtItsOffsetInTheUntrimmedBox) {
    // A sheet of 40 by 20 units: a red picture of 10 by 20 at the left, a green one of 30 by 10
    // at the top right, and white elsewhere, so that a wrong cut shows.
    auto sheetAt = [](int k) {
        QImage sheet(40 * k, 20 * k, QImage::Format_ARGB32);
        sheet.fill(Qt::white);
        QPainter draw(&sheet);
        draw.fillRect(0, 0, 10 * k, 20 * k, Qt::red);
        draw.fillRect(10 * k, 0, 30 * k, 10 * k, Qt::green);
        return sheet;
    };
    writeImage("trimmed.png", sheetAt(1));
    writeImage("trimmed-double.png", sheetAt(2));  // stored at twice the size its units state
    struct Probe {
        double x, y;  // content coordinates
        QColor colour;
    };
    struct Case {
        const char* name;
        const char* image;
        int frame;
        double xScale;
        std::vector<Probe> probes;
    };
    // The sprite stands at (50, 25) with a centred 30 by 30 box: content 35 to 65 by 10 to 40.
    const QColor nothing = Qt::black;
    const std::vector<Case> cases = {
        {"the red picture, offset 5 by 5",
         "trimmed.png",
         1,
         1,
         {{45, 25, Qt::red}, {37, 25, nothing}, {55, 25, nothing}, {45, 12, nothing}, {45, 38, nothing}}},
        {"the green picture along the bottom",
         "trimmed.png",
         2,
         1,
         {{36, 35, Qt::green}, {64, 35, Qt::green}, {50, 25, nothing}, {50, 12, nothing}}},
        {"mirrored, the offset counts from the other side",
         "trimmed.png",
         1,
         -1,
         {{55, 25, Qt::red}, {45, 25, nothing}, {63, 25, nothing}}},
        {"a sheet stored at twice its size",
         "trimmed-double.png",
         1,
         1,
         {{45, 25, Qt::red}, {55, 25, nothing}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        stage.sceneLayer().removeAll();
        display::SpriteSheet layout;
        layout.image = c.image;
        layout.sheetWidth = 40;
        layout.sheetHeight = 20;
        layout.frames = {{0, 0, 10, 20, 5, 5, 30, 30}, {10, 0, 30, 10, 0, 20, 30, 30}};
        auto sprite = std::make_shared<display::Sprite>(
            scheduler, layout, std::vector<display::SpriteSequence>{{"shown", c.frame, 1, 900, 0}});
        stage.sceneLayer().insert(sprite);
        sprite->x = 50;
        sprite->y = 25;
        sprite->xScale = c.xScale;
        const QImage image = render();
        for (const Probe& probe : c.probes) {
            const QRgb pixel = image.pixel(static_cast<int>(probe.x * 3), static_cast<int>(25 + probe.y * 3));
            EXPECT_TRUE(near(pixel, probe.colour))
                << "at " << probe.x << "," << probe.y << ": " << QColor(pixel).name().toStdString();
        }
    }
}

TEST_F(PaintTest, DenseScreensGetTheSharperVariantInTheSameBox) {
    // "all" has both variants, "half" lacks "@4x", "plain" has none and "broken" has an
    // unreadable "@2x"; every file is a colour of its own.
    writeSolid("all.png", 5, Qt::red);
    writeSolid("all@2x.png", 10, Qt::green);
    writeSolid("all@4x.png", 20, Qt::blue);
    writeSolid("half.png", 5, Qt::yellow);
    writeSolid("half@2x.png", 10, Qt::cyan);
    writeSolid("plain.png", 5, Qt::white);
    writeSolid("broken.png", 5, Qt::gray);
    {
        QFile broken(resources.filePath("broken@2x.png"));
        ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
        broken.write("not a picture");
    }
    const char* names[] = {"all", "half", "plain", "broken"};
    for (int i = 0; i < 4; ++i) {
        auto image = stage.sceneLayer().make<display::Image>(std::string(names[i]) + ".png", 20, 20);
        image->anchorX = 0;
        image->x = 5 + 24 * i;  // content 5 + 24i to 25 + 24i, by 15 to 35
        image->y = 25;
    }
    struct Case {
        const char* name;
        int windowWidth, windowHeight;
        double ratio;
        QColor all, half;
    };
    const std::vector<Case> cases = {
        {"below 1.5", 140, 70, 1, Qt::red, Qt::yellow},
        {"from 1.5", 150, 75, 1, Qt::green, Qt::cyan},
        {"between 1.5 and 3", 250, 125, 1, Qt::green, Qt::cyan},
        {"from 3, or the next smaller variant", 300, 150, 1, Qt::blue, Qt::cyan},
        {"a letterbox of 1 on a device of 2 pixels a unit", 100, 50, 2, Qt::green, Qt::cyan},
        {"a letterbox of 2 on a device of 1.5", 200, 100, 1.5, Qt::blue, Qt::cyan},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QImage frame = renderAt(c.windowWidth, c.windowHeight, c.ratio);
        const double pixels = c.windowWidth / 100.0 * c.ratio;  // device pixels a content unit
        auto at = [&](double x, double y) {
            return frame.pixel(static_cast<int>(x * pixels), static_cast<int>(y * pixels));
        };
        const QColor wanted[] = {c.all, c.half, Qt::white, Qt::gray};
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE(names[i]);
            const double left = 5 + 24 * i;
            EXPECT_TRUE(near(at(left + 10, 25), wanted[i])) << QColor(at(left + 10, 25)).name().toStdString();
            // Whichever file is drawn, it fills the same box in content units.
            EXPECT_TRUE(near(at(left + 1, 16), wanted[i]));
            EXPECT_TRUE(near(at(left + 19, 34), wanted[i]));
            EXPECT_EQ(at(left - 1, 25), kBlack);
            EXPECT_EQ(at(left + 21, 25), kBlack);
            EXPECT_EQ(at(left + 10, 13), kBlack);
            EXPECT_EQ(at(left + 10, 37), kBlack);
        }
    }
    // A variant that is not there is no news; one that is there but unreadable is.
    for (const std::string& line : log.lines) {
        EXPECT_NE(line.find("broken@2x.png"), std::string::npos) << line;
    }
    EXPECT_TRUE(log.contains("broken@2x.png"));
}

TEST_F(PaintTest, APictureIsReadFromTheSmallestFileThatHasThePixelsOfItsBox) {
    // The plain file already holds twice the pixels of its 20-unit box, as the backgrounds
    // do; a variant is read only where the box needs more than the smaller file has.
    writeSolid("dense.png", 40, Qt::red);
    writeSolid("dense@2x.png", 80, Qt::green);
    writeSolid("dense@4x.png", 160, Qt::blue);
    auto image = stage.sceneLayer().make<display::Image>("dense.png", 20, 20);
    image->x = 50;
    image->y = 25;
    struct Case {
        const char* name;
        int windowWidth, windowHeight;
        double ratio;
        QColor drawn;
    };
    const std::vector<Case> cases = {
        {"a scale of 1.5 draws 30 pixels: the plain file", 150, 75, 1, Qt::red},
        {"a scale of 2 draws 40 pixels: the plain file", 200, 100, 1, Qt::red},
        {"a scale of 3 draws 60 pixels: @2x", 300, 150, 1, Qt::green},
        {"a scale of 2 on a device of 2 draws 80 pixels: @2x", 200, 100, 2, Qt::green},
        {"a scale of 5 draws 100 pixels: @4x", 500, 250, 1, Qt::blue},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QImage frame = renderAt(c.windowWidth, c.windowHeight, c.ratio);
        const QRgb centre = frame.pixel(frame.width() / 2, frame.height() / 2);
        EXPECT_TRUE(near(centre, c.drawn)) << QColor(centre).name().toStdString();
    }
}

TEST_F(PaintTest, PicturesStayWhileDrawnAndTheLargeOnesGoWhenTheWindowNoLongerDrawsThem) {
    // Each picture is drawn from a red file, which is then made blue: what is drawn next
    // tells whether the painter kept its pixels or read the file again. The window of 300
    // by 200 keeps half its pixels (120,000 bytes) of pictures that it no longer draws.
    const Letterbox box = Letterbox::fit(100, 50, 300, 200);
    const auto hideAWhile = [&](display::Object& shown) {
        shown.isVisible = false;
        painter_.measure(stage.root(), box, 1);
        shown.isVisible = true;
    };
    struct Case {
        const char* name;
        bool sprite;
        int side;      // of the file, in pixels
        double scale;  // of the object, whose box is the file's side in content units
        std::function<void(display::Object&)> change;
        QColor drawn;
    };
    const std::vector<Case> cases = {
        {"a picture still drawn is kept", false, 100, 1, [](display::Object&) {}, Qt::red},
        {"a small picture that comes back is kept", false, 10, 1, hideAWhile, Qt::red},
        {"a picture of more than half the window's pixels is read again when it comes back", false, 100, 1,
         hideAWhile, Qt::blue},
        {"a picture drawn at a new size is read from its file", false, 10, 1,
         [](display::Object& shown) { shown.xScale = shown.yScale = 1.2; }, Qt::blue},
        {"a sprite sheet's frame drawn at a new size is cut from the sheet kept", true, 200, 1,
         [](display::Object& shown) { shown.xScale = shown.yScale = 1.2; }, Qt::red},
        {"a large sprite sheet is read again when it comes back", true, 200, 1, hideAWhile, Qt::blue},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        stage.sceneLayer().removeAll();
        const QString file = QString("picture%1.png").arg(++n);
        writeSolid(file, c.side, Qt::red);
        std::shared_ptr<display::Object> shown;
        if (c.sprite) {
            display::SpriteSheet layout{file.toStdString(), c.side, c.side, 1, c.side, c.side};
            auto sprite = std::make_shared<display::Sprite>(
                scheduler, layout, std::vector<display::SpriteSequence>{{"still", 1, 1, 900, 0}});
            stage.sceneLayer().insert(sprite);
            shown = sprite;
        } else {
            shown = stage.sceneLayer().make<display::Image>(file.toStdString(), c.side, c.side);
        }
        shown->x = 50;
        shown->y = 25;
        shown->xScale = shown->yScale = c.scale;
        painter_.measure(stage.root(), box, 1);
        ASSERT_TRUE(near(render().pixel(150, 100), Qt::red));
        writeSolid(file, c.side, Qt::blue);
        c.change(*shown);
        painter_.measure(stage.root(), box, 1);
        const QRgb centre = render().pixel(150, 100);
        EXPECT_TRUE(near(centre, c.drawn)) << QColor(centre).name().toStdString();
    }
}

TEST_F(PaintTest, TextIsPlacedByItsAnchorAndAlignment) {
    auto left = stage.sceneLayer().make<display::Text>("MMMM", "", 10);
    left->anchorX = 0;
    left->x = 10;
    left->y = 12;
    left->align = display::TextAlign::Left;
    auto right = stage.sceneLayer().make<display::Text>("MMMM", "", 10);
    right->anchorX = 1;
    right->x = 90;
    right->y = 38;
    right->color = {0, 1, 0, 1};
    const QImage image = render();
    auto light = [](QRgb p) { return qGray(p) > 100; };
    auto green = [](QRgb p) { return qGreen(p) > 100 && qRed(p) < 80; };
    // The left text starts at window x 30 and goes right; the right one ends at window x 270.
    EXPECT_GT(countIn(image, QRect(30, 40, 90, 30), light), 20);
    EXPECT_EQ(countIn(image, QRect(0, 40, 28, 30), light), 0);
    EXPECT_GT(countIn(image, QRect(180, 115, 90, 30), green), 20);
    EXPECT_EQ(countIn(image, QRect(272, 115, 28, 30), green), 0);
}

TEST_F(PaintTest, FontFilesAmongTheResourcesAreLoadedAndAMissingOneFallsBack) {
    TreePainter shipped(PACELINK_TEST_RESOURCES, log);
    EXPECT_FALSE(shipped.fontFamily("BEBAS.ttf").isEmpty()) << "the LED font is among the built resources";
    EXPECT_TRUE(painter_.fontFamily("NONE.ttf").isEmpty());
    EXPECT_TRUE(log.contains("NONE.ttf"));
    EXPECT_EQ(painter_.fontFamily("DejaVu Sans"), "DejaVu Sans") << "a family name is taken as it is";
}

TEST(TreeSignature, MovesWithEveryChangeThatShowsAndNotWithHiddenOnes) {
    virtualports::RecordingLog log;
    ports::ErrorGuard guard{log};
    display::Stage stage(guard, 100, 50);
    auto text = stage.sceneLayer().make<display::Text>("12", "", 10);
    auto hidden = stage.sceneLayer().make<display::Group>();
    hidden->isVisible = false;
    auto insideHidden = hidden->make<display::Rect>(5, 5);
    const std::uint64_t before = treeSignature(stage.root());
    EXPECT_EQ(treeSignature(stage.root()), before);
    insideHidden->x = 40;
    EXPECT_EQ(treeSignature(stage.root()), before) << "what is hidden draws nothing";
    text->text = "13";
    const std::uint64_t changed = treeSignature(stage.root());
    EXPECT_NE(changed, before);
    text->alpha = 0.5;
    EXPECT_NE(treeSignature(stage.root()), changed);
}

TEST(Damage, CoversTheOldAndNewPlaceOfWhatChangedAndGivesUpOnAReorder) {
    display::Rect a(1, 1), b(1, 1), c(1, 1);
    const QRectF ra(0, 0, 10, 10), rb(20, 0, 10, 10), rc(40, 0, 10, 10), moved(5, 5, 10, 10);
    using Leaves = std::vector<PaintedLeaf>;
    struct Case {
        const char* what;
        Leaves before, after;
        std::optional<std::vector<QRectF>> damage;
    };
    const std::vector<Case> cases = {
        {"nothing changed", {{&a, 1, ra}, {&b, 2, rb}}, {{&a, 1, ra}, {&b, 2, rb}}, std::vector<QRectF>{}},
        {"one moved",
         {{&a, 1, ra}, {&b, 2, rb}},
         {{&a, 1, moved}, {&b, 2, rb}},
         std::vector<QRectF>{ra, moved}},
        {"one changed its look in place", {{&a, 1, ra}}, {{&a, 7, ra}}, std::vector<QRectF>{ra, ra}},
        {"one appeared", {{&a, 1, ra}}, {{&a, 1, ra}, {&c, 3, rc}}, std::vector<QRectF>{rc}},
        {"one went", {{&a, 1, ra}, {&b, 2, rb}}, {{&b, 2, rb}}, std::vector<QRectF>{ra}},
        {"one went and one came in its stead",
         {{&a, 1, ra}, {&b, 2, rb}},
         {{&c, 3, rc}, {&b, 2, rb}},
         std::vector<QRectF>{rc, ra}},
        {"two swapped their order",
         {{&a, 1, ra}, {&b, 2, rb}, {&c, 3, rc}},
         {{&b, 2, rb}, {&a, 1, ra}, {&c, 3, rc}},
         std::nullopt},
        {"from nothing", {}, {{&a, 1, ra}}, std::vector<QRectF>{ra}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(damageBetween(c.before, c.after), c.damage);
    }
}

TEST(StillLayer, SettlesUnderWhatKeepsChangingAndLetsGoWhenTheShapesBelowKeepChanging) {
    display::Rect back(1, 1), panel(1, 1), marker(1, 1), button(1, 1);
    using Leaves = std::vector<PaintedLeaf>;
    using Frame = StillLayer::Frame;
    const QRectF r(0, 0, 10, 10);
    // The marker's look stands for where it is: each frame moves it on.
    std::uint64_t step = 100;
    const auto screen = [&](std::uint64_t backLook) {
        return Leaves{{&back, backLook, r}, {&panel, 2, r}, {&marker, step, r}, {&button, 4, r}};
    };
    StillLayer split;
    Leaves shown = screen(1);
    // Frames come at 25 a second unless a step says otherwise.
    std::int64_t now = 0;
    std::int64_t frameMs = 40;
    const auto frame = [&](const Leaves& next, bool whole = false) {
        now += frameMs;
        const Frame result = split.next(shown, next, whole, now);
        shown = next;
        return result;
    };
    const auto expect = [](const Frame& got, std::size_t at, bool renew, bool below) {
        EXPECT_EQ(got.split, at);
        EXPECT_EQ(got.renew, renew);
        EXPECT_EQ(got.belowChanged, below);
    };
    const auto settle = [&] {
        for (int n = 1; n < StillLayer::kFramesToSettle; ++n) {
            ++step;
            expect(frame(screen(1)), 0, false, false);
        }
        ++step;
        SCOPED_TRACE("the frame that settles");
        expect(frame(screen(1)), 2, true, false);
    };

    {
        SCOPED_TRACE("a clock that ticks each second");
        frameMs = 1000;
        for (int n = 0; n < 2 * StillLayer::kFramesToSettle; ++n) {
            ++step;
            expect(frame(screen(1)), 0, false, false);
        }
        frameMs = 40;
    }
    settle();
    ++step;
    expect(frame(screen(1)), 2, false, false);
    expect(frame(screen(1)), 2, false, false);  // nothing changed
    // A clock that ticks under the chart changes the still layer in place.
    ++step;
    expect(frame(screen(7)), 2, false, true);
    ++step;
    expect(frame(screen(7)), 2, false, false);
    // A change above the marker alone leaves the still layer as it is.
    Leaves pressed = screen(7);
    pressed[3].look = 5;
    expect(frame(pressed), 2, false, false);
    {
        SCOPED_TRACE("the shape the still layer ends with goes");
        Leaves gone = {shown[0], shown[2], shown[3]};
        expect(frame(gone), 0, false, false);
    }
    split.reset();
    shown = screen(1);
    settle();
    {
        SCOPED_TRACE("a redraw of the whole window");
        expect(frame(screen(1), true), 0, false, false);
    }
    settle();
    {
        SCOPED_TRACE("the screen below keeps changing");
        for (int n = 1; n < StillLayer::kFramesToSettle; ++n) expect(frame(screen(10 + n)), 2, false, true);
        expect(frame(screen(99)), 0, false, false);
    }
}

// The widget itself, shown offscreen at 300 by 200 over a 100 by 50 stage.
class CanvasTest : public ::testing::Test {
protected:
    CanvasTest() {
        auto area = stage.sceneLayer().make<display::Rect>(100, 50);
        area->anchorX = 0;
        area->anchorY = 0;
        area->addTouchListener([this](const display::TouchEvent& event) {
            std::ostringstream line;
            line << static_cast<int>(event.phase) << " " << event.x << " " << event.y;
            touches.push_back(line.str());
            return true;
        });
        area_ = area;
        canvas.setStage(&stage);
        canvas.resize(300, 200);
        canvas.show();
    }
    ~CanvasTest() override { canvas.setStage(nullptr); }

    // The whole tree painted afresh, into a picture like `like`.
    QImage paintedAfresh(const QImage& like) {
        QImage whole(like.size(), QImage::Format_RGB32);
        whole.setDevicePixelRatio(like.devicePixelRatio());
        TreePainter fresh("", log);
        QPainter painter(&whole);
        const QRectF all(0, 0, canvas.width(), canvas.height());
        fresh.paint(painter, stage.root(), canvas.letterbox(), all, all, like.devicePixelRatio());
        painter.end();
        return whole;
    }

    void mouse(QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
        QMouseEvent event(type, QPointF(at), QPointF(canvas.mapToGlobal(at)), Qt::LeftButton, buttons,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(&canvas, &event);
    }

    virtualports::RecordingLog log;
    ports::ErrorGuard guard{log};
    display::Stage stage{guard, 100, 50};
    Canvas canvas{"", log};
    std::shared_ptr<display::Rect> area_;
    std::vector<std::string> touches;
};

TEST_F(CanvasTest, TheMouseTouchesTheStageInContentCoordinates) {
    mouse(QEvent::MouseButtonPress, {150, 100}, Qt::LeftButton);
    mouse(QEvent::MouseMove, {180, 103}, Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, {210, 40}, Qt::NoButton);
    EXPECT_EQ(touches, (std::vector<std::string>{"0 50 25", "1 60 26", "2 70 5"}));

    touches.clear();
    mouse(QEvent::MouseMove, {180, 100}, Qt::NoButton);
    EXPECT_TRUE(touches.empty()) << "a mouse moving without a button touches nothing";
    mouse(QEvent::MouseButtonPress, {150, 10}, Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, {150, 10}, Qt::NoButton);
    EXPECT_TRUE(touches.empty()) << "the band above the content holds nothing to touch";
}

TEST_F(CanvasTest, ItRepaintsWhenTheTreeChangesAndOnlyThen) {
    ASSERT_TRUE(spinUntil([&] { return canvas.paintCount() > 0; }));
    drainEvents();
    const std::uint64_t painted = canvas.paintCount();
    canvas.refreshIfChanged();
    drainEvents();
    EXPECT_EQ(canvas.paintCount(), painted) << "nothing changed, nothing painted";

    // The loop notices the change by itself when it is about to wait.
    area_->fill = {0, 1, 0, 1};
    ASSERT_TRUE(runLoopUntil([&] { return canvas.paintCount() > painted; }));
    const QImage shown = canvas.grab().toImage();
    EXPECT_TRUE(near(shown.pixel(150, 100), Qt::green));
    EXPECT_EQ(shown.pixel(150, 10), kBlack);
}

TEST_F(CanvasTest, WhatRunsBeforeADrawShowsInThatDrawAndNothingRunsWithoutOne) {
    ASSERT_TRUE(spinUntil([&] { return canvas.paintCount() > 0; }));
    canvas.refreshIfChanged();
    int ran = 0;
    canvas.setBeforeDraw([&] {
        if (++ran == 1) area_->fill = {0, 1, 0, 1};
        return ran == 1;
    });
    canvas.refreshIfChanged();
    EXPECT_EQ(ran, 0) << "it ran with nothing to draw";

    // A small change, so that the redraw of the whole area can only come from the hook.
    auto dot = stage.sceneLayer().make<display::Rect>(2, 2);
    canvas.refreshIfChanged();
    EXPECT_EQ(ran, 1);
    EXPECT_TRUE(canvas.lastRedrawn().contains(QRect(0, 25, 300, 150))) << "the change was left for later";
}

TEST_F(CanvasTest, RedrawingOnlyTheDamageGivesTheSamePictureAsRedrawingEverything) {
    // A screen with overlapping shapes, a text and a group, changed one step at a time; after
    // each step the canvas's own picture must equal the whole tree painted afresh.
    auto& layer = stage.sceneLayer();
    // A rounded panel under the rest: a change in its middle redraws it by a plain fill, and
    // one by its corner (the shape added at 10, 40) by its curve.
    auto panel = layer.make<display::Rect>(90, 44);
    panel->x = 50;
    panel->y = 25;
    panel->cornerRadius = 8;
    panel->fill = {0.1, 0.5, 0.6, 0.8};
    auto group = layer.make<display::Group>();
    auto under = group->make<display::Rect>(30, 20);
    under->fill = {0.8, 0.2, 0.2, 1};
    under->x = 30;
    under->y = 20;
    auto over = group->make<display::Rect>(12, 12);
    over->fill = {0.2, 0.2, 0.9, 0.7};
    over->x = 40;
    over->y = 25;
    auto label = layer.make<display::Text>("12:00", "", 8);
    label->x = 70;
    label->y = 10;
    label->color = {1, 1, 1, 1};
    std::shared_ptr<display::Rect> added;

    struct Step {
        const char* what;
        std::function<void()> change;
        bool small;  // whether the redraw should stay well under the whole window
    };
    const std::vector<Step> steps = {
        {"a shape moves a little", [&] { over->x += 1; }, true},
        {"a text changes", [&] { label->text = "12:01"; }, true},
        {"a shape hides", [&] { over->isVisible = false; }, true},
        {"it shows again", [&] { over->isVisible = true; }, true},
        {"a shape is added",
         [&] {
             added = layer.make<display::Rect>(6, 6);
             added->fill = {0.1, 0.9, 0.1, 1};
             added->x = 10;
             added->y = 40;
         },
         true},
        {"the shape under the other comes to the front", [&] { under->toFront(); }, false},
        {"a group fades", [&] { group->alpha = 0.5; }, false},
        {"a shape is removed", [&] { added->removeSelf(); }, true},
        {"the background colour changes",
         [&] {
             area_->fill = {0.3, 0.3, 0.3, 1};
         },
         false},
    };
    ASSERT_TRUE(spinUntil([&] { return canvas.paintCount() > 0; }));
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        const QImage incremental = canvas.snapshot();
        EXPECT_EQ(incremental, paintedAfresh(incremental));
        const QRect redrawn = canvas.lastRedrawn();
        if (step.small) {
            EXPECT_LT(redrawn.width() * redrawn.height(), canvas.width() * canvas.height() / 4);
        }
    }
}

TEST_F(CanvasTest, FramesDrawnOverTheStillLayerGiveTheSamePictureAsRedrawingEverything) {
    // A chart: a marker that moves every frame over a faded picture, a rounded panel and a
    // clock below them, and a button above. After every frame, through the still layer settling,
    // changes below and above it and its end going, the canvas's picture must equal the
    // whole tree painted afresh.
    auto& layer = stage.sceneLayer();
    auto clock = layer.make<display::Text>("12:00", "", 9);
    clock->x = 50;
    clock->y = 30;
    clock->color = {1, 1, 1, 1};
    auto panel = layer.make<display::Rect>(90, 30);
    panel->x = 50;
    panel->y = 30;
    panel->cornerRadius = 6;
    panel->fill = {0, 0, 0, 0.7};
    auto chart = layer.make<display::Group>();
    auto grid = chart->make<display::Rect>(60, 20);
    grid->x = 50;
    grid->y = 30;
    grid->fill = {0.2, 0.3, 0.6, 0.6};
    auto marker = chart->make<display::Rect>(5, 5);
    marker->x = 75;
    marker->y = 30;
    marker->fill = {0.9, 0.1, 0.2, 0.8};
    auto button = layer.make<display::Rect>(8, 8);
    button->x = 90;
    button->y = 40;
    button->fill = {0.9, 0.9, 0.9, 1};

    const auto matchesAWholeRedraw = [&] {
        const QImage incremental = canvas.snapshot();
        return incremental == paintedAfresh(incremental);
    };
    const auto scroll = [&](int frames) {
        for (int n = 0; n < frames; ++n) {
            marker->x -= 0.7;
            EXPECT_TRUE(matchesAWholeRedraw()) << "frame " << n;
        }
    };
    ASSERT_TRUE(spinUntil([&] { return canvas.paintCount() > 0; }));
    const std::vector<std::pair<const char*, std::function<void()>>> steps = {
        {"the still layer settles", [&] { scroll(2 * StillLayer::kFramesToSettle); }},
        {"the clock under the chart ticks", [&] { clock->text = "12:01"; }},
        {"the button above is pressed",
         [&] {
             button->fill = {0.5, 0.5, 0.5, 1};
         }},
        {"a second marker comes",
         [&] {
             auto second = chart->make<display::Rect>(5, 5);
             second->x = 78;
             second->y = 28;
             second->fill = {0.9, 0.1, 0.2, 0.8};
         }},
        {"the chart scrolls on", [&] { scroll(3); }},
        {"the panel under the chart fades", [&] { panel->alpha = 0.5; }},
        {"the grid under the marker goes", [&] { grid->removeSelf(); }},
        {"the marker scrolls over the panel alone", [&] { scroll(2 * StillLayer::kFramesToSettle); }},
    };
    for (const auto& [what, change] : steps) {
        SCOPED_TRACE(what);
        change();
        EXPECT_TRUE(matchesAWholeRedraw());
    }
}

TEST_F(CanvasTest, TextFieldsAreLaidOverTheirContentRectangle) {
    ports::TextFieldSpec fieldOptions;
    fieldOptions.x = 50;
    fieldOptions.y = 25;
    fieldOptions.width = 40;
    fieldOptions.height = 10;
    EXPECT_EQ(canvas.placeField(fieldOptions), QRect(90, 85, 120, 30));
}

// Whole screens of the app, through the headless driver, painted at 1140 by 800: the
// 570 by 320 content area at scale 2, with bands of 80 above and below.
class ScreenTest : public ::testing::Test {
protected:
    static driver::Options options(const std::vector<std::string>& extra) {
        std::vector<std::string> args = {"--resources", PACELINK_TEST_RESOURCES};
        args.insert(args.end(), extra.begin(), extra.end());
        std::string problem;
        auto parsed = driver::parseOptions(args, problem);
        EXPECT_TRUE(parsed) << problem;
        return parsed.value_or(driver::Options{});
    }

    explicit ScreenTest(const std::vector<std::string>& extra = {}) : driver(options(extra), out) {}

    void run(const std::string& script) {
        std::istringstream in(script);
        driver.runAll(in);
    }

    QImage paint() {
        QImage image(1140, 800, QImage::Format_RGB32);
        image.fill(Qt::magenta);
        QPainter p(&image);
        const QRectF area(0, 0, 1140, 800);
        painter_.paint(p, driver.app().stage.root(), Letterbox::fit(570, 320, 1140, 800), area, area, 1);
        return image;
    }

    // Neither blank nor cut off: a content area drawn to its edges, and bands that are black
    // unless the screen's background reaches into them.
    enum class Bands { Black, Drawn };
    void expectAWholeScreen(const QImage& image, const std::string& name, Bands bands) {
        SCOPED_TRACE(name);
        auto notBlack = [](QRgb p) { return p != kBlack; };
        if (bands == Bands::Black) {
            EXPECT_EQ(countIn(image, QRect(0, 0, 1140, 80), notBlack), 0) << "the top band";
            EXPECT_EQ(countIn(image, QRect(0, 720, 1140, 80), notBlack), 0) << "the bottom band";
        }
        std::set<QRgb> colours;
        for (int y = 80; y < 720; y += 3) {
            for (int x = 0; x < 1140; x += 3) colours.insert(image.pixel(x, y));
        }
        EXPECT_GT(colours.size(), 200u) << "a screen, not a flat fill";
        for (const QRect& edge :
             {QRect(0, 80, 1140, 6), QRect(0, 714, 1140, 6), QRect(0, 80, 6, 640), QRect(1134, 80, 6, 640)}) {
            EXPECT_GT(countIn(image, edge, notBlack), edge.width() * edge.height() * 9 / 10)
                << "the background reaches the edge at " << edge.x() << "," << edge.y();
        }
        if (::testing::Test::HasFailure()) {
            const QString path = QDir::temp().filePath(QString::fromStdString("pacelink-" + name + ".png"));
            image.save(path);
            ADD_FAILURE() << "the render is in " << path.toStdString();
        }
    }

    // The window rectangle around a visible text of the screen, by its name.
    QRect around(const std::string& name, int halfWidth, int halfHeight) {
        for (const auto& text : driver.app().stage.describeTexts()) {
            if (text.name != name) continue;
            const int x = static_cast<int>(text.x * 2);
            const int y = static_cast<int>(80 + text.y * 2);
            return QRect(x - halfWidth, y - halfHeight, 2 * halfWidth, 2 * halfHeight);
        }
        ADD_FAILURE() << "no visible text named " << name;
        return QRect();
    }

    std::ostringstream out;
    driver::Driver driver;
    virtualports::RecordingLog log;
    TreePainter painter_{PACELINK_TEST_RESOURCES, log};
};

TEST_F(ScreenTest, TheLoadingScreen) {
    run("advance 900\n");
    ASSERT_EQ(driver.app().scenes.currentName(), "loading");
    // The picture fills the width and hangs from the top, so it reaches into the bottom band.
    expectAWholeScreen(paint(), "loading", Bands::Drawn);
    EXPECT_TRUE(log.lines.empty()) << log.lines.front();
}

TEST_F(ScreenTest, TheMenu) {
    run("advance 4200\n");
    ASSERT_EQ(driver.app().scenes.currentName(), "menu");
    const QImage image = paint();
    expectAWholeScreen(image, "menu", Bands::Black);
    // The caption under the carousel is white text.
    EXPECT_GT(countIn(image, around("caption", 120, 24), [](QRgb p) { return qGray(p) > 200; }), 100);
    EXPECT_TRUE(log.lines.empty()) << log.lines.front();
}

class WorkoutScreenTest : public ScreenTest {
protected:
    WorkoutScreenTest() : ScreenTest({"--console", "sim:treadmill"}) {}
};

TEST_F(WorkoutScreenTest, AQuickStartRunning) {
    if (!driver.app().hasScene("quick")) GTEST_SKIP() << "this build has no quick start";
    run("advance 3400\nconnect\nadvance 3500\ntap quick\nadvance 1500\ntap startBtn\nadvance 6000\n");
    ASSERT_EQ(driver.app().scenes.currentName(), "quick");
    const QImage image = paint();
    expectAWholeScreen(image, "quick", Bands::Black);
    // The clock is in LED green (85, 241, 6), in the LED font.
    EXPECT_GT(countIn(image, around("time", 150, 30), [](QRgb p) { return near(p, QColor(85, 241, 6), 40); }),
              200);
    EXPECT_TRUE(log.lines.empty()) << log.lines.front();
}

}  // namespace
}  // namespace pacelink::desktop
