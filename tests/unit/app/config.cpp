/*
 * Pins down the app state's starting values and the small functions that work on it, using tables
 * of literal inputs and results. Some tests build an AppState and compare what is derived from its
 * device name, others put numbers through unit conversion and layout functions that take no state.
 * The last two run the hooks stored as fields of AppState through callHook. Every test makes its
 * own state, so they can run in any order.
 */
#include "app/config.h"

#include <gtest/gtest.h>

namespace pacelink::app {
namespace {

TEST(Config, ShowTableHasOneRowPerDeviceKind) {
    struct Case {
        std::string device;
        // speed, count, rpm, dis, cal, heart, watt, cmdSpeed, cmdResistance, cmdIncline, program, mType
        Shows shows;
    };
    // The flags are filled by position, so reordering the fields of Shows silently changes the
    // meaning of these rows. The last three rows expect the value-initialised Shows, because an
    // unlisted name, an empty one and one in the wrong case match no kind.
    const Case cases[] = {
        {"DEV_Treadmill", {true, false, false, true, true, true, false, true, false, true, true, false}},
        {"DEV_Bike", {true, false, true, true, true, true, true, false, true, false, true, false}},
        {"DEV_Elliptical", {true, false, true, true, true, true, true, false, true, false, true, false}},
        {"DEV_Stepper", {false, true, true, true, true, true, true, false, true, false, true, false}},
        {"DEV_ManualStepper", {false, true, true, true, true, true, false, false, false, false, false, true}},
        {"DEV_ManualBike", {true, false, true, true, true, true, false, false, false, false, false, true}},
        {"DEV_ManualElliptical",
         {true, false, true, true, true, true, false, false, false, false, false, true}},
        {"DEV_Rower", {false, true, true, true, true, true, false, false, true, false, true, false}},
        {"DEV_ManualRower", {false, true, true, true, true, true, false, false, false, false, false, true}},
        {"DEV_Unknown", {}},
        {"", {}},
        {"dev_treadmill", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.device);
        // A new state starts with the treadmill's flags, so the rows that expect an empty Shows
        // also prove that getShowTable overwrites what was there rather than leaving it for an
        // unknown device.
        AppState state;
        state.device = c.device;
        getShowTable(state);
        EXPECT_EQ(state.shows, c.shows);
    }
}

TEST(Config, CountKindsAreTheSteppersAndRowers) {
    for (std::string_view device : kDeviceKinds) {
        SCOPED_TRACE(device);
        // This only demands that the two functions agree for each listed kind. The table in the
        // test above fixes which kinds count.
        EXPECT_EQ(isCountDevice(device), showsFor(device).count);
    }
}

TEST(Config, StartValuesDescribeATreadmillBeforeAnyConsole) {
    const AppState state;
    EXPECT_EQ(state.device, "DEV_Treadmill");
    EXPECT_EQ(state.isGetMetric, kMetric);
    EXPECT_EQ(state.minSpeed, 0.5);
    EXPECT_EQ(state.maxSpeed, 16);
    EXPECT_EQ(state.minIncline, -3);
    EXPECT_EQ(state.maxIncline, 16);
    EXPECT_EQ(state.minResistance, 1);
    EXPECT_EQ(state.maxResistance, 16);
    EXPECT_EQ(state.speed, 0.5);
    EXPECT_EQ(state.cmdSpeed, 0.5);
    // Incline starts level at 0 although its minimum is -3, whereas speed and resistance start at
    // their minimum, 0.5 and 1.
    EXPECT_EQ(state.cmdIncline, 0);
    EXPECT_EQ(state.cmdResistance, 1);
    EXPECT_EQ(state.shows, showsFor(kDevTreadmill));
    EXPECT_TRUE(state.canTouch);
    // No value is a third state besides true and false, so a reader must check for it before using
    // the field.
    EXPECT_FALSE(state.isConnectHeartWear.has_value());
    EXPECT_FALSE(state.mobileType.has_value());
    EXPECT_EQ(state.theme, "theme_1");
    EXPECT_EQ(state.ledFont, "BEBAS.ttf");
}

TEST(Config, SpeedsAndDistancesConvertAcrossTheLinkBothWays) {
    struct Case {
        int console;
        int app;
        double consoleValue;
        double appValue;
    };
    // The factor is 1.609344 kilometres to the mile: a console showing 10 miles gives 16.09344 in
    // a metric app, and 1.609344 km gives 1 in an imperial one. Equal units must leave the value
    // alone.
    const Case cases[] = {
        {kMetric, kMetric, 8.5, 8.5},
        {kImperial, kImperial, 8.5, 8.5},
        {kMetric, kImperial, 1.609344, 1},
        {kImperial, kMetric, 10, 16.09344},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.console) + " to " + std::to_string(c.app));
        EXPECT_DOUBLE_EQ(consoleToApp(c.consoleValue, c.console, c.app), c.appValue);
        // The units keep their console, app order here too; only the value travels the other way.
        EXPECT_DOUBLE_EQ(appToConsole(c.appValue, c.console, c.app), c.consoleValue);
    }
}

TEST(Config, ContentAreaFollowsTheModelFirstMatchWins) {
    struct Case {
        std::string model;
        int pixelLong;
        int pixelShort;
        ContentArea area;
    };
    // The named models are tested before the ratio of the sides: 960 by 640 is 1.5 and still gives
    // an iPhone 480 by 320. The row with 640 before 1136 shows that the order of the sides does
    // not matter, and 0 by 0 must end in the fallback area.
    const Case cases[] = {
        {"iPad", 2048, 1536, {480, 360}},     {"iPad Air", 2732, 2048, {480, 360}},
        {"iPhone", 1136, 640, {568, 320}},    {"iPhone", 960, 640, {480, 320}},
        {"iPod", 1136, 640, {568, 320}},      {"iPhone", 640, 1136, {568, 320}},
        {"Nexus 5", 1920, 1080, {570, 320}},   // 1.78
        {"Nexus 10", 2560, 1600, {512, 320}},  // 1.6
        {"Desktop", 1720, 1000, {512, 320}},   // exactly 1.72 does not exceed it
        {"Desktop", 0, 0, {512, 320}},        {"ipad", 2048, 1536, {512, 320}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model + " " + std::to_string(c.pixelLong) + "x" + std::to_string(c.pixelShort));
        EXPECT_EQ(contentArea(c.model, c.pixelLong, c.pixelShort), c.area);
    }
}

TEST(Config, AnEmptyHookDoesNothingAndGivesNothing) {
    AppState state;
    // None of these hooks has been assigned, so callHook has to test for that before calling. A
    // hook that returns something reports its absence as nullopt, which differs from an empty
    // string.
    callHook(state.readSpeed, 8.5);
    callHook(state.readDistance, std::string("0123"), 100);
    EXPECT_EQ(callHook(state.createCmd), std::nullopt);
    state.createCmd = [] { return std::string("2001"); };
    EXPECT_EQ(callHook(state.createCmd), std::optional<std::string>("2001"));
}

TEST(Config, AHookMayReplaceItselfWhileItRuns) {
    AppState state;
    std::vector<std::string> calls;
    const std::string owned = "first";
    // Assigning to readStatus2 from inside destroys the closure stored there, along with its
    // captured copy of owned. The push_back afterwards still reads that copy, so callHook must run
    // the hook from a copy of its own.
    state.readStatus2 = [&state, &calls, owned](const std::string& bits) {
        state.readStatus2 = [&calls](const std::string& next) { calls.push_back("second " + next); };
        calls.push_back(owned + " " + bits);
    };
    callHook(state.readStatus2, std::string("00000001"));
    callHook(state.readStatus2, std::string("10000001"));
    EXPECT_EQ(calls, (std::vector<std::string>{"first 00000001", "second 10000001"}));
}

}  // namespace
}  // namespace pacelink::app
