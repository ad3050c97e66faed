// The route screen before the workout: the choice of service, the saved routes, the
// planning page and its answer, loading a route and saving a planned one. The workout
// along the route is in mapsWorkout.cpp.
#include "app/scene/maps.h"

#include <algorithm>
#include <cstdio>

#include "app/plugins/LedText.h"
#include "app/plugins/PlayDelegate.h"
#include "app/plugins/UIBase.h"
#include "app/plugins/database.h"
#include "app/plugins/tools.h"

namespace pacelink::scene {

namespace {

constexpr const char* kGooglePage = "gmapplan.html";
constexpr const char* kBaiduPage = "baiduplan.html";
constexpr const char* kPagePictures[] = {"center.png", "gps.png",    "home.png",
                                         "route.png",  "target.png", "exit.png"};
// openPlanningPage() replaces each occurrence of this word in the page's text with the query it
// builds.
constexpr const char* kPlaceholder = "initDataValue";
constexpr const char* kRouteAddress = "road://ok?";
constexpr const char* kExitAddress = "exit://finish?";
// The schemes a planning page may load from; every other custom address is refused.
constexpr const char* kLoadableSchemes[] = {"http:", "https:", "file:", "about:", "data:", "blob:"};

// These centres serve while no location fix has arrived. Each service has its own pair, and
// openPlanningPage() picks by the current service.
constexpr double kGoogleCentreLat = 40.703375;
constexpr double kGoogleCentreLng = -114.182466;
constexpr double kBaiduCentreLat = 39.915;
constexpr double kBaiduCentreLng = 116.404;

constexpr double kServiceButtonWidth = 240;
constexpr double kServiceButtonHeight = 72;
// On a stage 320 high this puts the overlay's actions at y = 224, while the lower service button
// ends at 214.4.
constexpr double kOverlayActionsShare = 0.7;
constexpr double kListWidth = 180;
constexpr double kRowHeight = 40;
constexpr double kRowGap = 4;
constexpr double kRowIcon = 24;
constexpr double kDeleteIcon = 24;
constexpr double kNameSize = 14;
constexpr double kSaveButton = 40;
constexpr double kNameFieldWidth = 200;
constexpr double kNameFieldHeight = 32;
constexpr double kRouteLengthDrop = 20;
constexpr double kRouteLengthSize = 16;
constexpr display::Color kRowBlue{0.16, 0.42, 0.78, 0.6};

// Rounds to four places, so -114.182466 becomes "-114.1825". snprintf stops at 31 characters and
// the closing zero, so even a huge number stays inside the buffer.
std::string fourDecimals(double degrees) {
    char text[32];
    std::snprintf(text, sizeof text, "%.4f", degrees);
    return text;
}

bool startsWith(const std::string& text, const std::string& prefix) {
    return text.rfind(prefix, 0) == 0;
}

}  // namespace

plugins::MapService Maps::service() const {
    // An unset choice counts as Google. The state is read at each call, so changing isBaidu
    // affects whatever is built or requested afterwards.
    return app_.state.isBaidu.value_or(false) ? plugins::MapService::Baidu : plugins::MapService::Google;
}

void Maps::create(display::Group& view) {
    // Callbacks bound by an earlier build are dropped before new ones are made. The values below
    // live in the application's state and outlast the screen, so they are cleared by hand.
    lifetime_.reset();
    auto& s = app_.state;
    s.zoomLevel = kStartZoom;
    // A fresh route also takes back the planned mark, which would make setMapData() ignore the
    // next planned route.
    s.route = plugins::Route{};
    s.oldDistanceText.clear();
    s.mapImage.reset();
    s.streetImage.reset();
    s.mapAnimation.reset();
    s.mapPageQuery.clear();
    streetOn_ = false;
    ended_ = false;
    routeData_.clear();

    // A route workout has no profile to redraw when a target moves.
    s.SLIDER_SPEED_OnChange = nullptr;
    s.SLIDER_INCLINE_OnChange = nullptr;
    s.SLIDER_RESISTANCE_OnChange = nullptr;
    s.readTime = lifetime_.bind([this](int time) { app_.play().showTime(plugins::clockText(time)); });
    s.setMapData = lifetime_.bind([this](const std::string& routeText) { setMapData(routeText); });

    app_.play().createPlayUI("maps", view, "blue");

    // Installed after createPlayUI(), because this handler has to replace the shared screen's; in
    // the other order the shared one could win.
    s.readDistance =
        lifetime_.bind([this](const std::string& digits, int divisor) { readDistance(digits, divisor); });
    s.sendStartCommand = lifetime_.bind([this] {
        // The name field and the save button go when the workout starts, so a planned route has to
        // be saved before that. The first picture refresh follows after one second and loopSpeak
        // after three, both through lifetime_, so leaving the screen in between cancels their
        // effect.
        removeSaving();
        lifetime_.after(kPollAfterStartMs, [this] { app::callHook(app_.state.loopSpeak); });
        app_.state.isStart = true;
        app_.play().countForStart();
        lifetime_.after(kRefreshAfterStartMs, [this] { showNewMapImg(); });
    });

    // The overlay's actions wait below the service buttons until a route is loaded.
    const plugins::PlayUi& ui = app_.play().ui();
    for (const auto& action : {ui.gobackBtn, ui.startBtn, ui.restartBtn}) {
        if (const auto button = action.lock()) {
            button->y = app_.stage.contentHeight() * kOverlayActionsShare;
            button->isVisible = false;
        }
    }
    // The layers come first: the figure and the zoom slider go into animLayer_ and the street
    // button into toggleLayer_, and each of those methods returns without building anything when
    // its layer is absent.
    createLayers();
    createFigure();
    createStreetToggle();
    createZoomSlider();
    createRouteChoice(view);
}

void Maps::show(scenegraph::Phase phase) {
    if (phase == scenegraph::Phase::Will) {
        // The pages have to be in the temporary directory before a service button is tapped,
        // because openPlanningPage() reads them there. Asking for the location now gives the fix
        // time to arrive while the user is still choosing.
        copyPlanningPages();
        listenForLocation();
        return;
    }
    lifetime_.after(kSettleMs, [this] { app_.ui().hideOtherScene(); });
}

void Maps::hide(scenegraph::Phase phase) {
    if (phase == scenegraph::Phase::Will) {
        // The pictures go before the screen does, so that none outlives it on the way out.
        for (const auto& layer : {mapLayer_, streetLayer_}) {
            if (const auto group = layer.lock()) {
                group->removeAll();
                if (const auto bg = app_.play().ui().bgGroup.lock()) bg->remove(group.get());
            }
        }
        return;
    }
    app_.scenes.removeHidden(scenegraph::RemoveMode::KeepModules);
}

void Maps::destroy() {
    // The slider belongs to the toolkit, and the name field and the web view are not part of the
    // root group either, so each is taken down explicitly.
    app_.toolkit().destroy("SLD_ZOOM");
    if (nameField_) nameField_->remove();
    nameField_.reset();
    app_.ports.webView.close();
    // Until the next workout screen installs its own, distance readings do nothing.
    app_.state.readDistance = nullptr;
    app_.play().playViewDestroy();
    // From here on callbacks bound through lifetime_ do nothing. A late download, location fix or
    // alert answer would otherwise reach members of a destroyed screen.
    lifetime_.reset();
}

// The current service gets the full-size button, which opens its planning page; the other gets a
// half-size one, which switches the service and reloads the screen. Without the pause group
// nothing is built, the saved list included.
void Maps::createRouteChoice(display::Group& view) {
    const double width = app_.stage.contentWidth();
    const double height = app_.stage.contentHeight();
    auto pause = app_.play().ui().pauseGroup.lock();
    if (!pause) return;
    auto choice = pause->make<display::Group>();
    choice->name = "routeChoice";
    choiceLayer_ = choice;
    auto grey = choice->make<display::Image>("images/bg/gray.png", width, height);
    grey->x = width / 2;
    grey->y = height / 2;
    // The grey page keeps taps from the dimmed workout screen beneath it.
    grey->addTapListener([](const display::TapEvent&) { return true; });

    const bool baidu = service() == plugins::MapService::Baidu;
    const auto button = [&](const char* name, const char* path, double scale, double y, auto action) {
        auto image =
            choice->make<display::Image>(path, kServiceButtonWidth * scale, kServiceButtonHeight * scale);
        image->name = name;
        image->x = width / 2;
        image->y = y;
        // The listener reports the tap as handled even when the action declines it because touch
        // is locked, so the tap goes no further.
        image->addTapListener([action = lifetime_.bind(action)](const display::TapEvent&) {
            action();
            return true;
        });
    };
    // The returned action checks canTouch when it is tapped, not when the button is built. Storing
    // the choice also turns an unset isBaidu into an explicit value.
    const auto choose = [this](bool toBaidu) {
        return [this, toBaidu] {
            if (!app_.state.canTouch) return;
            app_.state.isBaidu = toBaidu;
            openPlanningPage();
        };
    };
    // Switching needs a full reload because the saved routes, the zoom range and the figure's
    // place are settled per service while the screen is created. Locking touch first keeps a
    // second tap from starting another transition.
    const auto switchTo = [this](bool toBaidu) {
        return [this, toBaidu] {
            if (!app_.state.canTouch) return;
            app_.state.isBaidu = toBaidu;
            app_.state.canTouch = false;
            app_.scenes.gotoScene("reload", scenegraph::Transition::SlideUp,
                                  plugins::PlayDelegate::kSlideUpMs);
        };
    };
    // The offset is half of each button's height (36 + 18 = 54) plus a gap of 8. On a stage 320
    // high the centres are at 134.4 and 196.4, so the large button ends at 170.4 and the small one
    // begins at 178.4.
    const double full = height * 0.42;
    const double half = full + kServiceButtonHeight * 0.75 + 8;
    if (baidu) {
        button("baiduMap", "images/map/baiduMap.png", 1, full, choose(true));
        button("showMap", "images/map/showMap.png", 0.5, half, switchTo(false));
    } else {
        button("showMap", "images/map/showMap.png", 1, full, choose(false));
        button("baiduMap", "images/map/baiduMap.png", 0.5, half, switchTo(true));
    }
    createSavedRoutes(view);
}

void Maps::createSavedRoutes(display::Group& view) {
    const double height = app_.stage.contentHeight();
    widgets::ScrollListOptions options;
    options.name = "savedRoutes";
    options.width = kListWidth;
    // Centred vertically, this leaves 50 points free above and below the list. With x at 10 + 90 =
    // 100, its left edge stands 10 points from the side.
    options.height = height - 2 * 50;
    options.x = 10 + kListWidth / 2;
    options.y = height / 2;
    options.rowHeight = kRowHeight;
    options.scrollBar = widgets::ScrollBar::None;
    const bool baidu = service() == plugins::MapService::Baidu;
    // The flag is the same "1" or "0" that saveRoute() stores, so the list holds the routes saved
    // under the current service.
    const std::vector<plugins::MapRoadRow> roads = app_.database().mapRoadsByBaidu(baidu ? "1" : "0");
    // Without saved routes there is no list, rather than an empty box beside the buttons.
    if (roads.empty()) return;
    auto list = app_.toolkit().newScrollList(view, options).lock();
    if (!list) return;
    for (const plugins::MapRoadRow& road : roads) {
        auto row = list->addRow();
        const std::string id = std::to_string(road.id);
        auto bar = row->make<display::Rect>(kListWidth, kRowHeight - kRowGap);
        bar->name = "ROAD_" + id;
        bar->fill = kRowBlue;
        bar->cornerRadius = 8;
        bar->anchorX = 0;
        bar->anchorY = 0;
        // The route text is captured by value because the rows read from the database are gone
        // once this method returns. The list is removed before loading, so no second route can be
        // picked from it.
        bar->addTapListener([load = lifetime_.bind([this, jsonData = road.jsonData] {
            if (!app_.state.canTouch) return;
            app_.toolkit().destroy("savedRoutes");
            // This goes to loadRoute() directly and not through setMapData(): a saved route is not
            // offered for saving again, and the start and pause flags are left alone.
            loadRoute(jsonData);
        })](const display::TapEvent&) {
            load();
            return true;
        });
        auto icon = row->make<display::Image>("images/map/gps.png", kRowIcon, kRowIcon);
        icon->x = 4 + kRowIcon / 2;
        icon->y = (kRowHeight - kRowGap) / 2;
        auto name = row->make<display::Text>(road.name, "", kNameSize);
        name->name = "ROAD_NAME_" + id;
        name->anchorX = 0;
        name->align = display::TextAlign::Left;
        name->x = 8 + kRowIcon;
        name->y = icon->y;
        auto remove = row->make<display::Image>("images/del.png", kDeleteIcon, kDeleteIcon);
        remove->name = "ROAD_DEL_" + id;
        remove->x = kListWidth - 4 - kDeleteIcon / 2;
        remove->y = icon->y;
        // The icon is added after the bar and lies over its right end. Handling the tap here keeps
        // it from also loading the route that is about to be deleted.
        remove->addTapListener(
            [ask = lifetime_.bind([this, id = road.id] { askDelete(id); })](const display::TapEvent&) {
                ask();
                return true;
            });
    }
}

void Maps::askDelete(std::int64_t id) {
    if (!app_.state.canTouch) return;
    const auto answer = lifetime_.bind([this, id](int button) {
        // Buttons are numbered from 1 in the order of the captions below, so 2 is "yes". Any other
        // answer leaves the route in place.
        if (button != 2) return;
        const plugins::WriteResult deleted = app_.database().deleteMapRoad(id);
        if (!deleted.ok)
            app_.ports.log.write("The saved route " + std::to_string(id) + " stayed: " + deleted.error);
        app_.state.canTouch = false;
        // The reload follows a failed deletion too. Rebuilding the screen reads the table again,
        // so the list shows what is really stored.
        app_.scenes.gotoScene("reload", scenegraph::Transition::SlideUp, plugins::PlayDelegate::kSlideUpMs);
    });
    app_.ports.alert.show(app_.str("maps"), app_.str("askDeleteTitle"), {app_.str("cancel"), app_.str("yes")},
                          answer);
}

void Maps::copyPlanningPages() {
    auto& files = app_.ports.files;
    auto& log = app_.ports.log;
    for (const char* page : {kGooglePage, kBaiduPage}) {
        (void)plugins::copyFile(files, log, std::string("pages/") + page + ".txt", std::nullopt, page,
                                ports::BaseDir::Temporary, plugins::Overwrite::Replace);
    }
    for (const char* picture : kPagePictures) {
        (void)plugins::copyFile(files, log, std::string("pages/") + picture + ".txt", std::nullopt, picture,
                                ports::BaseDir::Temporary, plugins::Overwrite::Replace);
    }
}

void Maps::listenForLocation() {
    app_.ports.location.requestFix(kLocationTimeoutMs,
                                   lifetime_.bind([this](const std::optional<ports::LocationFix>& fix) {
                                       // The first fix wins and later ones are ignored. An empty
                                       // answer leaves the service's default centre in use, and a
                                       // fix that comes after the page was opened counts from the
                                       // next opening.
                                       if (fix && !centre_) centre_ = fix;
                                   }));
}

// Fills a copy of the planning page with captions, centre and key, writes it under a new name and
// shows that copy. A failure to read or write is logged and ends the method before the web view
// opens, leaving the service buttons in place.
void Maps::openPlanningPage() {
    auto& s = app_.state;
    auto& files = app_.ports.files;
    const bool baidu = service() == plugins::MapService::Baidu;
    const std::optional<std::string> source =
        files.path(baidu ? kBaiduPage : kGooglePage, ports::BaseDir::Temporary);
    const ports::FileRead page =
        source ? files.read(*source) : ports::FileRead{false, "", "no temporary directory"};
    if (!page.ok) {
        app_.ports.log.write("File error: " + page.error);
        return;
    }
    const double lat = centre_ ? centre_->latitude : baidu ? kBaiduCentreLat : kGoogleCentreLat;
    const double lng = centre_ ? centre_->longitude : baidu ? kBaiduCentreLng : kGoogleCentreLng;
    // A measured position is cut to four decimals, while the built-in centres go through the
    // ordinary number formatting.
    const std::string centreLat = centre_ ? fourDecimals(lat) : plugins::numberToText(lat);
    const std::string centreLng = centre_ ? fourDecimals(lng) : plugins::numberToText(lng);
    std::string query =
        "labelGpsValue=" + app_.str("gps") + "&labelStartValue=" + app_.str("startpoint") +
        "&labelEndValue=" + app_.str("endpoint") + "&labelRouterValue=" + app_.str("rounter") +
        "&labelSearch=" + app_.str("search") + "&labelBicycling=" + app_.str("DEV_Bike") +
        "&labelDriving=" + app_.str("labelDriving") + "&labelWalking=" + app_.str("labelWalking") +
        "&labelChoosethisRoute=" + app_.str("labelChoosethisRoute") +
        "&labelRoute=" + app_.str("labelRoute") + "&lat=" + centreLat + "&lon=" + centreLng;
    // The page loads the service's own script, which wants the service's key.
    const std::string& key = baidu ? s.mapServices.baiduKey : s.mapServices.googleKey;
    // Without a configured key the parameter is left out altogether rather than sent empty.
    if (!key.empty()) query += "&key=" + key;
    s.mapPageQuery = query;

    std::string filled = page.data;
    // The search resumes behind the inserted query. Starting again at the same place would loop
    // forever if the query itself contained the placeholder.
    for (std::size_t at = filled.find(kPlaceholder); at != std::string::npos;
         at = filled.find(kPlaceholder, at + query.size())) {
        filled.replace(at, std::string(kPlaceholder).size(), query);
    }
    // The filled page gets a name of its own, so the copied page keeps its placeholders and can be
    // filled again with another centre or service. The next picture refresh clears the filled page
    // away.
    const std::optional<std::string> shown =
        files.path(std::to_string(app_.ports.clock.wallSeconds()) + ".html", ports::BaseDir::Temporary);
    const ports::FileStatus written =
        shown ? files.write(*shown, filled) : ports::FileStatus{false, "no path"};
    if (!written.ok) {
        app_.ports.log.write("File error: " + written.error);
        return;
    }
    app_.ports.webView.show(*shown, "",
                            lifetime_.bind([this](const std::string& url) { return onNavigate(url); }));
}

// Returning true means the address was dealt with here and must not be loaded; false lets the web
// view go on. The two answer addresses are tested first because their schemes are not among the
// loadable ones.
bool Maps::onNavigate(const std::string& url) {
    if (startsWith(url, kRouteAddress)) {
        app_.ports.webView.close();
        app::callHook(app_.state.setMapData,
                      plugins::percentDecode(url.substr(std::string(kRouteAddress).size())));
        return true;
    }
    if (startsWith(url, kExitAddress)) {
        app_.ports.webView.close();
        return true;
    }
    for (const char* scheme : kLoadableSchemes) {
        if (plugins::starts(url, scheme)) return false;
    }
    app_.ports.log.write("The planning page's address was refused: " + plugins::maskSecrets(url));
    return true;
}

void Maps::setMapData(const std::string& routeText) {
    auto& s = app_.state;
    // A repeated answer is dropped here, before it can replace the route or put up a second name
    // field.
    if (s.route.planned) return;
    app_.ports.system.setSystemUiVisibility("immersiveSticky");
    routeData_ = routeText;
    offerSaving();
    app_.toolkit().destroy("savedRoutes");
    loadRoute(routeText);
    // This has to follow loadRoute(), which replaces the whole route and would wipe a mark set
    // earlier.
    s.route.planned = true;
    // Ready and polling, so that the console's own start key can start the workout.
    s.isStart = true;
    s.isPause = true;
    // createCmd may return no frame; then nothing is spoken.
    lifetime_.after(kFirstFrameMs, [this] {
        if (const auto frame = app::callHook(app_.state.createCmd)) app::callHook(app_.state.speak, *frame);
    });
}

void Maps::loadRoute(const std::string& routeText) {
    auto& s = app_.state;
    showOverlayActions();
    plugins::DecodedRoute decoded = plugins::decodeRoute(routeText, service(), s.setting.isMetric);
    if (decoded.failure) {
        app_.ports.log.write("Decode failed at " + std::to_string(decoded.failure->position) + ": " +
                             decoded.failure->reason);
    }
    // Even after a failed decode the result is stored, its length shown and the choice taken away.
    // What the failure stops is the requests for slopes and pictures.
    s.route = std::move(decoded.route);
    showRouteLength();
    removeRouteChoice();
    if (decoded.failure) return;
    // Google routes begin with an overview picture of the whole route and ask for the ground's
    // slopes. On Baidu the first picture is already that of the current position.
    if (service() == plugins::MapService::Google) {
        requestSlopes();
        download(plugins::overviewUrl(s.mapServices, s.route), Picture::Map);
    } else {
        showNewMapImg();
    }
}

void Maps::requestSlopes() {
    ports::HttpRequest request;
    request.url = plugins::elevationUrl(app_.state.mapServices, app_.state.route);
    app_.ports.http.send(request, lifetime_.bind([this](const ports::HttpResponse& response) {
        const auto elevations = response.outcome == ports::HttpOutcome::Answered && response.status == 200
                                    ? plugins::elevationsFrom(response.body)
                                    : std::nullopt;
        // A missing answer, a status other than 200 or an unreadable body leaves the route's
        // slopes as they were; the route itself stays loaded.
        if (!elevations) {
            app_.ports.log.write("Network error!");
            return;
        }
        auto& route = app_.state.route;
        // The slopes arrive after the route is in use, so they are written into the route in the
        // state. They are computed from routeLengthKm, not from the routeLength that is shown and
        // compared with the distance.
        route.slopes = plugins::slopesFrom(*elevations, route.routeLengthKm);
    }));
}

void Maps::showRouteLength() {
    const auto distance = app_.play().values().distance.lock();
    auto main = app_.play().ui().mainGroup.lock();
    if (!distance || !main) return;
    if (const auto old = routeLengthText_.lock()) main->remove(old.get());
    // The length stands 20 points below the distance, further when the two sizes need it.
    const double drop = std::max(kRouteLengthDrop, (distance->fontSize + kRouteLengthSize) / 2 + 2);
    auto text = plugins::ledFontString(
        *main, plugins::toLedString(plugins::numberToText(app_.state.route.routeLength)), distance->x,
        distance->y + drop, app_.state.ledFont);
    text->name = "sumdistance";
    text->fontSize = kRouteLengthSize;
    text->anchorX = 1;
    text->align = display::TextAlign::Right;
    routeLengthText_ = text;
    if (const auto unit = app_.play().unitLables().distance.lock())
        unit->y = distance->y + drop / 2;
}

void Maps::removeRouteChoice() {
    if (const auto choice = choiceLayer_.lock()) {
        // The grey page and both service buttons are children of this group, so removing it takes
        // them all away at once.
        if (const auto pause = app_.play().ui().pauseGroup.lock()) pause->remove(choice.get());
    }
}

void Maps::showOverlayActions() {
    const plugins::PlayUi& ui = app_.play().ui();
    for (const auto& action : {ui.gobackBtn, ui.startBtn, ui.restartBtn}) {
        if (const auto button = action.lock()) button->isVisible = true;
    }
}

void Maps::offerSaving() {
    const double width = app_.stage.contentWidth();
    const double height = app_.stage.contentHeight();
    ports::TextFieldSpec field;
    field.name = "roadName";
    field.x = width / 2;
    field.y = height / 2;
    field.width = kNameFieldWidth;
    field.height = kNameFieldHeight;
    field.returnKey = ports::ReturnKey::Done;
    // The field's own events are ignored: pressing Done saves nothing. The name is read when the
    // save button is tapped.
    nameField_ = app_.ports.textFields.create(field, [](ports::TextFieldPhase, const std::string&) {});
    auto pause = app_.play().ui().pauseGroup.lock();
    if (!pause) return;
    auto button = pause->make<display::Image>("images/map/favoritesRoadAdd.png", kSaveButton, kSaveButton);
    button->name = "favoritesRoadAdd";
    button->x = width / 2 + kNameFieldWidth / 2 + 8 + kSaveButton / 2;
    button->y = height / 2;
    button->addTapListener([save = lifetime_.bind([this] { saveRoute(); })](const display::TapEvent&) {
        save();
        return true;
    });
    saveButton_ = button;
}

void Maps::saveRoute() {
    auto& s = app_.state;
    if (!s.canTouch) return;
    // The name has to be read before removeSaving() discards the field. An empty name is stored as
    // it is.
    const std::string name = nameField_ ? nameField_->text() : "";
    // What is stored is the text as it was received, not the decoded route, so a later pick from
    // the list can pass it to loadRoute() and be decoded in the same way.
    const plugins::WriteResult saved =
        app_.database().insertMapRoad(routeData_, name, service() == plugins::MapService::Baidu ? "1" : "0");
    removeSaving();
    if (!saved.ok) {
        app_.ports.log.write("The route was not saved: " + saved.error);
        app_.ports.alert.show(app_.str("maps"), app_.str("sorry"), {"Okay"}, [](int) {});
        return;
    }
    // Touch stays locked while the box is open; its button is what unlocks it again.
    s.canTouch = false;
    widgets::ConfirmBoxOptions box;
    box.name = "ADD_ROAD_SUCCESS_ALERT";
    box.title = app_.str("successTitle");
    // No string table has a caption for this box, so it shows its title alone.
    box.buttons = {"Okay"};
    box.width = app_.stage.contentWidth() / 2;
    box.onButton = lifetime_.bind([this](int) { app_.ui().enableTouch(); });
    app_.toolkit().newConfirmBox(box);
}

// Both saving and starting the workout come here, so the field may already be gone by the second
// call, which the null check covers.
void Maps::removeSaving() {
    if (nameField_) nameField_->remove();
    nameField_.reset();
    if (const auto button = saveButton_.lock()) {
        if (const auto pause = app_.play().ui().pauseGroup.lock()) pause->remove(button.get());
    }
}

}  // namespace pacelink::scene
