// Hit testing and touch dispatch over a screenful of objects. Target: under 20 µs per
// touch on a tree of 2,000 objects.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "engine/display/Shapes.h"
#include "engine/display/Stage.h"
#include "engine/headless/RecordingLog.h"

namespace {

using namespace pacelink;

constexpr int kObjects = 2000;
constexpr double kWidth = 1024, kHeight = 768;

std::uint64_t nextRandom(std::uint64_t& seed) {
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    return seed >> 33;
}

double uniform(std::uint64_t& seed, double limit) {
    return static_cast<double>(nextRandom(seed) % 10000) / 10000 * limit;
}

// Forty widget-like groups of rows, each row a group of a background, an icon and two
// texts, with some listeners, scales and hidden parts: 2,000 objects in all.
struct Screen {
    Screen() : guard(log), stage(guard, kWidth, kHeight) {
        std::uint64_t seed = 7;
        int made = 0;
        while (made < kObjects) {
            auto panel = stage.sceneLayer().make<display::Group>();
            panel->x = uniform(seed, kWidth);
            panel->y = uniform(seed, kHeight);
            panel->xScale = panel->yScale = 0.5 + uniform(seed, 1);
            ++made;
            for (int row = 0; row < 10 && made < kObjects; ++row) {
                auto line = panel->make<display::Group>();
                line->y = row * 40;
                line->isVisible = row != 7;
                ++made;
                auto back = line->make<display::Rect>(300, 36);
                back->anchorX = back->anchorY = 0;
                back->addTouchListener([](const display::TouchEvent&) { return false; });
                auto icon = line->make<display::Image>("icon/back.png", 30, 30);
                icon->x = 20;
                icon->y = 18;
                auto title = line->make<display::Text>("Treadmill", "", 16);
                title->x = 120;
                title->y = 18;
                title->addTapListener([](const display::TapEvent&) { return false; });
                auto value = line->make<display::Text>("12.5", "BEBAS.ttf", 16);
                value->x = 260;
                value->y = 18;
                made += 4;
            }
        }
        for (int i = 0; i < 256; ++i) points.push_back({uniform(seed, kWidth), uniform(seed, kHeight)});
    }

    virtualports::RecordingLog log;
    ports::ErrorGuard guard;
    display::Stage stage;
    std::vector<display::Point> points;
};

void HitTest2000Objects(benchmark::State& state) {
    Screen screen;
    std::size_t i = 0;
    std::size_t hits = 0;
    for (auto _ : state) {
        const auto& p = screen.points[i++ % screen.points.size()];
        hits += screen.stage.hitTest(p.x, p.y).size();
    }
    benchmark::DoNotOptimize(hits);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(HitTest2000Objects)->Unit(benchmark::kMicrosecond);

// A whole tap: began and ended, each hit-tested and delivered to every listener under the
// finger, then the tap itself.
void Tap2000Objects(benchmark::State& state) {
    Screen screen;
    std::size_t i = 0;
    for (auto _ : state) {
        const auto& p = screen.points[i++ % screen.points.size()];
        screen.stage.touch(display::TouchPhase::Began, p.x, p.y);
        screen.stage.touch(display::TouchPhase::Ended, p.x, p.y);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(Tap2000Objects)->Unit(benchmark::kMicrosecond);

}  // namespace
