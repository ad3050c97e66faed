#pragma once
// A headless stage with a toolkit on virtual time, and the finger of a user who taps and
// drags on it. Shared by the widget tests.

#include <gtest/gtest.h>

#include <string>

#include "engine/display/Stage.h"
#include "engine/headless/RecordingLog.h"
#include "engine/headless/VirtualScheduler.h"
#include "engine/ports/ErrorGuard.h"
#include "engine/widgets/Toolkit.h"

namespace pacelink::widgets::testing {

// Two themes with colours that tell them apart; the rest fall back to the built-in look.
inline ThemeSet testThemes() {
    ThemeSet themes;
    Theme first;
    first.name = "theme_1";
    themes.add(first);
    Theme connected;
    connected.name = "theme_8";
    connected.buttonFill = {0.2, 0.6, 0.3, 1};
    connected.buttonPressed = {0.1, 0.4, 0.2, 1};
    themes.add(connected);
    return themes;
}

class WidgetFixture : public ::testing::Test {
protected:
    static constexpr double kWidth = 568;
    static constexpr double kHeight = 320;

    virtualports::RecordingLog log;
    ports::ErrorGuard guard{log};
    virtualports::VirtualScheduler scheduler{&guard};
    display::Stage stage{guard, kWidth, kHeight};
    Toolkit toolkit{stage, scheduler, log, testThemes()};
    display::Group& scene = stage.sceneLayer();

    void tap(double x, double y) {
        stage.touch(display::TouchPhase::Began, x, y);
        stage.touch(display::TouchPhase::Ended, x, y);
    }

    display::Point centreOf(const std::string& name) {
        display::Object* object = stage.findByName(name);
        if (!object) {
            ADD_FAILURE() << "nothing shown is named " << name;
            return {-1000, -1000};
        }
        display::Bounds box = object->contentBounds();
        return {(box.xMin + box.xMax) / 2, (box.yMin + box.yMax) / 2};
    }

    // What the scripted driver does for "tap NAME".
    void tapNamed(const std::string& name) {
        display::Point at = centreOf(name);
        tap(at.x, at.y);
    }

    // A finger that goes down at `from`, moves to `to` in `steps` moves, and lifts there.
    void drag(display::Point from, display::Point to, int steps = 4) {
        stage.touch(display::TouchPhase::Began, from.x, from.y);
        for (int i = 1; i <= steps; ++i) {
            double t = static_cast<double>(i) / steps;
            stage.touch(display::TouchPhase::Moved, from.x + (to.x - from.x) * t,
                        from.y + (to.y - from.y) * t);
        }
        stage.touch(display::TouchPhase::Ended, to.x, to.y);
    }

    // A full-screen listener underneath everything, to see which touches and taps get through.
    void addFloor() {
        auto floor = scene.make<display::Rect>(kWidth, kHeight);
        floor->x = kWidth / 2;
        floor->y = kHeight / 2;
        floor->name = "FLOOR";
        floor->toBack();
        floor->addTouchListener([this](const display::TouchEvent& event) {
            if (event.phase == display::TouchPhase::Began) ++floorTouches;
            return true;
        });
        floor->addTapListener([this](const display::TapEvent&) {
            ++floorTaps;
            return true;
        });
    }

    int floorTouches = 0;  // touches that began on the floor
    int floorTaps = 0;
};

}  // namespace pacelink::widgets::testing
