/*
 * Drives the link to a fitness console with hex text frames and a virtual clock, and compares the
 * frames sent, the hooks called and the state left behind. A frame given to readMessage() is
 * verified, then either sets the machine's kind and limits or passes workout readings to the hooks
 * and schedules a control frame in answer. That answer is built from the targets, keys and pause
 * flag in the shared AppState. Delays pass only through scheduler_.advance(), so a test moves the
 * clock before it looks for a delayed frame.
 */
#include "app/plugins/bluetooth.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "app/plugins/tools.h"
#include "engine/headless/DiskFiles.h"
#include "engine/headless/RecordedAlerts.h"
#include "engine/headless/RecordingBridge.h"
#include "engine/headless/RecordingLog.h"
#include "engine/headless/VirtualScheduler.h"

namespace pacelink::plugins {
namespace {

using Calls = std::vector<std::string>;

// A frame body with its checksum appended.
std::string framed(const std::string& body) {
    // Takes the body without its checksum: 20000000 becomes 2000000020. A case that needs a wrong
    // checksum has to spell out the whole frame instead.
    return body + Bluetooth::getSumLowByte(body);
}

// Gives each test a link over a fresh database in its own temporary directory, with the bridge,
// alerts and log recording what reaches them. Members are built in the order they are declared,
// and link_ is built from the state, scheduler, bridge, log and database, so it comes after them.
class LinkTest : public ::testing::Test {
protected:
    LinkTest()
        : root_(virtualports::makeTemporaryDirectory("pacelink-link")),
          files_({root_ + "/resource", root_ + "/documents", root_ + "/tmp"}),
          guard_(log_),
          scheduler_(&guard_),
          bridge_(guard_),
          alerts_(guard_),
          database_(files_, log_, alerts_, scheduler_),
          link_(std::make_unique<Bluetooth>(state_, scheduler_, bridge_, log_, database_)) {
        database_.open();
        state_.user = database_.getCurrentUser().value_or(UserRow{});
        state_.setting = database_.getSetting().value_or(SettingRow{});
        link_->install();
        link_->showConnectionBreakBox = [this](const ConnectionBreakBox& box) { boxes_.push_back(box); };
        state_.refreshBtnConnect = [this] { calls_.push_back("refreshBtnConnect"); };
    }
    ~LinkTest() override {
        // The link goes first, while the database it was given is still open; the directory goes
        // last, once the database is closed.
        link_.reset();
        database_.close();
        std::filesystem::remove_all(root_);
    }

    // Recording reading hooks that also do what the workout screen's defaults do with the
    // fields the link reads back: the speed in app units and the console's key states.
    void recordReadings() {
        // Index 0 of the text is the highest bit. In 01000001 (0x41) index 1 is set, and that one
        // bit marks the speed key and the resistance key together.
        state_.readStatus2 = [this](const std::string& bits) {
            state_.isClickBtnMode = bits[0] == '1';
            state_.isClickBtnSpeed = state_.isClickBtnResistance = bits[1] == '1';
            state_.isClickBtnIncline = bits[2] == '1';
            calls_.push_back("readStatus2 " + bits);
        };
        state_.readDistance = [this](const std::string& digits, int divisor) {
            calls_.push_back("readDistance " + digits + " " + std::to_string(divisor) + " before " +
                             numberToText(state_.Bdistance));
            state_.distance = std::stoi(digits) / static_cast<double>(divisor);
        };
        state_.readSpeed = [this](double speed) {
            // A negative speed is the no-speed marker: it is recorded, but the speed in the state
            // stays. Otherwise 10.0 from a metric console becomes 6.2 in an imperial app, rounded
            // to a tenth.
            if (speed >= 0) {
                state_.speed =
                    halvesUp(app::consoleToApp(speed, state_.isGetMetric, state_.setting.isMetric) * 10) / 10;
            }
            calls_.push_back("readSpeed " + numberToText(speed));
        };
        state_.readCount = [this](int count) { calls_.push_back("readCount " + std::to_string(count)); };
        state_.readRpm = [this](int rpm) {
            state_.rpm = rpm;
            calls_.push_back("readRpm " + std::to_string(rpm));
        };
        state_.readCal = [this](int cal) {
            state_.cal = cal;
            calls_.push_back("readCal " + std::to_string(cal) + " before " + std::to_string(state_.Bcal));
        };
        state_.readHeartrate = [this](int heart) {
            state_.heart = heart;
            calls_.push_back("readHeartrate " + std::to_string(heart));
        };
        state_.readIncline = [this](const std::string& hex) { calls_.push_back("readIncline " + hex); };
        state_.readStatus = [this](const std::string& bits) { calls_.push_back("readStatus " + bits); };
        state_.readResistance = [this](const std::string& hex) { calls_.push_back("readResistance " + hex); };
        state_.readWatt = [this](int watt) {
            state_.watt = watt;
            calls_.push_back("readWatt " + std::to_string(watt));
        };
        // Clearing isStart matters: the link ignores data frames outside a workout, so one stop
        // keeps later frames from stopping again.
        state_.stopGame = [this] {
            state_.isEnd = true;
            state_.isStart = false;
            calls_.push_back("stopGame");
        };
    }

    // Sets the device first, because the show table is built from it. It leaves isEnd, rpmDevice,
    // the snapshot and calls_ as they were, so a loop over cases resets those itself.
    void startWorkout(std::string_view device) {
        state_.device = std::string(device);
        app::getShowTable(state_);
        state_.isStart = true;
        recordReadings();
    }

    // owned_ shares the text, so it lives on even when the caller lets its pointer go.
    std::shared_ptr<display::Text> display(const std::string& text) {
        auto shown = std::make_shared<display::Text>(text, "", 24);
        owned_.push_back(shown);
        return shown;
    }

    // Changes the stored user only; state_.user keeps its old weight until the link reloads it.
    void setUserWeight(int kilograms) {
        UserRow user = database_.getCurrentUser().value();
        user.mweight = kilograms;
        ASSERT_TRUE(database_.saveUser(user));
    }

    std::string root_;
    virtualports::DiskFiles files_;
    virtualports::RecordingLog log_;
    ports::ErrorGuard guard_;
    virtualports::VirtualScheduler scheduler_;
    virtualports::RecordingBridge bridge_;
    virtualports::RecordedAlerts alerts_;
    Database database_;
    app::AppState state_;
    std::unique_ptr<Bluetooth> link_;
    Calls calls_;
    std::vector<ConnectionBreakBox> boxes_;
    std::vector<std::shared_ptr<display::Text>> owned_;
};

TEST(Frames, ChecksumAndBitHelpersMatchTheWorkedExamples) {
    // The checksum is the low byte of the sum of the bytes: 20 + 01 + 55 + 03 = 79, FF + FF = 1FE
    // gives FE, and 80 + 80 = 100 gives 00.
    const std::pair<std::string, std::string> sums[] = {
        {"400464A0080F0000", "5F"},
        {"2040008501230045780103", "CA"},
        {"20015503", "79"},
        {"40009A46", "20"},
        {"20000000", "20"},
        {"20020000", "22"},
        {"", "00"},
        {"FFFF", "FE"},
        {"8080", "00"},
    };
    for (const auto& [body, sum] : sums) {
        SCOPED_TRACE(body);
        EXPECT_EQ(Bluetooth::getSumLowByte(body), sum);
        EXPECT_TRUE(Bluetooth::checkSumLowByte(body + sum));
    }
    EXPECT_FALSE(Bluetooth::checkSumLowByte("2001550378"));
    EXPECT_FALSE(Bluetooth::checkSumLowByte("7"));

    const std::pair<int, std::string> bits[] = {
        {0x00, "00000000"}, {0x01, "00000001"}, {0x40, "01000000"}, {0x80, "10000000"}, {0xFF, "11111111"}};
    for (const auto& [value, text] : bits) EXPECT_EQ(Bluetooth::toBits(value), text);

    EXPECT_EQ(Bluetooth::getControlByte(true), "1");
    EXPECT_EQ(Bluetooth::getControlByte(false), "0");
    EXPECT_EQ(Bluetooth::getControlByte(std::nullopt), "0");
}

TEST_F(LinkTest, SpeakAppendsTheChecksumAndTheSimulatorSendsNothing) {
    link_->speak("20000000");
    link_->speak("20020000");
    EXPECT_EQ(bridge_.sent, (Calls{"2000000020", "2002000022"}));

    state_.isSim = true;
    link_->speak("20000000");
    EXPECT_EQ(bridge_.sent.size(), 2u);
}

TEST_F(LinkTest, StatusFrameOfAMetricTreadmillSetsTheLimitsThenRefreshes) {
    state_.canTouch = false;
    // The hook writes down the state at the moment it is called. Its text proves that the limits,
    // isEndDeviceStatusQuery and canTouch are set before the refresh; checking them afterwards
    // could not show the order.
    state_.refreshBtnConnect = [this] {
        calls_.push_back(
            "refreshBtnConnect " + numberToText(state_.minSpeed) + "-" + numberToText(state_.maxSpeed) +
            (state_.isEndDeviceStatusQuery ? " identified" : "") + (state_.canTouch ? " open" : ""));
    };
    // Byte by byte, 40 is the status lead, 04 a metric console, 64 a treadmill, A0 = 160 and 08
    // the upper and lower limits, 0F = 15 and 00 the upper and lower inclines. The same two limit
    // bytes serve as resistance as they stand and as speed in tenths, 16.0 and 0.8.
    link_->readMessage("400464A0080F00005F");

    EXPECT_EQ(state_.isGetMetric, app::kMetric);
    EXPECT_EQ(state_.device, "DEV_Treadmill");
    EXPECT_EQ(state_.maxSpeed, 16.0);
    EXPECT_EQ(state_.minSpeed, 0.8);
    EXPECT_EQ(state_.maxResistance, 0xA0);
    EXPECT_EQ(state_.minResistance, 8);
    EXPECT_EQ(state_.maxIncline, 15);
    EXPECT_EQ(state_.minIncline, 0);
    EXPECT_EQ(calls_, (Calls{"refreshBtnConnect 0.8-16 identified open"}));
    scheduler_.advance(5000);
    EXPECT_TRUE(bridge_.sent.empty());
}

TEST_F(LinkTest, StatusFrameNamesTheKindAndRebuildsTheShowTableAtOnce) {
    const std::pair<std::string, std::string_view> kinds[] = {
        {"64", app::kDevTreadmill},     {"78", app::kDevBike},
        {"8C", app::kDevElliptical},    {"A0", app::kDevStepper},
        {"B0", app::kDevManualStepper}, {"96", app::kDevManualBike},
        {"52", app::kDevRower},         {"86", app::kDevManualElliptical},
        {"56", app::kDevManualRower},
    };
    for (const auto& [code, device] : kinds) {
        SCOPED_TRACE(device);
        link_->readMessage(framed("4004" + code + "1001100000"));
        EXPECT_EQ(state_.device, device);
        EXPECT_EQ(state_.shows, app::showsFor(device));
    }
}

TEST_F(LinkTest, StatusFrameLimitsConvertAndRoundToATenth) {
    struct Case {
        std::string name;
        int appUnits;
        std::string body;
        int isGetMetric;
        double minSpeed, maxSpeed;
        int minResistance, maxResistance, minIncline, maxIncline;
    };
    // An imperial maximum of 64 = 100 is 10.0 mph, or 16.09 km/h, kept as 16.1; a metric A0 is
    // 16.0 km/h, or 9.94 mph, kept as 9.9. Resistance and incline are not converted. FD as the
    // lowest incline stays 253, not -3.
    const Case cases[] = {
        {"imperial console, metric app", app::kMetric, "400264640A100000", app::kImperial, 1.6, 16.1, 10, 100,
         0, 16},
        {"metric console, imperial app", app::kImperial, "400464A0080F0000", app::kMetric, 0.5, 9.9, 8, 160,
         0, 15},
        {"imperial both", app::kImperial, "4000643205100000", app::kImperial, 0.5, 5, 5, 50, 0, 16},
        {"lowest incline is unsigned", app::kMetric, "400464A0080FFD00", app::kMetric, 0.8, 16, 8, 160, 253,
         15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        state_.setting.isMetric = c.appUnits;
        link_->readMessage(framed(c.body));
        EXPECT_EQ(state_.isGetMetric, c.isGetMetric);
        EXPECT_DOUBLE_EQ(state_.minSpeed, c.minSpeed);
        EXPECT_DOUBLE_EQ(state_.maxSpeed, c.maxSpeed);
        EXPECT_EQ(state_.minResistance, c.minResistance);
        EXPECT_EQ(state_.maxResistance, c.maxResistance);
        EXPECT_EQ(state_.minIncline, c.minIncline);
        EXPECT_EQ(state_.maxIncline, c.maxIncline);
    }
}

TEST_F(LinkTest, UnknownKindKeepsTheDeviceButTakesTheLimits) {
    link_->readMessage(framed("4004781001100000"));
    ASSERT_EQ(state_.device, "DEV_Bike");
    // 99 is not a known kind, so the bike and its show table stay from the frame before, but 20 =
    // 32 and 02 still become the limits and the identification counts as done.
    link_->readMessage(framed("4004992002000000"));
    EXPECT_EQ(state_.device, "DEV_Bike");
    EXPECT_EQ(state_.shows, app::showsFor(app::kDevBike));
    EXPECT_EQ(state_.maxResistance, 0x20);
    EXPECT_EQ(state_.minResistance, 2);
    EXPECT_TRUE(state_.isEndDeviceStatusQuery);
}

TEST_F(LinkTest, LowerCaseFramesAreAccepted) {
    link_->readMessage("4004780a05100000db");
    EXPECT_EQ(state_.device, "DEV_Bike");
    EXPECT_EQ(state_.maxResistance, 10);

    startWorkout(app::kDevTreadmill);
    calls_.clear();
    link_->readMessage("2040aaae01230045780103" + std::string("9d"));
    link_->readMessage("2040008501230045780103ca");
    // The AAAE frame yields seven calls, because no speed means no cadence estimate either. Index
    // 2 is its speed, and index 9 is the third call of the second frame.
    EXPECT_EQ(calls_[2], "readSpeed -1");
    EXPECT_EQ(calls_[9], "readSpeed 8.5");
}

TEST_F(LinkTest, MalformedTextChangesNothingAndSendsNothing) {
    startWorkout(app::kDevTreadmill);
    const std::string goodStatus = "400464A0080F00005F";
    const std::string goodData = "2040008501230045780103CA";
    // Some cases aim at lenient parsing: read as 0, the byte 0G keeps the sum at 5F, and a blank
    // followed by 4, read as 04, does the same. Two others have a right checksum but the length of
    // the other kind: a status frame has 9 bytes and a data frame 12, checksum included.
    const std::pair<std::string, std::string> cases[] = {
        {"empty", ""},
        {"one digit", "4"},
        {"odd length", goodStatus + "0"},
        {"wrong status checksum", "400464A0080F00005E"},
        {"wrong data checksum", "2040008501230045780103CB"},
        {"status lead with data length", framed("4004640A640F0000000000")},
        {"data lead with status length", framed("2040008501230045")},
        {"another lead", framed("3040008501230045780103")},
        {"a non-hex byte whose lax sum would hold", "400464A0080F000G5F"},
        {"a blank inside", "40 464A0080F00005F"},
        {"prefixed", "0x400464A0080F00005F"},
        {"garbage", "hello, console"},
        {"lower-case non-hex", "2040008501230045780103cz"},
        {"trailing line feed", goodData + "\n"},
    };
    for (const auto& [name, text] : cases) {
        SCOPED_TRACE(name);
        link_->readMessage(text);
        scheduler_.advance(5000);
        EXPECT_TRUE(calls_.empty());
        EXPECT_TRUE(bridge_.sent.empty());
        EXPECT_EQ(state_.device, "DEV_Treadmill");
        EXPECT_EQ(state_.maxSpeed, 16);
        // The lowest incline is the telling limit: the good status frame would set it to 0, while
        // its highest speed is 16 as well.
        EXPECT_EQ(state_.minIncline, -3);
        EXPECT_FALSE(state_.isEndDeviceStatusQuery);
        EXPECT_EQ(state_.deviceHeartrate, 0);
    }
}

TEST_F(LinkTest, TreadmillDataFrameReachesTheHooksInOrderThenTheSnapshot) {
    startWorkout(app::kDevTreadmill);
    // The snapshot fields start at the old readings so that the calls show when they change: the
    // hooks still see 0.5 and 7, and 1.23 and 45 are stored only afterwards.
    state_.distance = 0.5;
    state_.Bdistance = 0.5;
    state_.cal = 7;
    state_.Bcal = 7;
    state_.time = 42;
    state_.detail = "trace";

    // Speed, distance and calories are decimal digits and the pulse is hex: 0085 is 8.5, 0123 with
    // divisor 100 is 1.23, 0045 is 45 calories and 78 is 120 beats. No cadence was sent, so the 23
    // is an estimate, 8.5 x 2.679 = 22.8 rounded.
    link_->readMessage("2040008501230045780103CA");

    EXPECT_EQ(calls_, (Calls{"readStatus2 00000001", "readDistance 0123 100 before 0.5", "readSpeed 8.5",
                             "readRpm 23", "readCal 45 before 7", "readHeartrate 120", "readIncline 03",
                             "readStatus 01000000"}));
    EXPECT_EQ(state_.speed, 8.5);
    EXPECT_EQ(state_.deviceHeartrate, 120);
    EXPECT_EQ(state_.Bdistance, 1.23);
    EXPECT_EQ(state_.Bcal, 45);
    EXPECT_EQ(state_.Bheart, 120);
    EXPECT_EQ(state_.Brpm, 23);
    EXPECT_EQ(state_.Btime, 42);
    EXPECT_EQ(state_.Bdetail, "trace");
}

TEST_F(LinkTest, DataFrameVariantsPassTheRightReadings) {
    struct Case {
        std::string name;
        std::string_view device;
        int appUnits;
        std::string body;  // without checksum
        Calls calls;
    };
    // In the second byte, 80 turns the distance into tenths and 10 turns the two bytes after it
    // into cadence, 0060 being 60 rpm. AAAE there means no speed. For the bike and the stepper the
    // closing 0105 is read twice: 05 as the resistance and the whole as 105 watts. With a key held
    // it is 4105, and no watts are passed.
    const Case cases[] = {
        {"tenths of distance",
         app::kDevTreadmill,
         app::kMetric,
         "20C0008501230045780103",
         {"readStatus2 00000001", "readDistance 0123 10 before 0", "readSpeed 8.5", "readRpm 23",
          "readCal 45 before 0", "readHeartrate 120", "readIncline 03", "readStatus 11000000"}},
        {"no-speed marker",
         app::kDevTreadmill,
         app::kMetric,
         "2040AAAE01230045780103",
         {"readStatus2 00000001", "readDistance 0123 100 before 0", "readSpeed -1", "readCal 45 before 0",
          "readHeartrate 120", "readIncline 03", "readStatus 01000000"}},
        {"bike with cadence",
         app::kDevBike,
         app::kMetric,
         "2010006001230045780105",
         {"readStatus2 00000001", "readDistance 0123 100 before 0", "readRpm 60", "readCal 45 before 0",
          "readHeartrate 120", "readResistance 05", "readWatt 105"}},
        {"stepper count",
         app::kDevStepper,
         app::kMetric,
         "2000123401230045780105",
         {"readStatus2 00000001", "readDistance 0123 100 before 0", "readCount 1234", "readCal 45 before 0",
          "readHeartrate 120", "readResistance 05", "readWatt 105"}},
        {"bike key held: no watts",
         app::kDevBike,
         app::kMetric,
         "2000008501230045784105",
         {"readStatus2 01000001", "readDistance 0123 100 before 0", "readSpeed 8.5", "readRpm 23",
          "readCal 45 before 0", "readHeartrate 120", "readResistance 05"}},
        {"a watts field with letters is skipped",
         app::kDevBike,
         app::kMetric,
         "20000085012300450001FF",
         {"readStatus2 00000001", "readDistance 0123 100 before 0", "readSpeed 8.5", "readRpm 23",
          "readCal 45 before 0", "readHeartrate 0", "readResistance FF"}},
        {"letters in a decimal field are skipped",
         app::kDevBike,
         app::kMetric,
         "200000850A2300B5780105",
         {"readStatus2 00000001", "readSpeed 8.5", "readRpm 23", "readHeartrate 120", "readResistance 05",
          "readWatt 105"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startWorkout(c.device);
        state_.setting.isMetric = c.appUnits;
        // A cadence frame sets rpmDevice, and the snapshot keeps the last distance and calories;
        // without these resets the later cases would lose their readRpm call and see other values
        // before.
        state_.rpmDevice = false;
        state_.Bdistance = state_.Bcal = 0;
        calls_.clear();
        link_->readMessage(framed(c.body));
        EXPECT_EQ(calls_, c.calls);
    }
}

TEST_F(LinkTest, ImperialAppConvertsTheCadenceEstimate) {
    startWorkout(app::kDevBike);
    state_.setting.isMetric = app::kImperial;
    // 10.0 km/h from a metric console is 6.2 mph; round(6.2 x 2.679) = 17; round(17 x 1.609344) = 27.
    link_->readMessage(framed("2000010001230045780105"));
    EXPECT_EQ(state_.speed, 6.2);
    EXPECT_EQ(state_.rpm, 27);
}

TEST_F(LinkTest, ACadenceFrameStopsTheEstimateForTheConnection) {
    startWorkout(app::kDevBike);
    link_->readMessage(framed("2010006001230045780105"));
    EXPECT_TRUE(state_.rpmDevice);
    calls_.clear();
    // On a fresh connection this frame would also give readRpm 23. Here readCal follows readSpeed
    // directly, because the console has shown that it sends cadence itself. The 45 before is the
    // snapshot of the first frame.
    link_->readMessage(framed("2000008501230045780105"));
    EXPECT_EQ(calls_[2], "readSpeed 8.5");
    EXPECT_EQ(calls_[3], "readCal 45 before 45");

    link_->connecting();
    EXPECT_FALSE(state_.rpmDevice);
}

TEST_F(LinkTest, DecimalFieldWithLettersIsLoggedAndPollingGoesOn) {
    startWorkout(app::kDevBike);
    // 00B5 is no decimal number, so the calories are skipped and named in the log, but the frame
    // still gets its control frame 1500 ms later.
    link_->readMessage(framed("20000085012300B5780105"));
    EXPECT_TRUE(log_.contains("calories"));
    scheduler_.advance(1500);
    EXPECT_EQ(bridge_.sent.size(), 1u);
}

TEST_F(LinkTest, WattsVisibilityFollowsEachFrame) {
    struct Case {
        std::string name;
        std::string_view device;
        std::string body;
        bool visible;
    };
    // The bit 20 in the second byte hides the watts of a bike. On a treadmill they are hidden with
    // that bit clear, as the kind decides.
    const Case cases[] = {
        {"rower with watts", app::kDevRower, "2000001201230045780105", true},
        {"bike without watts", app::kDevBike, "2020008501230045780105", false},
        {"bike with watts again", app::kDevBike, "2000008501230045780105", true},
        {"treadmill never", app::kDevTreadmill, "2040008501230045780103", false},
    };
    auto watt = display("0");
    auto label = display("Watts");
    state_.values.watt = watt;
    state_.values.wattLabel = label;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startWorkout(c.device);
        // Both texts start on the wrong side, so the frame has to change them for the case to
        // pass.
        watt->isVisible = label->isVisible = !c.visible;
        link_->readMessage(framed(c.body));
        EXPECT_EQ(watt->isVisible, c.visible);
        EXPECT_EQ(label->isVisible, c.visible);
    }

    owned_.clear();
    watt.reset();
    label.reset();
    startWorkout(app::kDevBike);
    link_->readMessage(framed("2000008501230045780105"));
    EXPECT_EQ(calls_.back(), "readWatt 105");
}

TEST_F(LinkTest, DataFrameOutsideAWorkoutChangesNothingAndSendsNothing) {
    // The hooks are installed without starting a workout, so a frame taken by mistake would show:
    // its cadence would set rpmDevice and its pulse deviceHeartrate.
    recordReadings();
    state_.device = std::string(app::kDevBike);
    link_->readMessage(framed("2010006001230045780105"));
    scheduler_.advance(5000);
    EXPECT_TRUE(calls_.empty());
    EXPECT_TRUE(bridge_.sent.empty());
    EXPECT_FALSE(state_.rpmDevice);
    EXPECT_EQ(state_.deviceHeartrate, 0);
}

TEST_F(LinkTest, EndedWorkoutCallsStopGameOnce) {
    startWorkout(app::kDevTreadmill);
    state_.isEnd = true;
    link_->readMessage("2040008501230045780103CA");
    link_->readMessage("2040008501230045780103CA");
    scheduler_.advance(5000);
    EXPECT_EQ(calls_, (Calls{"stopGame"}));
    EXPECT_TRUE(bridge_.sent.empty());
}

TEST_F(LinkTest, ControlFrameGoesOut1500MsLaterWithTheStateOfTheArrival) {
    startWorkout(app::kDevTreadmill);
    auto speed = display("8.5");
    auto incline = display("3");
    state_.values.cmdSpeed = speed;
    state_.values.cmdIncline = incline;

    link_->readMessage("2040008501230045780103CA");
    // Changed after the arrival, so neither may show: the frame still carries 55 = 85 for 8.5 and
    // the running bit 01, not 64 and 02.
    speed->text = "10.0";
    state_.isPause = true;
    scheduler_.advance(1499);
    EXPECT_TRUE(bridge_.sent.empty());
    scheduler_.advance(1);
    EXPECT_EQ(bridge_.sent, (Calls{"2001550379"}));
}

TEST_F(LinkTest, CallsWhileAControlFrameWaitsSendOneFrameWithTheLatestState) {
    startWorkout(app::kDevTreadmill);
    auto speed = display("8.5");
    state_.values.cmdSpeed = speed;
    link_->readMessage("2040008501230045780103CA");
    scheduler_.advance(700);
    // A duplicated answer and a screen's poll while the frame waits.
    link_->readMessage("2040008501230045780103CA");
    speed->text = "10.0";
    // The later call swaps in a newly built body but keeps the first deadline: 700 + 800 = 1500 ms
    // after the first frame, one frame goes out with 64 = 100 for 10.0.
    link_->loopSpeak();
    scheduler_.advance(800);
    EXPECT_EQ(bridge_.sent, (Calls{framed("20016400")}));
    scheduler_.advance(3000);
    EXPECT_EQ(bridge_.sent.size(), 1u);
}

TEST_F(LinkTest, ASilentConsoleIsAskedAgainEveryFiveSecondsWithOneLogLinePerSilence) {
    const auto askedAgain = [this] {
        return std::count(log_.lines.begin(), log_.lines.end(), "The console does not answer; asking again");
    };
    startWorkout(app::kDevTreadmill);
    state_.isConnected = true;
    link_->readMessage("2040008501230045780103CA");
    // The five seconds count from the sending, not from the frame that caused it: nothing more at
    // 1500 + 4999, the second at 1500 + 5000. That one is built anew, so the pause set in between
    // turns 01 into 02.
    scheduler_.advance(1500 + 4999);
    EXPECT_EQ(bridge_.sent.size(), 1u);
    state_.isPause = true;
    scheduler_.advance(1);
    EXPECT_EQ(bridge_.sent, (Calls{framed("20010500"), framed("20020500")}));
    scheduler_.advance(10000);
    EXPECT_EQ(bridge_.sent.size(), 4u);
    EXPECT_EQ(askedAgain(), 1);

    // An answer ends the silence; the next one is logged again.
    link_->readMessage("2040008501230045780103CA");
    scheduler_.advance(1500 + 5000);
    EXPECT_EQ(bridge_.sent.size(), 6u);
    EXPECT_EQ(askedAgain(), 2);

    link_->disconnecting();
    scheduler_.advance(20000);
    EXPECT_EQ(bridge_.sent.size(), 6u);
}

TEST_F(LinkTest, NoOneIsAskedAgainOnceTheWorkoutHasEnded) {
    startWorkout(app::kDevTreadmill);
    state_.isConnected = true;
    link_->readMessage("2040008501230045780103CA");
    scheduler_.advance(1500);
    // The end is marked after the control frame was sent, while its answer is awaited; the next
    // round then has to send nothing.
    state_.isEnd = true;
    scheduler_.advance(20000);
    EXPECT_EQ(bridge_.sent.size(), 1u);
}

TEST_F(LinkTest, AWaitingControlFrameIsDroppedOnceTheWorkoutHasStopped) {
    // Stopped: stopGame has told the console to stop. Marked ended by a mode: the frame
    // still goes, since its answer is what runs stopGame.
    const struct {
        const char* name;
        bool isStart;
        bool isEnd;
        std::size_t sent;
    } cases[] = {{"stopped", false, true, 0}, {"marked ended", true, true, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bridge_.sent.clear();
        // The case before leaves isEnd set, and a data frame would then run stopGame instead of
        // scheduling a control frame.
        state_.isEnd = false;
        startWorkout(app::kDevTreadmill);
        link_->readMessage("2040008501230045780103CA");
        scheduler_.advance(700);
        state_.isStart = c.isStart;
        state_.isEnd = c.isEnd;
        scheduler_.advance(800);
        EXPECT_EQ(bridge_.sent.size(), c.sent);
    }
}

TEST_F(LinkTest, LoopSpeakDoesNothingBeforeTheWorkoutStarts) {
    link_->loopSpeak();
    scheduler_.advance(5000);
    EXPECT_TRUE(bridge_.sent.empty());
}

TEST_F(LinkTest, ControlFrameCarriesTheTargetsInConsoleUnits) {
    struct Case {
        std::string name;
        std::string_view device;
        int console;
        int app;
        std::string speed, incline, resistance;
        bool mode, speedKey, inclineKey, resistanceKey, pause;
        std::string body;
    };
    // The second byte gathers bits: 80 mode key, 40 speed or resistance key, 20 incline key, 02
    // paused, 01 running, so E2 is mode, speed and incline while paused. A treadmill's speed
    // follows in tenths of console units: 16.1 km/h is 10.0 mph, sent as 64, and 5 mph is 8.0
    // km/h, sent as 50. Clamping turns 25 into 20.0 = C8 and 0.1 into 0.5 = 05.
    const Case cases[] = {
        {"running, no key", app::kDevTreadmill, app::kMetric, app::kMetric, "8.5", "3", "", false, false,
         false, false, false, "20015503"},
        {"every key, paused", app::kDevTreadmill, app::kMetric, app::kMetric, "8.0", "11", "", true, true,
         true, false, true, "20E2500B"},
        {"negative incline sent as 00", app::kDevTreadmill, app::kMetric, app::kMetric, "5", "-2", "", false,
         false, false, false, false, "20013200"},
        {"speed clamped to the limit", app::kDevTreadmill, app::kMetric, app::kMetric, "25", "0", "", false,
         false, false, false, false, "2001C800"},
        {"speed clamped from below", app::kDevTreadmill, app::kMetric, app::kMetric, "0.1", "0", "", false,
         false, false, false, false, "20010500"},
        {"imperial console, metric app", app::kDevTreadmill, app::kImperial, app::kMetric, "16.1", "0", "",
         false, false, false, false, false, "20016400"},
        {"metric console, imperial app", app::kDevTreadmill, app::kMetric, app::kImperial, "5", "0", "",
         false, false, false, false, false, "20015000"},
        {"bike resistance", app::kDevBike, app::kMetric, app::kMetric, "", "", "7", true, false, false, true,
         false, "20C10700"},
        {"manual bike runs no programs", app::kDevManualBike, app::kMetric, app::kMetric, "", "", "7", false,
         false, false, false, true, "20020000"},
    };
    auto speed = display("");
    auto incline = display("");
    auto resistance = display("");
    state_.values = {speed, incline, resistance, {}, {}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        state_.device = std::string(c.device);
        app::getShowTable(state_);
        state_.isGetMetric = c.console;
        state_.setting.isMetric = c.app;
        state_.minSpeed = 0.5;
        state_.maxSpeed = 20;
        speed->text = c.speed;
        incline->text = c.incline;
        resistance->text = c.resistance;
        state_.isClickBtnMode = c.mode;
        state_.isClickBtnSpeed = c.speedKey;
        state_.isClickBtnIncline = c.inclineKey;
        state_.isClickBtnResistance = c.resistanceKey;
        state_.isPause = c.pause;
        EXPECT_EQ(link_->createCmd(), c.body);
        EXPECT_EQ(app::callHook(state_.createCmd), std::optional<std::string>(c.body));
    }
}

TEST_F(LinkTest, ControlFrameFallsBackToTheNumericTargets) {
    // No text is bound yet, so the numbers count: 6 becomes 3C = 60 tenths and 2 becomes 02. A
    // text that is not a number falls back the same way.
    state_.cmdSpeed = 6;
    state_.cmdIncline = 2;
    EXPECT_EQ(link_->createCmd(), "20013C02");

    auto speed = display("not a number");
    state_.values.cmdSpeed = speed;
    EXPECT_EQ(link_->createCmd(), "20013C02");

    // On a bike the third byte is the resistance 9 and the fourth is 00; the speed and incline
    // targets set above are left out.
    state_.device = std::string(app::kDevBike);
    app::getShowTable(state_);
    state_.cmdResistance = 9;
    EXPECT_EQ(link_->createCmd(), "20010900");
}

TEST_F(LinkTest, UserFrameReloadsTheUserAndGoesOut3000MsLater) {
    struct Case {
        int weight;
        std::string frame;
    };
    // The last byte before the checksum is the weight in kilograms, 46 = 70, held between 0 and
    // 255: 300 goes out as FF and -5 as 00. The state keeps the stored value as it is.
    const Case cases[] = {
        {70, "40009A4620"},
        {255, framed("40009AFF")},
        {300, framed("40009AFF")},
        {-5, framed("40009A00")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.weight);
        bridge_.sent.clear();
        setUserWeight(c.weight);
        // Weight and units change in the database without touching the state, so sendUserData()
        // has to read them again before it builds the frame.
        ASSERT_TRUE(database_.saveSetting(state_.setting.currentUserId, app::kImperial, 0));
        link_->sendUserData();
        EXPECT_EQ(state_.user.mweight, c.weight);
        EXPECT_EQ(state_.setting.isMetric, app::kImperial);
        scheduler_.advance(2999);
        EXPECT_TRUE(bridge_.sent.empty());
        scheduler_.advance(1);
        EXPECT_EQ(bridge_.sent, Calls{c.frame});
    }
}

TEST_F(LinkTest, ConnectingTheConsoleStartsTheIdentification) {
    state_.rpmDevice = true;
    state_.isEndDeviceStatusQuery = true;
    state_.refreshBtnConnect = [this] {
        calls_.push_back(std::string("refreshBtnConnect") + (state_.isConnected ? " connected" : "") +
                         (state_.canTouch ? " open" : " closed"));
    };
    // Raising the event through the bridge also proves that install() filled the connecting slot.
    // The touch gate stays closed here; a status frame is what opens it.
    bridge_.setIsConnectingRef(state_.connecting);
    bridge_.raiseConnecting();

    EXPECT_TRUE(state_.isConnected);
    EXPECT_FALSE(state_.isEndDeviceStatusQuery);
    EXPECT_FALSE(state_.canTouch);
    EXPECT_FALSE(state_.rpmDevice);
    EXPECT_EQ(calls_, (Calls{"refreshBtnConnect connected closed"}));
    scheduler_.advance(3000);
    EXPECT_EQ(bridge_.sent, (Calls{"40009A4620"}));
}

TEST_F(LinkTest, ConnectingAWearableOnlyResetsTheCadenceFlag) {
    state_.isConnectHeartWear = true;
    state_.rpmDevice = true;
    link_->connecting();
    scheduler_.advance(5000);
    EXPECT_FALSE(state_.isConnected);
    EXPECT_TRUE(state_.canTouch);
    EXPECT_FALSE(state_.rpmDevice);
    EXPECT_TRUE(calls_.empty());
    EXPECT_TRUE(bridge_.sent.empty());
}

TEST_F(LinkTest, DisconnectingShowsTheBreakBoxAndKeepsTheMachine) {
    state_.screenW = 568;
    state_.theme = "theme_5";
    // The status frame gives the machine its limits, so that minSpeed still at 0.8 afterwards
    // shows that a break does not reset them; the workout also stays started.
    link_->readMessage("400464A0080F00005F");
    state_.isConnected = true;
    state_.isStart = true;
    calls_.clear();

    link_->disconnecting();
    EXPECT_TRUE(log_.contains("disconnecting"));
    EXPECT_FALSE(state_.isConnected);
    EXPECT_FALSE(state_.isEndDeviceStatusQuery);
    EXPECT_FALSE(state_.canTouch);
    EXPECT_TRUE(state_.isStart);
    EXPECT_EQ(state_.minSpeed, 0.8);
    EXPECT_EQ(calls_, Calls{"refreshBtnConnect"});
    ASSERT_EQ(boxes_.size(), 1u);
    const ConnectionBreakBox& box = boxes_.front();
    EXPECT_EQ(box.name, "WIN_DIS_ALERT");
    EXPECT_EQ(box.title, "Bluetooth");
    EXPECT_EQ(box.caption, "The connection is break!");
    EXPECT_EQ(box.button, "Okay");
    EXPECT_EQ(box.width, 284);
    EXPECT_EQ(box.theme, "theme_5");

    // Time alone does not open the gate while the box waits; releasing its button starts a delay
    // of 1000 ms.
    scheduler_.advance(10000);
    EXPECT_FALSE(state_.canTouch);
    box.onRelease();
    scheduler_.advance(999);
    EXPECT_FALSE(state_.canTouch);
    scheduler_.advance(1);
    EXPECT_TRUE(state_.canTouch);
}

TEST_F(LinkTest, DisconnectingAWearableKeepsTheConsoleFlags) {
    state_.isConnectHeartWear = true;
    state_.isConnected = true;
    state_.isEndDeviceStatusQuery = true;
    link_->disconnecting();
    EXPECT_TRUE(log_.contains("disconnecting"));
    EXPECT_TRUE(state_.isConnected);
    EXPECT_TRUE(state_.isEndDeviceStatusQuery);
    EXPECT_TRUE(state_.canTouch);
    EXPECT_TRUE(boxes_.empty());
}

TEST_F(LinkTest, WithoutAToolkitTheGateStillOpensAfterABreak) {
    // Without a box there is no button to release, so the same 1000 ms run from the break itself;
    // otherwise touch would stay blocked with nothing to press.
    link_->showConnectionBreakBox = nullptr;
    link_->disconnecting();
    EXPECT_FALSE(state_.canTouch);
    scheduler_.advance(1000);
    EXPECT_TRUE(state_.canTouch);
}

TEST_F(LinkTest, WearableHeartRateReachesTheHookAndTheShownValue) {
    recordReadings();
    auto shown = display("");
    state_.wearHeartValue = shown;

    link_->readHeartFromWear("72");
    EXPECT_EQ(state_.wearHeartrate, 72);
    EXPECT_EQ(shown->text, "72");

    // A zero is a valid reading for the state and the hook, but the shown text keeps the last
    // pulse.
    link_->readHeartFromWear("0");
    EXPECT_EQ(state_.wearHeartrate, 0);
    EXPECT_EQ(shown->text, "72");

    // Neither text is a valid pulse: both are dropped before the hook, which is why calls_ holds
    // two entries for four readings.
    link_->readHeartFromWear("beats");
    link_->readHeartFromWear("-4");
    EXPECT_EQ(state_.wearHeartrate, 0);
    EXPECT_TRUE(log_.contains("beats"));
    EXPECT_EQ(calls_, (Calls{"readHeartrate 72", "readHeartrate 0"}));
}

TEST_F(LinkTest, SlotsAndTimersOutlivingTheLinkDoNothing) {
    startWorkout(app::kDevTreadmill);
    link_->readMessage("2040008501230045780103CA");
    // The control frame is still waiting for its 1500 ms when the link goes. Its timer and the
    // slots in the state can still run and must do nothing; createCmd gives an empty body, not a
    // missing one.
    link_.reset();
    calls_.clear();
    scheduler_.advance(5000);
    state_.readMessage("2040008501230045780103CA");
    state_.connecting();
    EXPECT_EQ(app::callHook(state_.createCmd), std::optional<std::string>(""));
    EXPECT_TRUE(bridge_.sent.empty());
    EXPECT_TRUE(calls_.empty());
}

}  // namespace
}  // namespace pacelink::plugins
