// The workout screen on machines other than the motorised treadmill, and a recorded
// treadmill session replayed frame by frame with the readings it must show.

#include <cctype>

#include "workoutSupport.h"

using nlohmann::json;

namespace pacelink::testing {
namespace {

TEST(Machines, AManualBikeShowsNoResistanceTargetAndNoSlider) {
    DriverSession session;
    connect(session, kManualBikeStatus);
    openQuickStart(session);
    EXPECT_EQ(session.textOf("cmdResistance"), "<none>");
    EXPECT_EQ(session.textOf("cmdSpeed"), "<none>");
    EXPECT_EQ(session.textOf("cmdIncline"), "<none>");
    startAndTouch(session);
    EXPECT_EQ(session.textOf("SLIDER_RESISTANCE_VALUE"), "<none>");
    EXPECT_EQ(session.textOf("SLIDER_SPEED_VALUE"), "<none>");
    // A machine without programs is sent no resistance.
    DataFrame frame;
    const auto sent = sentAnswering(session, frame);
    EXPECT_EQ(sent, std::vector<std::string>{withChecksum("20010000")});
}

TEST(Machines, ABikeShowsTheResistanceTargetAndSliderButNoSpeedOrInclineTarget) {
    DriverSession session;
    connect(session, kBikeStatus);
    openQuickStart(session);
    EXPECT_EQ(session.textOf("cmdResistance"), "1");
    EXPECT_EQ(session.textOf("cmdResistanceLabel"), "Resistance");
    EXPECT_EQ(session.textOf("cmdSpeed"), "<none>");
    EXPECT_EQ(session.textOf("cmdIncline"), "<none>");
    startAndTouch(session);
    EXPECT_NE(session.textOf("SLIDER_RESISTANCE_VALUE"), "<none>");
    EXPECT_EQ(session.textOf("SLIDER_SPEED_VALUE"), "<none>");
    session.run("slide SLIDER_RESISTANCE 5\n");
    EXPECT_EQ(session.textOf("cmdResistance"), "5");
    DataFrame frame;
    frame.watts(0);
    const auto sent = sentAnswering(session, frame);
    EXPECT_EQ(sent, std::vector<std::string>{withChecksum("20010500")});
}

TEST(Machines, AStepperShowsTheCountAndStepsPerMinute) {
    DriverSession session;
    connect(session, kStepperStatus);
    openQuickStart(session);
    EXPECT_EQ(session.textOf("rpmLabel"), "SPM");
    EXPECT_EQ(session.textOf("countLabel"), "Count");
    EXPECT_EQ(session.textOf("speed"), "<none>");
    DataFrame frame;
    frame.main = 31;
    frame.watts(0);
    session.run("advance 500\nframe " + frame.hex() + "\n");
    EXPECT_EQ(session.textOf("count"), "3 1");
}

TEST(Machines, ABikeFrameWithoutWattsHidesThemForThatFrameOnly) {
    DriverSession session;
    connect(session, kBikeStatus);
    openQuickStart(session);
    session.run("advance 500\n");
    EXPECT_EQ(session.textOf("wattLabel"), "Watts");
    DataFrame none;
    none.flagA = kNoWatts;
    none.watts(0);
    session.run("frame " + none.hex() + "\n");
    EXPECT_EQ(session.textOf("watt"), "<none>");
    EXPECT_EQ(session.textOf("wattLabel"), "<none>");
    DataFrame some;
    some.flagA = 0;
    some.watts(85);
    session.run("frame " + some.hex() + "\n");
    EXPECT_EQ(session.textOf("watt"), "85");
    EXPECT_EQ(session.textOf("wattLabel"), "Watts");
}

std::string lowerCase(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// A treadmill session as a console sent it, with what each frame must leave on the screen.
struct Recorded {
    std::string frame;
    const char* speed;
    const char* distance;
    const char* calories;
    const char* heart;
    const char* cmdIncline;
};

TEST(Machines, ARecordedTreadmillSessionShowsItsReadings) {
    const std::vector<Recorded> session = {
        // The worked example: 8.5 km/h, 1.23 km, 45 calories, 120 beats, running, incline 3.
        {"20400085012300457801"
         "03CA",
         "8.5", " 1.23", "45", " 120", "0"},
        // The same in lower case is the same frame.
        {lowerCase(withChecksum("20400090013000477C0104")), "9", " 1.30", "47", " 124", "0"},
        // Distance in tenths: 12.3 km.
        {withChecksum("20C00095012300507E0104"), "9.5", " 12.30", "50", " 126", "0"},
        // The incline key held at incline 11: the target follows the console.
        {withChecksum("204000950124005180210B"), "9.5", " 1.24", "5 1", " 128", "11"},
        // No speed from the console: the speed display keeps its last text.
        {withChecksum("2040AAAE0125005280010B"), "9.5", " 1.25", "52", " 128", "11"},
        // A wrong checksum: the frame is dropped and nothing changes.
        {"20400100012600538201"
         "0BFF",
         "9.5", " 1.25", "52", " 128", "11"},
    };
    DriverSession driver;
    connect(driver);
    openQuickStart(driver);
    driver.run("advance 500\n");
    for (const Recorded& step : session) {
        SCOPED_TRACE(step.frame);
        driver.run("frame " + step.frame + "\n");
        EXPECT_EQ(driver.textOf("speed"), step.speed);
        EXPECT_EQ(driver.textOf("distance"), step.distance);
        EXPECT_EQ(driver.textOf("calories"), step.calories);
        EXPECT_EQ(driver.textOf("heart"), step.heart);
        EXPECT_EQ(driver.textOf("cmdIncline"), step.cmdIncline);
    }
}

}  // namespace
}  // namespace pacelink::testing
