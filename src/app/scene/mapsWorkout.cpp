// The route screen's workout: the distance moves the user along the loaded route, with the
// map or street picture of the position, the machine's figure turned the way ahead, the
// slope as a target on Google routes, and the end at the route length.
#include <algorithm>

#include "app/plugins/LedText.h"
#include "app/plugins/PlayDelegate.h"
#include "app/plugins/SpriteDescriptor.h"
#include "app/plugins/tools.h"
#include "app/scene/maps.h"
#include "engine/widgets/Notify.h"

namespace pacelink::scene {

namespace {

constexpr double kFigureDrop = 20;
constexpr double kRunnerScale = 0.6;
constexpr double kOtherScale = 0.3;
// These are the centre of the Baidu picture. It fills 0.75 of the width and 0.65 of the height
// from the lower right corner, so it spans 0.25 to 1 across and 0.35 to 1 down, with its middle at
// 0.625 and 0.675. Changing the picture's share means changing these too.
constexpr double kBaiduFigureX = 0.625;
constexpr double kBaiduFigureY = 0.675;
constexpr double kStreetButton = 56;
constexpr double kStreetButtonY = 0.75;
constexpr double kZoomWidth = 0.4;
constexpr double kZoomBottomGap = 24;
// On a stage of 480 by 320 the picture becomes 576 by 384 - 50 = 334, a little larger than the
// stage on both sides.
constexpr double kWideShare = 1.2;
constexpr double kWideLess = 50;
constexpr double kBaiduWidth = 0.75;
constexpr double kBaiduHeight = 0.65;
// Files whose names end so are being written by someone else and stay.
constexpr const char* kKeptSuffix = ".tmp";

struct Figure {
    std::string_view animation;
    double scale;
    plugins::Directions directions;
};

// Picks the animation, its scale and how many headings it can show. A device that none of the
// tests names gets the bike, the one figure with four directions; the others have two.
Figure figureFor(const std::string& device) {
    if (device == app::kDevTreadmill || device == app::kDevStepper) {
        return {plugins::SpriteDescriptor::kRunner, kRunnerScale, plugins::Directions::Two};
    }
    if (device == app::kDevElliptical || device == app::kDevManualElliptical) {
        return {plugins::SpriteDescriptor::kElliptical, kOtherScale, plugins::Directions::Two};
    }
    if (device == app::kDevRower || device == app::kDevManualRower) {
        return {plugins::SpriteDescriptor::kRower, kOtherScale, plugins::Directions::Two};
    }
    return {plugins::SpriteDescriptor::kBike, kOtherScale, plugins::Directions::Four};
}

}  // namespace

void Maps::createLayers() {
    auto bg = app_.play().ui().bgGroup.lock();
    if (!bg) return;
    // The order of creation is the stacking order: the street picture covers the map, the figure
    // and the zoom slider, while the street button lies above it and stays within reach for
    // switching back.
    const auto layer = [&](const char* name) {
        auto group = bg->make<display::Group>();
        group->name = name;
        return group;
    };
    mapLayer_ = layer("mapLayer");
    animLayer_ = layer("animLayer");
    auto street = layer("streetLayer");
    street->isVisible = false;
    streetLayer_ = street;
    toggleLayer_ = layer("toggleLayer");
}

void Maps::createFigure() {
    auto layer = animLayer_.lock();
    if (!layer) return;
    const Figure figure = figureFor(app_.state.device);
    directions_ = figure.directions;
    const auto descriptor =
        plugins::SpriteDescriptor::load(app_.ports.files, app_.ports.log, figure.animation);
    if (!descriptor) return;
    auto sprite = std::make_shared<display::Sprite>(app_.ports.scheduler, descriptor->spriteSheet(),
                                                    descriptor->spriteSequences());
    sprite->name = "mapAnimation";
    sprite->xScale = figure.scale;
    sprite->yScale = figure.scale;
    const double width = app_.stage.contentWidth();
    const double height = app_.stage.contentHeight();
    // The figure stands in the middle of the Baidu picture, which does not fill the stage. On
    // Google the picture is centred on the stage, and the figure stands 20 points below that
    // centre.
    if (service() == plugins::MapService::Baidu) {
        sprite->x = width * kBaiduFigureX;
        sprite->y = height * kBaiduFigureY;
    } else {
        sprite->x = width / 2;
        sprite->y = height / 2 + kFigureDrop;
    }
    layer->insert(sprite);
    sprite->play();
    app_.state.mapAnimation = sprite->sequence();
    figure_ = sprite;
}

void Maps::createStreetToggle() {
    auto layer = toggleLayer_.lock();
    if (!layer) return;
    auto button = layer->make<display::Image>("images/onstreet.png", kStreetButton, kStreetButton);
    button->name = "onstreet";
    button->x = app_.stage.contentWidth() - kStreetButton / 2 - 8;
    button->y = app_.stage.contentHeight() * kStreetButtonY;
    button->fillEffect = display::FillEffect::Greyscale;
    button->addTapListener([toggle = lifetime_.bind([this] { toggleStreet(); })](const display::TapEvent&) {
        toggle();
        return true;
    });
    streetButton_ = button;
}

void Maps::toggleStreet() {
    if (!app_.state.canTouch) return;
    streetOn_ = !streetOn_;
    if (const auto button = streetButton_.lock()) {
        button->fillEffect = streetOn_ ? display::FillEffect::None : display::FillEffect::Greyscale;
    }
    if (const auto street = streetLayer_.lock()) street->isVisible = streetOn_;
    // Turning the street view on asks for its picture at once instead of waiting for the next
    // refresh. Turning it off uncovers the last map picture, which may be older because refreshes
    // fetch street pictures while the view is on.
    if (streetOn_) showNewMapImg();
}

void Maps::createZoomSlider() {
    auto layer = animLayer_.lock();
    if (!layer) return;
    const bool baidu = service() == plugins::MapService::Baidu;
    widgets::SliderOptions options;
    options.name = "SLD_ZOOM";
    options.width = app_.stage.contentWidth() * kZoomWidth;
    options.x = app_.stage.contentWidth() / 2;
    options.y = app_.stage.contentHeight() - kZoomBottomGap;
    // The two ranges differ by service, and the starting zoom of 16 lies inside both.
    options.min = baidu ? 8 : 10;
    options.max = baidu ? 18 : 20;
    options.step = 1;
    options.tickStep = 2;
    options.value = app_.state.zoomLevel;
    options.theme = "theme_2";
    options.valueText = [](double value) { return "Zoom: " + plugins::numberToText(value); };
    // Dragging only records the value; the picture is requested on release, so one drag does not
    // start a download per step.
    options.onChange =
        lifetime_.bind([this](double value) { app_.state.zoomLevel = static_cast<int>(value); });
    options.onRelease = lifetime_.bind([this](double value) {
        app_.state.zoomLevel = static_cast<int>(value);
        // A saved route picked from the list gets the new zoom at its next refresh.
        if (app_.state.route.planned) showNewMapImg();
    });
    (void)app_.toolkit().newSlider(*layer, options);
}

// Handles one distance reading: reaching the route length ends the workout, otherwise the slope
// target, the display and, at intervals, the picture are updated. A reading that cannot be used
// leaves everything unchanged.
void Maps::readDistance(const std::string& digits, int divisor) {
    auto& s = app_.state;
    plugins::PlayDelegate& play = app_.play();
    const std::optional<double> distance = play.distanceReading(digits, divisor);
    if (!distance) return;
    s.distance = *distance;
    if (s.distance >= s.route.routeLength) {
        showEnd();
    } else {
        const std::string shown = plugins::toLedString(plugins::numberToText(s.distance));
        // Readings that would show the same text are skipped, so while the user stands still
        // neither the target nor the picture is renewed.
        if (shown != s.oldDistanceText) {
            if (service() == plugins::MapService::Google && s.canChangeFromMapHigh) {
                setRouteTarget(plugins::slopeAt(s.route, s.distance));
            }
            play.showDistance(s.distance);
            s.oldDistanceText = shown;
            const std::int64_t now = app_.ports.clock.wallSeconds();
            // The first change of distance refreshes at once. After a refresh at second 100, a
            // change at 114 keeps the old picture and one at 115 asks for a new one.
            if (!s.lastUpdateMapImageTime || now - *s.lastUpdateMapImageTime >= kRefreshSpacingSeconds) {
                s.lastUpdateMapImageTime = now;
                showNewMapImg();
            }
        }
    }
    if (s.Bdistance > s.distance) play.saveBreakingGameData();
}

// The slope becomes the incline on a treadmill and the resistance on every other device. It is
// clamped to the machine's range: with limits 0 and 15, a slope of 18 gives 15 and one of -3 gives
// 0. The stored target, its text and the slider all get the clamped value.
void Maps::setRouteTarget(int slope) {
    auto& s = app_.state;
    if (s.device == app::kDevTreadmill) {
        s.cmdIncline = std::clamp(slope, s.minIncline, s.maxIncline);
        if (const auto target = s.values.cmdIncline.lock())
            target->text = plugins::numberToText(s.cmdIncline);
        app_.play().setSliderValue("SLIDER_INCLINE", s.cmdIncline, widgets::Notify::Yes);
    } else {
        s.cmdResistance = std::clamp(slope, s.minResistance, s.maxResistance);
        if (const auto target = s.values.cmdResistance.lock())
            target->text = plugins::numberToText(s.cmdResistance);
        app_.play().setSliderValue("SLIDER_RESISTANCE", s.cmdResistance, widgets::Notify::Yes);
    }
}

void Maps::showEnd() {
    auto& s = app_.state;
    // Once ended, later readings do not end the workout again.
    if (ended_) return;
    // Set before the workout is stopped, so a reading that comes in meanwhile finds the end
    // already handled. create() clears it for the next route.
    ended_ = true;
    app_.play().showEndText();
    if (const auto distance = app_.play().values().distance.lock()) {
        // The display ends on the route length itself: if the route is 5 long and the last reading
        // is 5.02, it shows 5.
        distance->text = plugins::toLedString(plugins::numberToText(s.route.routeLength));
    }
    app_.play().stopGame();
}

void Maps::clearTemporaryFiles() {
    auto& files = app_.ports.files;
    const std::optional<std::string> folder = files.path("", ports::BaseDir::Temporary);
    if (!folder) return;
    // Besides old pictures this removes the copied planning pages and the filled page. show()
    // copies the planning pages again the next time the screen comes up.
    for (const std::string& name : files.list(*folder)) {
        if (plugins::ends(name, kKeptSuffix)) continue;
        const std::optional<std::string> path = files.path(name, ports::BaseDir::Temporary);
        // The pictures on screen stay until their replacements arrive.
        if (!path || *path == app_.state.mapImage || *path == app_.state.streetImage) continue;
        const ports::FileStatus removed = files.remove(*path);
        if (!removed.ok) app_.ports.log.write("File error: " + removed.error);
    }
}

void Maps::showNewMapImg() {
    auto& s = app_.state;
    // Clearing comes before the new request, so the file about to be downloaded is not yet in the
    // folder.
    clearTemporaryFiles();
    const std::optional<plugins::RoutePose> pose = plugins::poseAt(s.route, s.distance);
    // Without a position on the route there is neither a picture to ask for nor a heading for the
    // figure.
    if (!pose) return;
    // After the end no further picture is fetched, but the figure below is still turned to the
    // heading.
    if (!s.isEnd) {
        const plugins::ImageLayer layer = streetOn_ ? plugins::ImageLayer::Street : plugins::ImageLayer::Map;
        download(plugins::imageUrl(s.mapServices, service(), layer, s.route, *pose, s.zoomLevel),
                 streetOn_ ? Picture::Street : Picture::Map);
    }
    if (const auto figure = figure_.lock()) {
        figure->setSequence(plugins::directionFor(pose->heading, directions_));
        figure->play();
        s.mapAnimation = figure->sequence();
    }
}

std::string Maps::pictureName(Picture picture) {
    // Ten-thousandths of a second since the epoch; two pictures asked for within the same
    // ten-thousandth still get names of their own.
    const std::int64_t number =
        std::max(lastPictureNumber_ + 1,
                 app_.ports.clock.wallSeconds() * 10000 + (app_.ports.scheduler.nowMs() % 1000) * 10);
    lastPictureNumber_ = number;
    return std::to_string(number) + (picture == Picture::Map ? "mapTemp.jpg" : "streetTemp.jpg");
}

void Maps::download(const std::string& url, Picture picture) {
    const std::optional<std::string> path =
        app_.ports.files.path(pictureName(picture), ports::BaseDir::Temporary);
    if (!path) return;
    app_.ports.http.download(
        url, *path, kDownloadTimeoutMs,
        lifetime_.bind([this, path = *path, picture](const ports::DownloadResult& result) {
            // A download that fails or runs out of time changes nothing, so the picture already on
            // screen stays.
            if (result.saved) showPicture(path, picture);
        }));
}

void Maps::showPicture(const std::string& path, Picture picture) {
    auto& s = app_.state;
    const double width = app_.stage.contentWidth();
    const double height = app_.stage.contentHeight();
    auto layer = (picture == Picture::Map ? mapLayer_ : streetLayer_).lock();
    if (!layer) return;
    // The size is checked before the layer is emptied, so a place without imagery keeps the
    // previous street picture, and the state still names its file, which spares it from clearing.
    if (picture == Picture::Street) {
        const std::optional<std::uint64_t> size = app_.ports.files.size(path);
        if (!size || *size <= kEmptyStreetBytes) return;
    }
    // The old picture goes only now that its replacement is on disk. Recording the new path at the
    // end makes the old file eligible for the next clearing.
    layer->removeAll();
    const bool baidu = picture == Picture::Map && service() == plugins::MapService::Baidu;
    auto image = baidu
                     ? layer->make<display::Image>(path, width * kBaiduWidth, height * kBaiduHeight)
                     : layer->make<display::Image>(path, width * kWideShare, height * kWideShare - kWideLess);
    image->name = picture == Picture::Map ? "mapImage" : "streetImage";
    if (baidu) {
        // Anchored at its lower right corner, the Baidu map leaves the left quarter and the top 35
        // percent of the stage uncovered. Street pictures use the wide, centred layout on both
        // services.
        image->anchorX = 1;
        image->anchorY = 1;
        image->x = width;
        image->y = height;
    } else {
        image->x = width / 2;
        image->y = height / 2;
    }
    (picture == Picture::Map ? s.mapImage : s.streetImage) = path;
}

}  // namespace pacelink::scene
