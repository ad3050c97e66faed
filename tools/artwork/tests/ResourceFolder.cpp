// Checks the resource folder that the build assembled: every file the screens load is there,
// under its name and at its size, the sprite sheets have moving frames where their
// descriptors cut them, the sound and the font are usable, and drawing is deterministic.

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdlib>

#include "Draw.h"
#include "Sheets.h"

namespace pacelink::artwork {
namespace {

const QString kOut = PACELINK_RESOURCES_OUT;

struct Expected {
    const char* path;
    int width;
    int height;
};

// The sizes are those the screens lay out with; a picture of another size would be placed
// or scaled wrongly.
const Expected kImages[] = {
    {"images/bg/red.png", 1140, 640},
    {"images/bg/yellow.png", 1140, 640},
    {"images/bg/green.png", 1140, 640},
    {"images/bg/blue.png", 1140, 640},
    {"images/bg/gray.png", 1140, 640},
    {"images/loading/1.jpg", 1200, 800},
    {"images/loading/2.jpg", 1200, 800},
    {"images/loading/3.jpg", 1200, 800},
    {"images/loading/4.jpg", 1200, 800},
    {"images/heart/heart.png", 44, 40},
    {"images/heart/heartBackground.png", 320, 160},
    {"menu/program.png", 120, 120},
    {"menu/history.png", 120, 120},
    {"menu/setting.png", 120, 120},
    {"menu/maps.png", 120, 120},
    {"menu/quick.png", 120, 120},
    {"menu/exitbtn.png", 120, 120},
    {"menu/calendar.png", 120, 120},
    {"icon/back.png", 32, 32},
    {"icon/goback.png", 96, 96},
    {"icon/start.png", 96, 96},
    {"icon/restart.png", 96, 96},
    {"icon/userSelect.png", 40, 40},
    {"icon/add.png", 40, 40},
    {"icon/delete.png", 40, 40},
    {"playUI/pause.png", 32, 32},
    {"images/info.png", 32, 32},
    {"images/ble.png", 32, 32},
    {"images/delete.png", 40, 40},
    {"images/search.png", 40, 40},
    {"images/go.png", 64, 32},
    {"images/del.png", 28, 28},
    {"images/onstreet.png", 56, 56},
    {"images/map/gps.png", 28, 28},
    {"images/map/favoritesRoadAdd.png", 48, 48},
    {"images/map/showMap.png", 240, 72},
    {"images/map/baiduMap.png", 240, 72},
    {"images/program/icons/programebtn.png", 130, 90},
    {"images/program/line.png", 12, 200},
    {"images/program/tab1_0.png", 190, 48},
    {"images/program/tab1_1.png", 190, 48},
    {"images/program/tab2_0.png", 190, 48},
    {"images/program/tab2_1.png", 190, 48},
    {"images/program/tab3_0.png", 190, 48},
    {"images/program/tab3_1.png", 190, 48},
    {"pages/center.png.txt", 48, 48},
    {"pages/gps.png.txt", 48, 48},
    {"pages/home.png.txt", 48, 48},
    {"pages/route.png.txt", 48, 48},
    {"pages/target.png.txt", 48, 48},
    {"pages/exit.png.txt", 48, 48},
};

// Every program key the picker lists or the calendar can ask for has an icon.
QStringList programKeys() {
    QStringList keys;
    for (const char* prefix : {"trea", "pro"}) {
        for (int id = 0; id <= 16; ++id) keys << QString("%1_%2").arg(prefix).arg(id);
        for (int n = 0; n < 4; ++n) keys << QString("%1_hrc_%2").arg(prefix).arg(n);
        for (int n = 4; n < 8; ++n) keys << QString("%1_cus_%2").arg(prefix).arg(n);
    }
    return keys;
}

// A picture counts as drawn when it has both visible pixels and more than one colour.
bool looksDrawn(const QImage& image) {
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    bool visible = false;
    const QRgb first = argb.pixel(0, 0);
    bool varied = false;
    for (int y = 0; y < argb.height() && !(visible && varied); ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x) {
            visible = visible || qAlpha(line[x]) > 0;
            varied = varied || line[x] != first;
        }
    }
    return visible && varied;
}

void expectPicture(const QString& path, int width, int height) {
    SCOPED_TRACE(path.toStdString());
    QImage image;
    ASSERT_TRUE(image.load(kOut + "/" + path)) << "missing or unreadable";
    EXPECT_EQ(image.width(), width);
    EXPECT_EQ(image.height(), height);
    EXPECT_TRUE(looksDrawn(image));
}

// How far apart two pictures of one size are where they differ most: the mean difference per
// channel of premultiplied colour, on a scale of 0 to 255, over the worst of an 8 by 8 grid
// of tiles. A part drawn in the wrong place shows in its tile, however large the picture.
double worstTileDifference(const QImage& a, const QImage& b) {
    const QImage x = a.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage y = b.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    constexpr int kTiles = 8;
    double sums[kTiles][kTiles] = {};
    int counts[kTiles][kTiles] = {};
    for (int row = 0; row < x.height(); ++row) {
        const QRgb* p = reinterpret_cast<const QRgb*>(x.constScanLine(row));
        const QRgb* q = reinterpret_cast<const QRgb*>(y.constScanLine(row));
        const int ty = row * kTiles / x.height();
        for (int col = 0; col < x.width(); ++col) {
            const int tx = col * kTiles / x.width();
            sums[ty][tx] +=
                std::abs(qRed(p[col]) - qRed(q[col])) + std::abs(qGreen(p[col]) - qGreen(q[col])) +
                std::abs(qBlue(p[col]) - qBlue(q[col])) + std::abs(qAlpha(p[col]) - qAlpha(q[col]));
            ++counts[ty][tx];
        }
    }
    double worst = 0;
    for (int ty = 0; ty < kTiles; ++ty)
        for (int tx = 0; tx < kTiles; ++tx)
            if (counts[ty][tx] > 0) worst = std::max(worst, sums[ty][tx] / (4.0 * counts[ty][tx]));
    return worst;
}

// The largest step of any channel between two pixels side by side. A sharp edge stays one
// pixel wide whatever the picture's size, while an enlargement spreads it over several.
int steepestEdge(const QImage& image) {
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    int steepest = 0;
    for (int y = 0; y < argb.height(); ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        for (int x = 1; x < argb.width(); ++x) {
            for (int shift : {0, 8, 16, 24}) {
                const int a = static_cast<int>((line[x] >> shift) & 0xFF);
                const int b = static_cast<int>((line[x - 1] >> shift) & 0xFF);
                steepest = std::max(steepest, std::abs(a - b));
            }
        }
    }
    return steepest;
}

// Dense screens get the variants "<name>@2x" and "<name>@4x": the same picture, in the same
// place, drawn at two and four times the pixels rather than enlarged. The pictures drawn at
// twice the content area already have four pixels a unit at "@2x" and get no "@4x".
void expectVariants(const QString& path, int width, int height) {
    QImage plain;
    ASSERT_TRUE(plain.load(kOut + "/" + path)) << path.toStdString();
    const bool twiceOnly = path.startsWith("images/bg/") || path.startsWith("images/loading/");
    EXPECT_EQ(QFile::exists(kOut + "/" + variantName(path, 4)), !twiceOnly) << path.toStdString();
    for (const int density : {2, 4}) {
        if (density == 4 && twiceOnly) break;
        const QString name = variantName(path, density);
        SCOPED_TRACE(name.toStdString());
        QImage variant;
        ASSERT_TRUE(variant.load(kOut + "/" + name)) << "missing or unreadable";
        EXPECT_EQ(variant.width(), width * density);
        EXPECT_EQ(variant.height(), height * density);
        // A part drawn without the painter's scale lands at the wrong place or size, which
        // shows once the variant is brought back to the plain size.
        const QImage back = variant.scaled(plain.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        EXPECT_LT(worstTileDifference(back, plain), 16.0);
        const int plainEdge = steepestEdge(plain);
        if (plainEdge >= 96) {
            EXPECT_GE(steepestEdge(variant), plainEdge * 2 / 3) << "enlarged, not drawn";
        }
    }
}

TEST(ResourceFolder, HoldsEveryPictureAtItsSize) {
    for (const Expected& e : kImages) expectPicture(e.path, e.width, e.height);
}

TEST(ResourceFolder, HoldsAnIconForEveryProgramKey) {
    for (const QString& key : programKeys()) expectPicture("images/program/icons/" + key + ".png", 120, 80);
}

TEST(ResourceFolder, HoldsSharperVariantsOfEveryPictureTheScreensShow) {
    for (const Expected& e : kImages) {
        // The planning pages' pictures are shown by the web view, which asks for no variants.
        if (QString(e.path).startsWith("pages/")) continue;
        expectVariants(e.path, e.width, e.height);
    }
    for (const QString& key : programKeys()) expectVariants("images/program/icons/" + key + ".png", 120, 80);
}

TEST(ResourceFolder, VariantNamesKeepTheExtension) {
    EXPECT_EQ(variantName("images/bg/red.png", 2), "images/bg/red@2x.png");
    EXPECT_EQ(variantName("images/loading/1.jpg", 4), "images/loading/1@4x.jpg");
    EXPECT_EQ(variantName("images/go.png", 1), "images/go.png");
}

TEST(ResourceFolder, HoldsTheKeptThemes) {
    for (int n = 1; n <= 8; ++n) {
        SCOPED_TRACE(n);
        QFile theme(kOut + QString("/themes/theme_%1/theme.json").arg(n));
        EXPECT_TRUE(theme.exists());
    }
}

struct SheetCase {
    Animation animation;
    QSize size;
    // The named sequences as ranges of frame numbers, from 1.
    std::vector<std::pair<int, int>> sequences;
};

const SheetCase kSheets[] = {
    {Animation::Bike, {1498, 1828}, {{1, 4}, {5, 8}, {9, 16}, {17, 24}}},
    {Animation::Elliptical, {1111, 952}, {{1, 8}, {9, 16}}},
    {Animation::ManRun, {222, 1986}, {{1, 12}, {13, 24}}},
    {Animation::Rower, {1082, 805}, {{1, 4}, {5, 8}}},
};

// The frames as the app will cut them: from the descriptor shipped beside the sheet when
// there is one, else from the generator's own layout, which then stands in for it.
SheetLayout layoutInFolder(Animation animation) {
    const QString descriptor = kOut + "/anim/" + animationName(animation) + ".json";
    if (!QFile::exists(descriptor)) return defaultLayout(animation);
    QString error;
    const auto layout = readDescriptor(animation, descriptor, error);
    EXPECT_TRUE(layout.has_value()) << error.toStdString();
    return layout.value_or(defaultLayout(animation));
}

TEST(ResourceFolder, SpriteSheetsHaveMovingFramesWhereTheyAreCut) {
    for (const SheetCase& c : kSheets) {
        const QString name = animationName(c.animation);
        SCOPED_TRACE(name.toStdString());
        QImage sheet;
        ASSERT_TRUE(sheet.load(kOut + "/anim/" + name + ".png"));
        EXPECT_EQ(sheet.size(), c.size);
        const SheetLayout layout = layoutInFolder(c.animation);
        for (const auto& [first, last] : c.sequences) {
            for (int n = first; n <= last; ++n) {
                SCOPED_TRACE(n);
                const FrameRect& frame = layout.frames[n - 1];
                const FrameRect& next = layout.frames[n == last ? first - 1 : n];
                const QImage picture = sheet.copy(frame.rect);
                EXPECT_TRUE(looksDrawn(picture));
                // Frames that share a rectangle show the same picture on purpose.
                if (frame.rect != next.rect && frame.rect.size() == next.rect.size()) {
                    EXPECT_NE(picture, sheet.copy(next.rect)) << "frame " << n << " does not move on";
                }
            }
        }
    }
}

TEST(ResourceFolder, StartSoundIsAShortMonoPcmTone) {
    QFile file(kOut + "/start.wav");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray wav = file.readAll();
    ASSERT_GT(wav.size(), 44);
    auto u16 = [&](int at) {
        return static_cast<int>(static_cast<quint8>(wav[at]) | static_cast<quint8>(wav[at + 1]) << 8);
    };
    auto u32 = [&](int at) {
        return static_cast<quint32>(u16(at)) | static_cast<quint32>(u16(at + 2)) << 16;
    };
    EXPECT_EQ(wav.left(4), "RIFF");
    EXPECT_EQ(wav.mid(8, 8), "WAVEfmt ");
    EXPECT_EQ(u16(20), 1) << "PCM";
    EXPECT_EQ(u16(22), 1) << "mono";
    EXPECT_EQ(u16(34), 16) << "bits";
    EXPECT_EQ(wav.mid(36, 4), "data");
    const quint32 rate = u32(24);
    const quint32 bytes = u32(40);
    EXPECT_EQ(bytes + 44, static_cast<quint32>(wav.size()));
    const double seconds = bytes / 2.0 / rate;
    EXPECT_GT(seconds, 0.15);
    EXPECT_LT(seconds, 0.6);
    // It fades in and out, so it starts and ends near silence, and it is loud in between.
    auto sample = [&](int i) { return static_cast<qint16>(u16(44 + 2 * i)); };
    const int count = static_cast<int>(bytes / 2);
    EXPECT_LT(std::abs(sample(0)), 600);
    EXPECT_LT(std::abs(sample(count - 1)), 600);
    int loudest = 0;
    for (int i = 0; i < count; ++i) loudest = std::max(loudest, std::abs(static_cast<int>(sample(i))));
    EXPECT_GT(loudest, 8000);
}

TEST(ResourceFolder, LedFontIsTheSevenSegmentFace) {
    const int id = QFontDatabase::addApplicationFont(kOut + "/BEBAS.ttf");
    ASSERT_GE(id, 0) << "BEBAS.ttf is missing or not a font";
    EXPECT_TRUE(QFontDatabase::applicationFontFamilies(id).value(0).contains("DSEG7"));
}

// Drawing again gives byte-identical files, so a rebuild never changes the app's resources
// unless the artwork itself changed. Files kept in the source tree replace drawn ones in the
// folder, so those are not compared. A variant that an earlier drawing left behind and this
// one no longer draws is gone afterwards.
TEST(ResourceFolder, DrawingAgainGivesTheSameFiles) {
    QTemporaryDir again;
    ASSERT_TRUE(again.isValid());
    const QString stale = again.path() + "/images/bg/red@4x.png";
    ASSERT_TRUE(QDir().mkpath(again.path() + "/images/bg"));
    QFile planted(stale);
    ASSERT_TRUE(planted.open(QIODevice::WriteOnly));
    planted.close();
    QProcess tool;
    tool.start(PACELINK_ARTWORK_TOOL, {again.path(), QString(PACELINK_KEPT_RESOURCES) + "/anim"});
    ASSERT_TRUE(tool.waitForFinished(120000));
    ASSERT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
    int compared = 0;
    QDirIterator it(again.path(), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = QDir(again.path()).relativeFilePath(it.next());
        if (QFile::exists(QString(PACELINK_KEPT_RESOURCES) + "/" + path)) continue;
        SCOPED_TRACE(path.toStdString());
        QFile drawn(again.path() + "/" + path);
        QFile built(kOut + "/" + path);
        ASSERT_TRUE(drawn.open(QIODevice::ReadOnly));
        ASSERT_TRUE(built.open(QIODevice::ReadOnly));
        EXPECT_TRUE(drawn.readAll() == built.readAll());
        ++compared;
    }
    EXPECT_GT(compared, 100);
    EXPECT_FALSE(QFile::exists(stale));
}

// Descriptors in the forms a sprite-sheet descriptor commonly takes, and broken ones.
struct DescriptorCase {
    const char* name;
    const char* frame;  // the JSON of every frame; %1 is replaced by the frame's number from 0
    bool readable;
    QRect firstRect;
    QSize untrimmed;
    QPoint offset;
};

const DescriptorCase kDescriptors[] = {
    {"flat source keys",
     R"({"x":%1,"y":0,"width":50,"height":60,"sourceX":7,"sourceY":9,"sourceWidth":200,"sourceHeight":200})",
     true,
     {0, 0, 50, 60},
     {200, 200},
     {7, 9}},
    {"nested objects",
     R"({"rect":{"x":%1,"y":2,"width":40,"height":30},)"
     R"("untrimmed":{"width":200,"height":200},"offset":{"x":3,"y":4}})",
     true,
     {0, 2, 40, 30},
     {200, 200},
     {3, 4}},
    {"arrays",
     R"({"rect":[%1,5,20,25],"untrimmed":[200,200],"offset":[1,2]})",
     true,
     {0, 5, 20, 25},
     {200, 200},
     {1, 2}},
    {"no untrimmed size",
     R"({"x":%1,"y":0,"width":10,"height":10})",
     true,
     {0, 0, 10, 10},
     {200, 200},
     {0, 0}},
    {"outside the sheet", R"({"x":%1,"y":1980,"width":10,"height":10})", false, {}, {}, {}},
    {"no rectangle", R"({"name":"runner%1"})", false, {}, {}, {}},
};

TEST(Descriptor, ReadsCommonFormsAndRefusesBrokenOnes) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const DescriptorCase& c : kDescriptors) {
        SCOPED_TRACE(c.name);
        QStringList frames;
        for (int i = 0; i < 24; ++i) frames << QString(c.frame).arg(i * 5);
        const QString path = dir.filePath("manrun.json");
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(("{\"sheet\":{\"frames\":[" + frames.join(',') + "]}}").toUtf8());
        file.close();
        QString error;
        const auto layout = readDescriptor(Animation::ManRun, path, error);
        ASSERT_EQ(layout.has_value(), c.readable) << error.toStdString();
        if (!layout) continue;
        EXPECT_EQ(layout->frames[0].rect, c.firstRect);
        EXPECT_EQ(layout->frames[0].untrimmed, c.untrimmed);
        EXPECT_EQ(layout->frames[0].offset, c.offset);
        EXPECT_EQ(layout->frames[23].rect.x(), 23 * 5);
    }
}

TEST(Descriptor, RefusesAWrongFrameCountAndBadJson) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::pair<const char*, const char*> cases[] = {
        {"too few frames", R"({"frames":[{"x":0,"y":0,"width":10,"height":10}]})"},
        {"not JSON", "{frames: ["},
        {"no frames", R"({"sequences":[]})"},
    };
    for (const auto& [name, text] : cases) {
        SCOPED_TRACE(name);
        const QString path = dir.filePath("rower.json");
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
        file.close();
        QString error;
        EXPECT_FALSE(readDescriptor(Animation::Rower, path, error).has_value());
        EXPECT_FALSE(error.isEmpty());
    }
}

TEST(Descriptor, BuiltInLayoutsFitTheirSheets) {
    for (Animation animation : kAnimations) {
        SCOPED_TRACE(animationName(animation).toStdString());
        const SheetLayout layout = defaultLayout(animation);
        for (const FrameRect& frame : layout.frames) {
            EXPECT_TRUE(QRect(QPoint(0, 0), layout.sheet).contains(frame.rect));
            EXPECT_TRUE(
                QRect(QPoint(0, 0), frame.untrimmed).contains(QRect(frame.offset, frame.rect.size())));
        }
    }
}

}  // namespace
}  // namespace pacelink::artwork

int main(int argc, char** argv) {
    // Test discovery runs the program without the test's environment.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
