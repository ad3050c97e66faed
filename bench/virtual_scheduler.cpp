// The virtual scheduler under load: a long virtual workout sets and runs very many
// one-shot timers, so setting and running them must stay cheap. Target: one million
// one-shot timers, set and run in deadline order, well under a second.

#include <benchmark/benchmark.h>

#include <cstdint>

#include "engine/headless/VirtualScheduler.h"

namespace {

constexpr std::int64_t kTwoHoursMs = 2 * 3600 * 1000;

// A fixed pseudo-random sequence, so that every run sets the same deadlines.
std::uint64_t nextRandom(std::uint64_t& seed) {
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    return seed >> 33;
}

void MillionOneShotTimersInDeadlineOrder(benchmark::State& state) {
    const auto count = static_cast<std::int64_t>(state.range(0));
    for (auto _ : state) {
        pacelink::virtualports::VirtualScheduler scheduler;
        std::uint64_t seed = 42;
        std::int64_t ran = 0;
        std::int64_t last = 0;
        bool ordered = true;
        for (std::int64_t i = 0; i < count; ++i) {
            const auto delay = static_cast<std::int64_t>(nextRandom(seed) % kTwoHoursMs);
            scheduler.after(delay, [&] {
                ordered = ordered && scheduler.nowMs() >= last;
                last = scheduler.nowMs();
                ++ran;
            });
        }
        scheduler.advance(kTwoHoursMs);
        if (ran != count || !ordered) state.SkipWithError("timers ran out of order or not at all");
        benchmark::DoNotOptimize(ran);
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(MillionOneShotTimersInDeadlineOrder)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

// The same with callbacks small enough for std::function to keep inline (one pointer), so
// that the figure is the scheduler's own cost; the variant above also pays for one heap
// allocation per callback, as callbacks with larger captures do.
void MillionOneShotTimersWithInlineCallbacks(benchmark::State& state) {
    const auto count = static_cast<std::int64_t>(state.range(0));
    struct Tally {
        pacelink::virtualports::VirtualScheduler scheduler;
        std::int64_t ran = 0;
        std::int64_t last = 0;
        bool ordered = true;
    };
    for (auto _ : state) {
        Tally tally;
        std::uint64_t seed = 42;
        for (std::int64_t i = 0; i < count; ++i) {
            const auto delay = static_cast<std::int64_t>(nextRandom(seed) % kTwoHoursMs);
            Tally* t = &tally;
            tally.scheduler.after(delay, [t] {
                t->ordered = t->ordered && t->scheduler.nowMs() >= t->last;
                t->last = t->scheduler.nowMs();
                ++t->ran;
            });
        }
        tally.scheduler.advance(kTwoHoursMs);
        if (tally.ran != count || !tally.ordered) state.SkipWithError("timers ran out of order or not at all");
        benchmark::DoNotOptimize(tally.ran);
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(MillionOneShotTimersWithInlineCallbacks)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

// Repetition as the app does it: each timer sets the next one, like a 16 ms tween step
// running for a whole two-hour workout.
void ChainOfOneShotTimers(benchmark::State& state) {
    for (auto _ : state) {
        pacelink::virtualports::VirtualScheduler scheduler;
        std::int64_t steps = 0;
        std::function<void()> step = [&] {
            ++steps;
            scheduler.after(16, step);
        };
        scheduler.after(16, step);
        scheduler.advance(kTwoHoursMs);
        benchmark::DoNotOptimize(steps);
        state.SetItemsProcessed(state.items_processed() + steps);
    }
}
BENCHMARK(ChainOfOneShotTimers)->Unit(benchmark::kMillisecond);

}  // namespace
