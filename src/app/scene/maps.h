#pragma once
// The route screen: a workout along a route planned on a map service's page or picked from
// the saved routes. Before a route is loaded the pause overlay offers the two services and
// the saved routes of the current one; the planning page is shown in the web view and
// answers through "road://ok?" (a route) or "exit://finish?" (nothing). Once a route is
// loaded, the distance the console reports moves the user along it: the map or street
// picture of the position, the machine's figure facing the way ahead, on Google routes the
// slope of the ground as the incline or resistance target, and the end at the route length.
//
// Contract:
// - Thread: the event thread; web-view navigations, downloads and the location fix all
//   arrive on it.
// - Ownership: the screen's pictures, layers and figure belong to its root group; the
//   zoom slider and the confirm box to the toolkit; the save-name field is held here and
//   removed with the screen. What the driver inspects (the route, the shown files, the
//   figure's sequence) is mirrored in the application state.
// - Lifetimes: the hooks it installs (`setMapData`, `readDistance`, `readTime`, the start
//   hook), its timers, web-view handler, downloads and location answer belong to this
//   build and do nothing once the screen has been destroyed; a picture whose download ends
//   after that is dropped.
// - Files: the planning pages, the filled page and the downloaded pictures are written
//   only in the app's private temporary directory, under names the app makes; clearing
//   before a refresh deletes only there.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/main.h"
#include "app/plugins/route.h"
#include "engine/display/Sprite.h"
#include "engine/ports/Lifetime.h"

namespace pacelink::scene {

class Maps : public scenegraph::Scene {
public:
    static constexpr std::int64_t kPollAfterStartMs = 3000;
    static constexpr std::int64_t kRefreshAfterStartMs = 1000;
    static constexpr std::int64_t kFirstFrameMs = 500;
    static constexpr std::int64_t kSettleMs = 500;
    static constexpr std::int64_t kRefreshSpacingSeconds = 15;
    static constexpr int kDownloadTimeoutMs = 3000;
    static constexpr int kLocationTimeoutMs = 10000;
    // A street picture of this many bytes or fewer is the services' "no imagery here".
    static constexpr std::uint64_t kEmptyStreetBytes = 4000;
    static constexpr int kStartZoom = 16;

    explicit Maps(app::App& app) : app_(app), lifetime_(app.ports.scheduler) {}

    void create(display::Group& view) override;
    void show(scenegraph::Phase phase) override;
    void hide(scenegraph::Phase phase) override;
    void destroy() override;

    // The one entry for a planned route, from the planning page or the bridge; it acts
    // only while no route has been planned in this screen.
    void setMapData(const std::string& routeText);
    // The route distance handler that replaces the shared screen's.
    void readDistance(const std::string& digits, int divisor);
    // Refreshes the picture and the figure for the current distance.
    void showNewMapImg();

private:
    enum class Picture { Map, Street };

    plugins::MapService service() const;
    // Before a route: the service buttons and the saved routes.
    void createRouteChoice(display::Group& view);
    void createSavedRoutes(display::Group& view);
    void askDelete(std::int64_t id);
    void openPlanningPage();
    bool onNavigate(const std::string& url);
    void copyPlanningPages();
    void listenForLocation();
    // Loading a route from its text, and what loading shows.
    void loadRoute(const std::string& routeText);
    void requestSlopes();
    void showRouteLength();
    void removeRouteChoice();
    void showOverlayActions();
    void offerSaving();
    void saveRoute();
    void removeSaving();
    // The route workout.
    void createLayers();
    void createFigure();
    void createStreetToggle();
    void createZoomSlider();
    void toggleStreet();
    void setRouteTarget(int slope);
    void showEnd();
    void clearTemporaryFiles();
    void download(const std::string& url, Picture picture);
    void showPicture(const std::string& path, Picture picture);
    std::string pictureName(Picture picture);

    app::App& app_;
    display::Handle<display::Group> choiceLayer_;
    display::Handle<display::Group> mapLayer_;
    display::Handle<display::Group> animLayer_;
    display::Handle<display::Group> streetLayer_;
    display::Handle<display::Group> toggleLayer_;
    display::Handle<display::Image> streetButton_;
    display::Handle<display::Image> saveButton_;
    display::Handle<display::Sprite> figure_;
    display::Handle<display::Text> routeLengthText_;
    std::shared_ptr<ports::TextField> nameField_;
    plugins::Directions directions_ = plugins::Directions::Two;
    bool streetOn_ = false;
    bool ended_ = false;
    // The route text last received from planning, the one that saving stores.
    std::string routeData_;
    std::optional<ports::LocationFix> centre_;
    std::int64_t lastPictureNumber_ = 0;
    ports::Lifetime lifetime_;
};

}  // namespace pacelink::scene
