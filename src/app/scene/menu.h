#pragma once
// The hub of the app: a turning carousel of the app's entries, the connect button and the
// heart icon for a wearable sensor. The carousel turns by drags and taps and always comes
// to rest with one entry centred; its caption names that entry.
//
// Timers of the carousel (intro spin, settling) and the hook it installs belong to this
// screen's build: they do nothing once the screen has been destroyed or rebuilt.

#include <memory>
#include <string>
#include <vector>

#include "app/main.h"
#include "engine/ports/Lifetime.h"

namespace pacelink::scene {

class Menu : public scenegraph::Scene {
public:
    static constexpr std::int64_t kStepMs = 10;
    static constexpr double kSettleStep = 0.02;
    static constexpr double kSettleWindow = 3;

    explicit Menu(app::App& app) : app_(app), settling_(app.ports.scheduler), lifetime_(app.ports.scheduler) {}
    ~Menu() override;

    void create(display::Group& view) override;
    void show(scenegraph::Phase phase) override;
    void hide(scenegraph::Phase phase) override;
    void destroy() override;

    // The carousel steps, named as the system names them.
    void setIconPosition();
    int whoIsCenter();
    void goNear();
    // Turns by `total` radians in five equal steps 10 ms apart, then settles.
    void quickRotate(double total);
    // A tap on the icon of entry `id` (from 1): the centred one opens, any other turns the
    // carousel the shortest way to it.
    void onIconTap(int id);

    double rotation() const { return rotation_; }
    const std::vector<std::string>& entries() const { return entries_; }

private:
    struct Icon {
        std::string name;
        std::weak_ptr<display::Image> image;
    };

    void buildIcons(display::Group& view);
    void settleStep();
    void openEntry(const std::string& name);
    void onConnectReleased();
    void refreshBtnConnect();
    double angleOf(int id) const;

    app::App& app_;
    std::vector<std::string> entries_;
    std::vector<Icon> icons_;
    double step_ = 0;
    double rotation_ = 0;
    int centre_ = 1;
    int isBLE_ = 1;
    bool dragging_ = false;
    double lastDragX_ = 0;
    std::weak_ptr<display::Group> iconGroup_;
    std::weak_ptr<display::Text> caption_;
    std::weak_ptr<display::Group> heartGroup_;
    // The running settling, ended by each new one and by a turn.
    ports::Lifetime settling_;
    ports::Lifetime lifetime_;
};

}  // namespace pacelink::scene
