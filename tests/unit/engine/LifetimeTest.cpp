// A late timer or hook must be harmless: what a lifetime hands out does nothing once it
// has ended, and the owner may go away from inside one of its own callbacks. Run under
// ASan, a callback that touched a destroyed owner would fail here.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/headless/VirtualScheduler.h"
#include "engine/ports/Lifetime.h"

namespace pacelink::ports {
namespace {

// A module as the app writes one: state of its own, and its lifetime as the last member.
struct Owner {
    explicit Owner(Scheduler& scheduler) : lifetime(scheduler) {}
    int runs = 0;
    std::string last;
    Lifetime lifetime;
};

class LifetimeTest : public ::testing::Test {
protected:
    virtualports::VirtualScheduler scheduler;
};

TEST_F(LifetimeTest, WhatAnEndedOwnerHandedOutNeverRuns) {
    enum class End { Stays, Reset, Destroyed };
    struct Case {
        const char* name;
        End end;
        int expectedRuns;
    };
    const Case cases[] = {
        {"an owner that stays runs its timer and its hook", End::Stays, 2},
        {"a reset owner runs neither", End::Reset, 0},
        {"a destroyed owner runs neither", End::Destroyed, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int runs = 0;
        auto owner = std::make_unique<Owner>(scheduler);
        owner->lifetime.after(10, [&runs, self = owner.get()] { runs += ++self->runs; });
        const std::function<void()> hook = owner->lifetime.bind([&runs, self = owner.get()] { runs += self->runs; });
        if (c.end == End::Reset) owner->lifetime.reset();
        if (c.end == End::Destroyed) owner.reset();
        scheduler.advance(10);
        hook();
        EXPECT_EQ(runs, c.expectedRuns);
    }
}

TEST_F(LifetimeTest, WhatIsHandedOutAfterAResetRuns) {
    Owner owner(scheduler);
    owner.lifetime.after(10, [&owner] { owner.last += "old"; });
    owner.lifetime.reset();
    owner.lifetime.after(10, [&owner] { owner.last += "new"; });
    scheduler.advance(10);
    EXPECT_EQ(owner.last, "new");
}

TEST_F(LifetimeTest, ACallbackMayDestroyItsOwnOwner) {
    auto owner = std::make_unique<Owner>(scheduler);
    std::unique_ptr<Owner>* holder = &owner;
    owner->lifetime.after(10, [holder] {
        (*holder)->runs = 1;
        holder->reset();
    });
    // Due at the same time, after the one that destroys the owner.
    owner->lifetime.after(10, [holder] { (*holder)->runs = 2; });
    scheduler.advance(10);
    EXPECT_EQ(owner, nullptr);

    // A bound hook that ends its own owner's lifetime finishes its call.
    Owner kept(scheduler);
    const std::function<void()> endsItself = kept.lifetime.bind([&kept] {
        kept.lifetime.reset();
        kept.runs += 1;
    });
    endsItself();
    endsItself();
    EXPECT_EQ(kept.runs, 1);
}

TEST_F(LifetimeTest, ABoundCallbackPassesItsArgumentsAndAnEndedOneGivesTheEmptyResult) {
    Owner owner(scheduler);
    const std::function<std::string(const std::string&, int)> repeat =
        owner.lifetime.bind([](const std::string& text, int times) {
            std::string out;
            for (int i = 0; i < times; ++i) out += text;
            return out;
        });
    const std::function<std::optional<int>()> answer = owner.lifetime.bind([] { return std::optional<int>(42); });
    EXPECT_EQ(repeat("ab", 2), "abab");
    EXPECT_EQ(answer(), 42);
    owner.lifetime.reset();
    EXPECT_EQ(repeat("ab", 2), "");
    EXPECT_EQ(answer(), std::nullopt);
}

}  // namespace
}  // namespace pacelink::ports
