// Loading the widget themes: the shipped data files, and files that are missing or broken.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "engine/headless/DiskFiles.h"
#include "engine/headless/RecordingLog.h"
#include "engine/headless/VirtualScheduler.h"
#include "engine/ports/ErrorGuard.h"
#include "engine/widgets/Toolkit.h"

namespace pacelink::widgets {
namespace {

namespace fs = std::filesystem;

// Checks how theme files become themes and how the toolkit uses them. loadThemes reads a file for
// each known theme name through DiskFiles, reports problems to the log and returns a ThemeSet, so
// the tests look at both the log and the resulting fields. Whatever cannot be read keeps the value
// of a default-constructed Theme, which serves as the yardstick. Colours are compared channel by
// channel within 1e-9, because parsed values are fractions of 255. The last test skips the files
// and hands a Toolkit a set made in code.
bool sameColor(const display::Color& a, const display::Color& b) {
    return std::fabs(a.r - b.r) < 1e-9 && std::fabs(a.g - b.g) < 1e-9 && std::fabs(a.b - b.b) < 1e-9 &&
           std::fabs(a.a - b.a) < 1e-9;
}

const std::string kShipped = std::string(PACELINK_SOURCE_DIR) + "/resources/themes";

TEST(WidgetThemeTest, ShippedThemesLoadCleanlyAndLookDistinct) {
    virtualports::RecordingLog log;
    // Only the first directory is the shipped one; the other two are temporary, which keeps them
    // out of the source tree.
    virtualports::DiskFiles files({kShipped, virtualports::makeTemporaryDirectory("themes-docs"),
                                   virtualports::makeTemporaryDirectory("themes-tmp")});
    ThemeSet themes = loadThemes(files, kShipped, log);
    // The message is evaluated only when the check fails, so front() is not called on an empty
    // list.
    EXPECT_TRUE(log.lines.empty()) << log.lines.front();
    ASSERT_EQ(themes.size(), 8u);
    std::vector<Theme> all;
    for (const auto& name : themeNames()) all.push_back(themes.get(name));
    for (std::size_t i = 0; i < all.size(); ++i) {
        // Starting at i + 1 compares each pair once and no theme with itself; eight themes make 28
        // pairs. Only the button fill has to differ, other fields may be shared.
        for (std::size_t j = i + 1; j < all.size(); ++j) {
            SCOPED_TRACE(all[i].name + " and " + all[j].name);
            EXPECT_FALSE(sameColor(all[i].buttonFill, all[j].buttonFill));
        }
    }
    // The connect button of a connected machine is green, and warnings are red.
    const Theme connected = themes.get("theme_8");
    // The checks compare channels instead of fixing exact values, so a shade can be retuned as
    // long as its leading channel stays ahead.
    EXPECT_GT(connected.buttonFill.g, connected.buttonFill.r);
    EXPECT_GT(connected.buttonFill.g, connected.buttonFill.b);
    const Theme warning = themes.get("theme_5");
    EXPECT_GT(warning.boxTitle.r, warning.boxTitle.g);
}

class WidgetThemeFiles : public ::testing::Test {
protected:
    // `files` is built from this path, so `root` must stay declared before it.
    std::string root = virtualports::makeTemporaryDirectory("themes");
    virtualports::DiskFiles files{{root, root + "/docs", root + "/tmp"}};
    virtualports::RecordingLog log;

    // Creating a directory that already exists does no harm, and opening the stream empties an old
    // file, so successive cases can reuse one theme name. The stream is a temporary that closes at
    // the end of the statement, so the text is on disk before the themes are loaded.
    void writeTheme(const std::string& name, const std::string& text) {
        fs::create_directories(root + "/" + name);
        std::ofstream(root + "/" + name + "/" + kThemeFile) << text;
    }
};

TEST_F(WidgetThemeFiles, BrokenFilesAreLoggedAndFallBackField) {
    // The checks in the table capture this by reference, so it has to be declared before them and
    // outlive the loop.
    const Theme builtIn;
    struct Case {
        const char* name;
        const char* text;
        // A piece of text the log line must contain. For a bad field it is the path through the
        // JSON, such as button.fill.
        const char* logged;  // nullptr: nothing is logged
        std::function<void(const Theme&)> check;
    };
    const Case cases[] = {
        {"not JSON", "{ \"button\": ", "not a JSON object",
         [&](const Theme& t) { EXPECT_TRUE(sameColor(t.buttonFill, builtIn.buttonFill)); }},
        {"empty file", "", "not a JSON object",
         [&](const Theme& t) { EXPECT_EQ(t.fontSize, builtIn.fontSize); }},
        {"an array", "[1, 2]", "not a JSON object",
         [&](const Theme& t) { EXPECT_TRUE(sameColor(t.boxFill, builtIn.boxFill)); }},
        {"a colour by name", R"({"button": {"fill": "red", "label": "#000000"}})", "button.fill",
         [&](const Theme& t) {
             // One bad colour costs only its own field: the label beside it in the same group is
             // still read.
             EXPECT_TRUE(sameColor(t.buttonFill, builtIn.buttonFill));
             EXPECT_TRUE(sameColor(t.buttonLabel, display::Color{0, 0, 0, 1}));
         }},
        {"a short colour", R"({"shadow": "#FFF"})", "shadow",
         [&](const Theme& t) { EXPECT_TRUE(sameColor(t.shadow, builtIn.shadow)); }},
        {"a colour with bad digits", R"({"slider": {"knob": "#GG0000"}})", "slider.knob",
         [&](const Theme& t) { EXPECT_TRUE(sameColor(t.sliderKnob, builtIn.sliderKnob)); }},
        {"a size out of range", R"({"fontSize": -3, "cornerRadius": 4})", "fontSize",
         [&](const Theme& t) {
             EXPECT_EQ(t.fontSize, builtIn.fontSize);
             // The valid radius is kept although the negative font size in the same file is
             // refused.
             EXPECT_EQ(t.cornerRadius, 4);
         }},
        {"a size as text", R"({"strokeWidth": "thick"})", "strokeWidth",
         [&](const Theme& t) { EXPECT_EQ(t.strokeWidth, builtIn.strokeWidth); }},
        {"a group that is not an object", R"({"window": 5, "box": {"fill": "#102030"}})", "window",
         [&](const Theme& t) {
             EXPECT_TRUE(sameColor(t.windowFill, builtIn.windowFill));
             // Hex pairs become fractions of 255: 10, 20 and 30 are 16, 32 and 48. Without a
             // fourth pair the colour is opaque.
             EXPECT_TRUE(sameColor(t.boxFill, display::Color{16 / 255.0, 32 / 255.0, 48 / 255.0, 1}));
         }},
        {"a font that is not a text", R"({"font": 12})", "font",
         [&](const Theme& t) { EXPECT_EQ(t.font, ""); }},
        {"a colour with alpha", R"({"window": {"fill": "#10203040"}, "font": "BEBAS.ttf"})", nullptr,
         [&](const Theme& t) {
             // The fourth pair is alpha: hex 40 is 64, about a quarter opaque.
             EXPECT_TRUE(
                 sameColor(t.windowFill, display::Color{16 / 255.0, 32 / 255.0, 48 / 255.0, 64 / 255.0}));
             EXPECT_EQ(t.font, "BEBAS.ttf");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The log is shared by all the cases, so lines from the previous one must go first.
        log.lines.clear();
        writeTheme("theme_1", c.text);
        ThemeSet themes = loadThemes(files, root, log);
        Theme loaded = themes.get("theme_1");
        // The name comes from the theme being asked for, even when its file holds nothing usable.
        EXPECT_EQ(loaded.name, "theme_1");
        c.check(loaded);
        // The other seven files are missing; only theme_1's own lines matter here.
        std::vector<std::string> own;
        for (const auto& line : log.lines) {
            // rfind with position 0 can match only at the start, which makes this a prefix test.
            if (line.rfind("Theme theme_1", 0) == 0) own.push_back(line);
        }
        if (c.logged) {
            // One fault gives one line, even when a whole group is unusable. ASSERT also protects
            // own[0] below; when it fails it ends the test, and the cases after it do not run.
            ASSERT_EQ(own.size(), 1u);
            EXPECT_NE(own[0].find(c.logged), std::string::npos) << own[0];
        } else {
            EXPECT_TRUE(own.empty());
        }
    }
}

TEST_F(WidgetThemeFiles, AMissingFileIsLoggedAndStillGivesATheme) {
    writeTheme("theme_1", R"({"button": {"fill": "#102030"}})");
    ThemeSet themes = loadThemes(files, root, log);
    EXPECT_EQ(themes.size(), 8u);
    // A theme without a file still has its entry in the set, filled with the built-in look.
    EXPECT_TRUE(themes.contains("theme_8"));
    EXPECT_TRUE(log.contains("Theme theme_8: cannot read"));
    EXPECT_FALSE(log.contains("Theme theme_1"));
    EXPECT_TRUE(sameColor(themes.get("theme_8").buttonFill, Theme{}.buttonFill));
}

TEST(WidgetThemeToolkit, UnknownThemeNamesAreReportedOnceAndLookBuiltIn) {
    virtualports::RecordingLog log;
    ports::ErrorGuard guard{log};
    // Each object is built from those above it, so the order of log, guard, scheduler, stage and
    // toolkit matters.
    virtualports::VirtualScheduler scheduler{&guard};
    display::Stage stage{guard, 568, 320};
    ThemeSet themes;
    Theme warm;
    warm.name = "theme_5";
    warm.boxTitle = {0.7, 0.1, 0.1, 1};
    themes.add(warm);
    Toolkit toolkit{stage, scheduler, log, themes};

    // The default name is theme_1 although this set holds only theme_5, and that alone logs
    // nothing.
    EXPECT_EQ(toolkit.defaultTheme(), "theme_1");
    toolkit.setDefaultTheme("theme_5");
    ConfirmBoxOptions options;
    options.name = "WIN_DIS_ALERT";
    options.title = "Bluetooth";
    options.buttons = {"Okay"};
    // The options name no theme, so the box takes the default, which must be set before the box is
    // made.
    auto box = toolkit.newConfirmBox(options).lock();
    EXPECT_EQ(box->themeName(), "theme_5");
    EXPECT_TRUE(log.lines.empty());

    ButtonOptions button;
    button.name = "b";
    button.theme = "theme_9";
    toolkit.newButton(stage.sceneLayer(), button);
    // The second button asks for the same unknown name, and the log must still hold a single line.
    toolkit.newButton(stage.sceneLayer(), button);
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_NE(log.lines[0].find("theme_9"), std::string::npos);
}

}  // namespace
}  // namespace pacelink::widgets
