#pragma once
// The owner-bound timer and callback: what makes a late timer or a late hook harmless.
//
// Timers are not cancelled when a screen or a module goes, and hook slots in the state
// may outlive the module that filled them. A module therefore holds a `Lifetime` as its
// last member, so that it is destroyed first, and hands out its timers and hooks through
// it: a callback from `after` or `bind` does nothing once the `Lifetime` that gave it has
// been reset or destroyed.
//
// Contract:
// - Thread: the event thread only, as the scheduler it borrows; nothing locks.
// - Ownership: the scheduler must outlive the `Lifetime`. A callback handed out holds
//   only a weak token, never the owner, so the owner may be destroyed at any time, even
//   by the callback that is running: nothing is read from the owner after `fn` returns.
// - `reset()` ends everything handed out so far; what is handed out after it works again.
//   A chain that must not run twice (a clock, a settling) resets its own `Lifetime` when
//   it starts, which ends the chain before it.
// - A bound callback whose owner has ended returns a value-initialised result.

#include <cstdint>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

#include "engine/ports/Scheduler.h"

namespace pacelink::ports {

class Lifetime {
public:
    explicit Lifetime(Scheduler& scheduler) : scheduler_(scheduler) {}
    Lifetime(const Lifetime&) = delete;
    Lifetime& operator=(const Lifetime&) = delete;

    // `fn` wrapped so that it runs only while this lifetime has not ended.
    template <class Fn>
    auto bind(Fn fn) const {
        return [token = std::weak_ptr<const Token>(token_), fn = std::move(fn)](auto&&... args) {
            using Result = std::invoke_result_t<const Fn&, decltype(args)...>;
            if (token.expired()) return Result();
            return fn(std::forward<decltype(args)>(args)...);
        };
    }

    // A one-shot timer that runs `fn` only if this lifetime has not ended by then. The id
    // is the scheduler's, for a caller that also cancels.
    Scheduler::TimerId after(std::int64_t ms, std::function<void()> fn) {
        return scheduler_.after(ms, bind(std::move(fn)));
    }
    // The same with the scheduler's slack (Scheduler::afterWithin).
    Scheduler::TimerId afterWithin(std::int64_t ms, std::int64_t slackMs, std::function<void()> fn) {
        return scheduler_.afterWithin(ms, slackMs, bind(std::move(fn)));
    }

    // Ends every callback handed out so far.
    void reset() { token_ = std::make_shared<const Token>(); }

private:
    struct Token {};

    Scheduler& scheduler_;
    std::shared_ptr<const Token> token_ = std::make_shared<const Token>();
};

}  // namespace pacelink::ports
