// The workout screen reads cleanly in every state of a quick start: no text is drawn
// across another text, and none across a control of another layer, unless a backdrop
// drawn over it hides it. Judged from the boxes that the screen dump reports, on a
// treadmill and on a bike, with readings wide enough to fill their places.

#include <sstream>

#include "workoutSupport.h"

using nlohmann::json;

namespace pacelink::testing {
namespace {

// A console whose figures carry many "1"s, so that the LED form is at its widest.
struct BusyConsole {
    bool bike = false;
    bool safetyKeyIn = true;
    DataFrame operator()() const {
        DataFrame frame;
        frame.flagA = safetyKeyIn ? kSafetyKeyIn : 0;
        frame.main = 111;
        frame.distance = 1111;
        frame.cal = 111;
        frame.heart = 0x6F;  // 111 beats
        if (bike) {
            frame.flagA = 0;
            frame.watts(111);
        }
        return frame;
    }
};

struct Box {
    double x, y, w, h;
};

Box boxOf(const json& item) {
    const json& b = item["bounds"];
    return {b["x"].get<double>(), b["y"].get<double>(), b["w"].get<double>(), b["h"].get<double>()};
}

// Boxes that share more than a sliver; touching edges and rounding do not count.
bool overlap(const Box& a, const Box& b) {
    constexpr double kSliver = 0.5;
    const double across = std::min(a.x + a.w, b.x + b.w) - std::max(a.x, b.x);
    const double down = std::min(a.y + a.h, b.y + b.h) - std::max(a.y, b.y);
    return across > kSliver && down > kSliver;
}

std::string describe(const json& item) {
    std::ostringstream out;
    out << item["name"].get<std::string>();
    if (item.contains("text")) out << " \"" << item["text"].get<std::string>() << "\"";
    out << " in " << item["layer"].get<std::string>();
    return out.str();
}

// Every clash on the screen now, one line each.
std::vector<std::string> clashes(const json& screen) {
    std::vector<json> texts;
    for (const auto& text : screen["texts"]) {
        if (!text["covered"].get<bool>() && !text["text"].get<std::string>().empty()) texts.push_back(text);
    }
    std::vector<json> controls;
    for (const auto& control : screen["controls"]) {
        if (!control["covered"].get<bool>()) controls.push_back(control);
    }
    std::vector<std::string> found;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        for (std::size_t j = i + 1; j < texts.size(); ++j) {
            if (overlap(boxOf(texts[i]), boxOf(texts[j])))
                found.push_back(describe(texts[i]) + " crosses " + describe(texts[j]));
        }
        for (const auto& control : controls) {
            if (control["layer"] != texts[i]["layer"] && overlap(boxOf(texts[i]), boxOf(control)))
                found.push_back(describe(texts[i]) + " lies on " + describe(control));
        }
    }
    return found;
}

class ScreenLayout : public ::testing::Test {
protected:
    void expectClean(const std::string& state) {
        SCOPED_TRACE(state);
        const json screen = session.dump("screen");
        ASSERT_EQ(screen["scene"], "quick");
        ++checked;
        for (const auto& clash : clashes(screen)) ADD_FAILURE() << clash;
    }

    void run(std::int64_t ms) { runWithConsole(session, ms, std::cref(console)); }

    // From the menu through every state of a quick start up to its end.
    void walk(const std::string& status) {
        connect(session, status);
        openQuickStart(session);
        run(1500);
        expectClean("ready");
        session.run("tap startBtn\n");
        run(1500);
        expectClean("counting down");
        run(4000);
        expectClean("running");
        session.run("touch began 4 316\ntouch ended 4 316\n");
        run(500);
        expectClean("sliders shown");
        run(4500);
        session.run("tap heartButton\n");
        run(3000);
        expectClean("chart shown");
        session.run("tap pause\n");
        run(2500);
        expectClean("paused");
        if (!console.bike) {
            session.run("tap startBtn\n");
            run(5000);
            console.safetyKeyIn = false;
            run(2000);
            expectClean("safety key out");
            console.safetyKeyIn = true;
            run(2000);
        }
        session.run("tap back\nadvance 100\n");
        expectClean("ended");
    }

    DriverSession session;
    BusyConsole console;
    int checked = 0;
};

TEST_F(ScreenLayout, ATreadmillsQuickStartReadsCleanlyInEveryState) {
    walk(kTreadmillStatus);
    EXPECT_EQ(checked, 8);
    EXPECT_EQ(session.dump("state isEnd")["isEnd"], true);
}

TEST_F(ScreenLayout, ABikesQuickStartReadsCleanlyInEveryState) {
    console.bike = true;
    walk(kBikeStatus);
    EXPECT_EQ(checked, 7);
}

// The checker itself must see a clash where there is one: two texts on top of each other
// and a text on a button of another layer, while a text under a backdrop is left alone.
TEST(ScreenLayoutCheck, FindsTextsAcrossTextsAndControlsButNotUnderABackdrop) {
    const auto text = [](const char* name, const char* layer, double x, bool covered) {
        return json{{"name", name},   {"text", "88"},       {"layer", layer},
                    {"covered", covered}, {"bounds", {{"x", x}, {"y", 0}, {"w", 20}, {"h", 10}}}};
    };
    const json screen = {
        {"texts", {text("speed", "mainGroup", 0, false), text("heart", "mainGroup", 10, false),
                   text("hidden", "mainGroup", 100, true), text("clear", "mainGroup", 200, false)}},
        {"controls",
         {{{"name", "startBtn"}, {"layer", "pauseGroup"}, {"covered", false},
           {"bounds", {{"x", 100}, {"y", 0}, {"w", 20}, {"h", 10}}}},
          {{"name", "slider"}, {"layer", "mainGroup"}, {"covered", false},
           {"bounds", {{"x", 200}, {"y", 0}, {"w", 20}, {"h", 10}}}}}},
    };
    const std::vector<std::string> expected = {"speed \"88\" in mainGroup crosses heart \"88\" in mainGroup"};
    EXPECT_EQ(clashes(screen), expected);
}

}  // namespace
}  // namespace pacelink::testing
