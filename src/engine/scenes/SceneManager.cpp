/*
 * Switches between named scenes, creating each one on first use and animating the old and new
 * views. Navigation, removal and the end of a timed transition all become requests in one queue,
 * which `submit` runs one at a time. A change goes through `startChange`, then `animate` and a
 * timer if it takes time, and ends in `finishChange`. Scene hooks run through the stage's guard,
 * so one that throws does not stop the change halfway.
 */
#include "engine/scenes/SceneManager.h"

#include <algorithm>
#include <utility>

namespace pacelink::scenegraph {

namespace {

// Resets exactly the properties that the transitions animate.
void resetPlacement(display::Group& view) {
    view.x = 0;
    view.y = 0;
    view.alpha = 1;
}

}  // namespace

SceneManager::SceneManager(display::Stage& stage, ports::Scheduler& scheduler, display::Tweens& tweens)
    : stage_(stage), scheduler_(scheduler), tweens_(tweens), lifetime_(scheduler) {}

void SceneManager::registerScene(const std::string& name, SceneFactory factory) {
    // Registering a name again swaps only the factory; a scene already made stays in use until it
    // is released entirely.
    entries_[name].factory = std::move(factory);
}

bool SceneManager::gotoScene(const std::string& name, Transition transition, std::int64_t timeMs) {
    // True means the request was accepted, not that the scene is shown: it may still be waiting in
    // the queue, or its factory may yield nothing.
    if (entries_.count(name) == 0 || name == current_) return false;
    submit(Request{Request::Kind::Goto, name, transition, timeMs});
    return true;
}

const std::string& SceneManager::currentName() const {
    return current_;
}

const std::string& SceneManager::previousName() const {
    return previous_;
}

Scene* SceneManager::current() const {
    const auto it = entries_.find(current_);
    return it == entries_.end() ? nullptr : it->second.scene.get();
}

std::shared_ptr<display::Group> SceneManager::view(const std::string& name) const {
    const auto it = entries_.find(name);
    return it == entries_.end() ? nullptr : it->second.view;
}

bool SceneManager::isTransitioning() const {
    return change_.has_value();
}

void SceneManager::removeHidden(RemoveMode mode) {
    Request request{Request::Kind::Remove};
    request.mode = mode;
    submit(std::move(request));
}

SceneManager::Entry* SceneManager::find(const std::string& name) {
    const auto it = entries_.find(name);
    return it == entries_.end() ? nullptr : &it->second;
}

void SceneManager::callPhase(const std::function<void()>& phase) {
    stage_.guard().run(phase);
}

void SceneManager::submit(Request request) {
    pending_.push_back(std::move(request));
    // A hook that calls gotoScene or removeHidden lands here while a request is running. Its
    // request waits for the loop below, so no change starts in the middle of another.
    if (busy_) return;
    busy_ = true;
    // Clears `busy_` even if a request throws; otherwise later requests would be queued and never
    // run.
    struct Idle {
        bool& busy;
        ~Idle() { busy = false; }
    } idle{busy_};
    while (!pending_.empty()) {
        const Request next = std::move(pending_.front());
        pending_.pop_front();
        run(next);
    }
}

void SceneManager::run(const Request& request) {
    switch (request.kind) {
        case Request::Kind::Goto:
            startChange(request);
            break;
        case Request::Kind::Remove:
            release(request.mode);
            break;
        case Request::Kind::Finish:
            // The number ties a finish to its own change: one carrying 3 does nothing while change
            // 4 is running.
            if (change_ && change_->number == request.change) finishChange();
            break;
    }
}

void SceneManager::startChange(const Request& request) {
    Entry* next = find(request.name);
    // Checked again because the state may have moved on while the request waited: of two queued
    // requests for the same scene, the second is dropped here.
    if (next == nullptr || request.name == current_) return;
    // Brings a running transition to its end state first, so that its Did hooks come before any
    // hook of the new change.
    if (change_) finishChange();
    if (!next->scene) {
        std::unique_ptr<Scene> made;
        callPhase([&] {
            if (next->factory) made = next->factory();
        });
        // The names are not yet touched, so a factory that throws or returns nothing leaves the
        // current scene in place.
        if (!made) return;
        next->scene = std::move(made);
    }

    Change change;
    change.number = ++changes_;
    change.from = current_;
    change.to = request.name;
    previous_ = current_;
    current_ = request.name;

    Scene* scene = next->scene.get();
    // The view, not the scene, decides whether `create` runs: a scene whose view was removed keeps
    // its object and is created again on the next visit.
    if (!next->view) {
        next->view = std::make_shared<display::Group>();
        stage_.sceneLayer().insert(next->view);
        const auto view = next->view;
        callPhase([&] { scene->create(*view); });
    } else {
        // A kept view comes back on top, or onto the stage if someone took it off.
        stage_.sceneLayer().insert(next->view);
        next->view->isVisible = true;
        resetPlacement(*next->view);
    }
    if (Entry* old = find(change.from); old != nullptr && old->scene) {
        Scene* leaving = old->scene.get();
        callPhase([&] { leaving->hide(Phase::Will); });
    }
    callPhase([&] { scene->show(Phase::Will); });

    const std::int64_t timeMs =
        request.transition == Transition::None ? 0 : std::max<std::int64_t>(0, request.timeMs);
    // Stored before finishing or animating, since `finishChange` reads `change_` and must find the
    // tween ids and timer there.
    change_ = std::move(change);
    if (timeMs == 0) {
        finishChange();
        return;
    }
    animate(*change_, request.transition, timeMs);
    const std::uint64_t number = change_->number;
    change_->timer = lifetime_.after(timeMs, [this, number] {
        Request finish{Request::Kind::Finish};
        finish.change = number;
        submit(std::move(finish));
    });
}

void SceneManager::animate(Change& change, Transition transition, std::int64_t timeMs) {
    const Entry* next = find(change.to);
    const Entry* old = find(change.from);
    const std::shared_ptr<display::Group> in = next != nullptr ? next->view : nullptr;
    const std::shared_ptr<display::Group> out = old != nullptr ? old->view : nullptr;
    if (!in) return;

    // The new view starts at the given offset and the old one leaves the opposite way: with a
    // width of 320, SlideLeft moves them from 320 to 0 and from 0 to -320.
    const auto slide = [&](double dx, double dy) {
        in->x = dx;
        in->y = dy;
        change.tweens.push_back(tweens_.to(in, {.x = 0.0, .y = 0.0}, timeMs));
        if (out) change.tweens.push_back(tweens_.to(out, {.x = -dx, .y = -dy}, timeMs));
    };
    switch (transition) {
        case Transition::None:
            break;
        case Transition::Fade:
            in->alpha = 0;
            if (out) {
                // The second part takes the remainder, so odd times add up: 501 splits into 250
                // and 251.
                const std::int64_t half = timeMs / 2;
                change.tweens.push_back(tweens_.to(out, {.alpha = 0.0}, half));
                change.tweens.push_back(tweens_.to(in, {.alpha = 1.0}, timeMs - half, half));
            } else {
                change.tweens.push_back(tweens_.to(in, {.alpha = 1.0}, timeMs));
            }
            break;
        case Transition::SlideLeft:
            slide(stage_.contentWidth(), 0);
            break;
        case Transition::SlideRight:
            slide(-stage_.contentWidth(), 0);
            break;
        case Transition::SlideUp:
            slide(0, stage_.contentHeight());
            break;
    }
}

void SceneManager::finishChange() {
    // Taken out of `change_` before any hook runs, so isTransitioning is already false in the Did
    // hooks.
    const Change change = std::move(*change_);
    change_.reset();
    scheduler_.cancel(change.timer);
    // Tweens still running after an early finish would overwrite the placement reset below.
    for (const auto id : change.tweens) tweens_.cancel(id);

    Entry* old = find(change.from);
    Entry* next = find(change.to);
    if (old != nullptr && old->view) {
        old->view->isVisible = false;
        resetPlacement(*old->view);
    }
    if (next != nullptr && next->view) {
        next->view->isVisible = true;
        resetPlacement(*next->view);
    }
    if (old != nullptr && old->scene) {
        Scene* leaving = old->scene.get();
        callPhase([&] { leaving->hide(Phase::Did); });
    }
    if (next != nullptr && next->scene) {
        Scene* arriving = next->scene.get();
        callPhase([&] { arriving->show(Phase::Did); });
    }
    if (onShown) {
        // The copy lets the callback replace `onShown` without destroying the function that is
        // running.
        const auto shown = onShown;
        callPhase([&] { shown(change.to); });
    }
}

void SceneManager::release(RemoveMode mode) {
    const bool deletionPending = !released_.empty();
    for (auto& [name, entry] : entries_) {
        // During a transition the outgoing scene is still on screen and awaits its hide hook, so
        // it is kept as well.
        if (name == current_ || (change_ && name == change_->from)) continue;
        // A view means `create` was called, so `destroy` is paired with it and does not run again
        // once the view is gone.
        if (entry.view) {
            if (entry.scene) {
                Scene* scene = entry.scene.get();
                callPhase([&] { scene->destroy(); });
            }
            entry.view->removeSelf();
            entry.view.reset();
        }
        // Scenes are parked here and deleted from a later timer, because the caller may be a
        // method of one of them.
        if (mode == RemoveMode::Entirely && entry.scene) released_.push_back(std::move(entry.scene));
    }
    // If scenes were already waiting, the timer set for them clears the new ones too.
    if (deletionPending || released_.empty()) return;
    lifetime_.after(0, [this] { released_.clear(); });
}

}  // namespace pacelink::scenegraph
