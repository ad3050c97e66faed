/*
 * Looks up a field of the application state by name in a table of small reader functions and
 * returns its value as JSON. Plain members enter the table through a macro that takes the key from
 * the member's own name; optionals and structures have readers written out by hand. The table is
 * built once and holds no state values: a reader gets the state at the time of the call, so the
 * result is a copy that does not follow later changes.
 */
#include "app/stateDump.h"

#include <functional>
#include <map>

namespace pacelink::app {

namespace {

// The test is for presence, not for truth: an optional that holds false or 0 reads as false or 0,
// and only an empty one reads as null. Both branches are spelled as JSON so that the conditional
// has one type.
template <class T>
nlohmann::json optionalJson(const std::optional<T>& value) {
    return value ? nlohmann::json(*value) : nlohmann::json(nullptr);
}

// nlohmann::json makes an object of a braced list when each entry is a pair that starts with a
// string, as here.
nlohmann::json showsJson(const Shows& s) {
    return {{"speed", s.speed}, {"count", s.count},   {"rpm", s.rpm},
            {"dis", s.dis},     {"cal", s.cal},       {"heart", s.heart},
            {"watt", s.watt},   {"cmdSpeed", s.cmdSpeed}, {"cmdResistance", s.cmdResistance},
            {"cmdIncline", s.cmdIncline}, {"program", s.program}, {"mType", s.mType}};
}

// Gives a two-element array with the latitude first, so a point at 25.5, 121.5 reads as
// [25.5,121.5].
nlohmann::json pointJson(const plugins::RoutePoint& point) {
    return nlohmann::json::array({point.lat, point.lng});
}

nlohmann::json routeJson(const plugins::Route& route) {
    // Started as an explicit array so that a route without points reads as [] and not as null,
    // which a default-made JSON value would be.
    nlohmann::json points = nlohmann::json::array();
    for (const auto& point : route.points) points.push_back(pointJson(point));
    const auto end = [](const std::optional<plugins::RoutePoint>& point) {
        return point ? pointJson(*point) : nlohmann::json(nullptr);
    };
    return {{"points", points},
            {"segmentLengths", route.segmentLengths},
            {"routeLength", route.routeLength},
            {"slopes", route.slopes},
            {"planned", route.planned},
            {"start", end(route.start)},
            {"end", end(route.end)}};
}

using Reader = std::function<nlohmann::json(const AppState&)>;

// Key and member come from the same token, so they cannot drift apart, but renaming a member also
// changes the name that callers must ask for. It suits members that nlohmann::json converts by
// itself.
#define PACELINK_FIELD(field) {#field, [](const AppState& s) { return nlohmann::json(s.field); }}

const std::map<std::string, Reader>& readers() {
    // Built on the first call and shared by later ones, so the returned reference stays valid. A
    // member that is not listed here cannot be read, and each key must be unique because the map
    // keeps one entry per name.
    static const std::map<std::string, Reader> table = {
        PACELINK_FIELD(site),
        PACELINK_FIELD(isSim),
        PACELINK_FIELD(screenW),
        PACELINK_FIELD(screenH),
        PACELINK_FIELD(kgToLbs),
        PACELINK_FIELD(cmToInch),
        PACELINK_FIELD(sleepTime),
        PACELINK_FIELD(isConnected),
        PACELINK_FIELD(isEndDeviceStatusQuery),
        PACELINK_FIELD(rpmDevice),
        PACELINK_FIELD(device),
        PACELINK_FIELD(isGetMetric),
        PACELINK_FIELD(minSpeed),
        PACELINK_FIELD(maxSpeed),
        PACELINK_FIELD(minIncline),
        PACELINK_FIELD(maxIncline),
        PACELINK_FIELD(minResistance),
        PACELINK_FIELD(maxResistance),
        PACELINK_FIELD(canTouch),
        PACELINK_FIELD(speed),
        PACELINK_FIELD(incline),
        PACELINK_FIELD(resistance),
        PACELINK_FIELD(cmdSpeed),
        PACELINK_FIELD(cmdIncline),
        PACELINK_FIELD(cmdResistance),
        PACELINK_FIELD(programeName),
        PACELINK_FIELD(detail),
        PACELINK_FIELD(time),
        PACELINK_FIELD(isStart),
        PACELINK_FIELD(isPause),
        PACELINK_FIELD(isEnd),
        PACELINK_FIELD(isClickBtnMode),
        PACELINK_FIELD(isClickBtnSpeed),
        PACELINK_FIELD(isClickBtnIncline),
        PACELINK_FIELD(isClickBtnResistance),
        PACELINK_FIELD(heart),
        PACELINK_FIELD(cal),
        PACELINK_FIELD(step),
        PACELINK_FIELD(distance),
        PACELINK_FIELD(watt),
        PACELINK_FIELD(rpm),
        PACELINK_FIELD(count),
        PACELINK_FIELD(deviceHeartrate),
        PACELINK_FIELD(wearHeartrate),
        PACELINK_FIELD(canChangeFromMapHigh),
        PACELINK_FIELD(Btime),
        PACELINK_FIELD(Bcal),
        PACELINK_FIELD(Bstep),
        PACELINK_FIELD(Brpm),
        PACELINK_FIELD(Bwatt),
        PACELINK_FIELD(Bheart),
        PACELINK_FIELD(Bdetail),
        PACELINK_FIELD(Bdistance),
        PACELINK_FIELD(sceneTree),
        PACELINK_FIELD(theme),
        PACELINK_FIELD(ledFont),
        PACELINK_FIELD(zoomLevel),
        PACELINK_FIELD(oldDistanceText),
        {"lastUpdateMapImageTime", [](const AppState& s) { return optionalJson(s.lastUpdateMapImageTime); }},
        {"route", [](const AppState& s) { return routeJson(s.route); }},
        {"mapImage", [](const AppState& s) { return optionalJson(s.mapImage); }},
        {"streetImage", [](const AppState& s) { return optionalJson(s.streetImage); }},
        {"mapAnimation", [](const AppState& s) { return optionalJson(s.mapAnimation); }},
        {"mobileType", [](const AppState& s) { return optionalJson(s.mobileType); }},
        {"startSleepTime", [](const AppState& s) { return optionalJson(s.startSleepTime); }},
        {"isConnectHeartWear", [](const AppState& s) { return optionalJson(s.isConnectHeartWear); }},
        {"isBaidu", [](const AppState& s) { return optionalJson(s.isBaidu); }},
        {"calendarRunTime", [](const AppState& s) { return optionalJson(s.calendarRunTime); }},
        {"shows", [](const AppState& s) { return showsJson(s.shows); }},
        {"user",
         [](const AppState& s) {
             // The account password is never shown, whatever an old file holds.
             const auto& u = s.user;
             // The members are listed one by one, so a new member of the user row stays out of the
             // output until it is added here.
             return nlohmann::json{{"id", u.id},         {"nickname", u.nickname}, {"age", u.age},
                                   {"sex", u.sex},       {"mhigh", u.mhigh},       {"mweight", u.mweight},
                                   {"imhigh", u.imhigh}, {"imweight", u.imweight}, {"wexUserId", u.wexUserId}};
         }},
        {"setting",
         [](const AppState& s) {
             return nlohmann::json{{"id", s.setting.id},
                                   {"isMetric", s.setting.isMetric},
                                   {"currentUserId", s.setting.currentUserId},
                                   {"isBLE", s.setting.isBLE}};
         }},
        {"programData",
         [](const AppState& s) {
             // Reads as null while no program data is set; otherwise just the name and the id are
             // copied.
             return s.programData ? nlohmann::json{{"name", s.programData->name}, {"id", s.programData->id}}
                                  : nlohmann::json(nullptr);
         }},
    };
    return table;
}

#undef PACELINK_FIELD

}  // namespace

// The match is exact and respects case: "speed" finds a reader, "Speed" gives an empty result.
std::optional<nlohmann::json> stateField(const AppState& state, const std::string& name) {
    const auto& table = readers();
    const auto found = table.find(name);
    if (found == table.end()) return std::nullopt;
    // A field whose value is JSON null still comes back as a filled optional, which lets the
    // caller tell an unset field from an unknown name.
    return found->second(state);
}

}  // namespace pacelink::app
