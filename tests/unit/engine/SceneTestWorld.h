#pragma once
// A small world for the scene manager's tests: a stage, virtual time, and scenes that write
// every phase they go through into one journal, stamped with the virtual time.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/display/Shapes.h"
#include "engine/display/Stage.h"
#include "engine/display/Tween.h"
#include "engine/headless/RecordingLog.h"
#include "engine/headless/VirtualScheduler.h"
#include "engine/scenes/SceneManager.h"

namespace pacelink::scenegraph::testing {

struct SceneTestWorld {
    static constexpr double kWidth = 480;
    static constexpr double kHeight = 320;

    // Runs when a scene records an event such as "b show did", after recording it.
    using Hook = std::function<void(const std::string& event)>;

    class JournalScene : public Scene {
    public:
        JournalScene(SceneTestWorld& world, std::string name) : world_(world), name_(std::move(name)) {}
        ~JournalScene() override { ++world_.deleted[name_]; }

        void create(display::Group& view) override {
            auto title = view.make<display::Text>(name_, "", 20);
            title->name = name_ + "_title";
            record("create");
        }
        void show(Phase phase) override { record(phase == Phase::Will ? "show will" : "show did"); }
        void hide(Phase phase) override { record(phase == Phase::Will ? "hide will" : "hide did"); }
        void destroy() override { record("destroy"); }

        const std::string& name() const { return name_; }

    private:
        void record(const std::string& what) { world_.record(name_ + " " + what); }

        SceneTestWorld& world_;
        std::string name_;
    };

    explicit SceneTestWorld(std::vector<std::string> names = {"a", "b", "c"}) {
        for (const auto& name : names) {
            manager.registerScene(name, [this, name]() -> std::unique_ptr<Scene> {
                ++made[name];
                return std::make_unique<JournalScene>(*this, name);
            });
        }
        manager.onShown = [this](const std::string& name) { record("shown " + name); };
    }

    void record(const std::string& event) {
        journal.push_back(std::to_string(scheduler.nowMs()) + " " + event);
        if (hook) {
            const Hook once = hook;
            once(event);
        }
    }

    // The journal since the last call.
    std::vector<std::string> take() {
        std::vector<std::string> out;
        out.swap(journal);
        return out;
    }

    // Declared first: the scenes write into them while the manager deletes them.
    std::vector<std::string> journal;
    std::map<std::string, int> made;
    std::map<std::string, int> deleted;
    Hook hook;

    virtualports::RecordingLog log;
    ports::ErrorGuard guard{log};
    virtualports::VirtualScheduler scheduler{&guard};
    display::Stage stage{guard, kWidth, kHeight};
    display::Tweens tweens{scheduler};
    SceneManager manager{stage, scheduler, tweens};
};

using Events = std::vector<std::string>;

}  // namespace pacelink::scenegraph::testing
