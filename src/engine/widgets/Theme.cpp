/*
 * Turns the JSON text of each theme into a record of colours and numbers. loadThemes walks the
 * fixed list of names, reads each file and hands its text to parseTheme, which starts from a Theme
 * holding the built-in values and overwrites only the fields that pass their checks. Two tables
 * say which JSON key fills which member, so readColor and readNumber need no code per field. A
 * rejected field costs one log line and leaves the rest of the theme in effect.
 */
#include "engine/widgets/Theme.h"

#include <cmath>
#include <optional>

#include <nlohmann/json.hpp>

namespace pacelink::widgets {
namespace {

using Json = nlohmann::json;

struct ColorField {
    const char* group;  // nullptr: a member at the top level
    const char* key;
    display::Color Theme::*member;
};

// Both bounds are inclusive: a fontSize of 4 or 200 is accepted, 3.9 is rejected.
struct NumberField {
    const char* key;
    double Theme::*member;
    double min;
    double max;
};

// Where each colour of a theme lives in the file; the table keeps the reader and the
// data files in step.
const ColorField kColorFields[] = {
    {"button", "fill", &Theme::buttonFill},
    {"button", "pressed", &Theme::buttonPressed},
    {"button", "stroke", &Theme::buttonStroke},
    {"button", "label", &Theme::buttonLabel},
    {"button", "disabled", &Theme::buttonDisabled},
    {nullptr, "shadow", &Theme::shadow},
    {"window", "fill", &Theme::windowFill},
    {"window", "stroke", &Theme::windowStroke},
    {"window", "title", &Theme::windowTitle},
    {"window", "text", &Theme::windowText},
    {"box", "fill", &Theme::boxFill},
    {"box", "stroke", &Theme::boxStroke},
    {"box", "title", &Theme::boxTitle},
    {"box", "text", &Theme::boxText},
    {"slider", "track", &Theme::sliderTrack},
    {"slider", "fill", &Theme::sliderFill},
    {"slider", "knob", &Theme::sliderKnob},
    {"slider", "tick", &Theme::sliderTick},
    {"slider", "value", &Theme::sliderValue},
};

const NumberField kNumberFields[] = {
    {"fontSize", &Theme::fontSize, 4, 200},
    {"cornerRadius", &Theme::cornerRadius, 0, 200},
    {"strokeWidth", &Theme::strokeWidth, 0, 50},
};

// -1 marks a character that is not a hex digit; parseColor then refuses the whole text.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Colours are written "#RRGGBB" or "#RRGGBBAA", the form that designers hand over.
std::optional<display::Color> parseColor(const std::string& text) {
    if ((text.size() != 7 && text.size() != 9) || text[0] != '#') return std::nullopt;
    // Alpha starts at 1, so the six-digit form gives an opaque colour.
    double channels[4] = {1, 1, 1, 1};
    // i steps through the digit pairs after the '#': 0, 2, 4 for seven characters, and also 6 for
    // nine. In "#3A6EA5" the first pair is 3 * 16 + 10 = 58, and 58 / 255 gives a red of about
    // 0.227.
    for (std::size_t i = 0; i + 1 < text.size(); i += 2) {
        int high = hexDigit(text[i + 1]);
        int low = hexDigit(text[i + 2]);
        if (high < 0 || low < 0) return std::nullopt;
        channels[i / 2] = (high * 16 + low) / 255.0;
    }
    return display::Color{channels[0], channels[1], channels[2], channels[3]};
}

std::string fieldName(const ColorField& field) {
    return field.group ? std::string(field.group) + "." + field.key : std::string(field.key);
}

void readColor(const Json& root, const ColorField& field, Theme& theme, ports::Log& log) {
    const Json* holder = &root;
    if (field.group) {
        auto group = root.find(field.group);
        // A missing group or key is no error: it returns without a log line and the built-in
        // colour stays.
        if (group == root.end()) return;
        if (!group->is_object()) return;  // reported once by the caller for the whole group
        holder = &*group;
    }
    auto value = holder->find(field.key);
    if (value == holder->end()) return;
    // Stays empty both for a value that is not a string and for a string that does not parse, so
    // one message covers both.
    std::optional<display::Color> color;
    if (value->is_string()) color = parseColor(value->get<std::string>());
    if (!color) {
        log.write("Theme " + theme.name + ": " + fieldName(field) + " is not a colour like #RRGGBB; " +
                  "the built-in colour is used");
        return;
    }
    theme.*field.member = *color;
}

void readNumber(const Json& root, const NumberField& field, Theme& theme, ports::Log& log) {
    auto value = root.find(field.key);
    if (value == root.end()) return;
    // is_number must come first, because get<double> throws on a JSON value of another type, such
    // as a string.
    if (!value->is_number() || !std::isfinite(value->get<double>()) || value->get<double>() < field.min ||
        value->get<double>() > field.max) {
        log.write("Theme " + theme.name + ": " + field.key + " is not a number within its range; " +
                  "the built-in value is used");
        return;
    }
    theme.*field.member = value->get<double>();
}

}  // namespace

std::vector<std::string> themeNames() {
    std::vector<std::string> names;
    for (int i = 1; i <= 8; ++i) names.push_back("theme_" + std::to_string(i));
    return names;
}

Theme parseTheme(const std::string& name, const std::string& text, ports::Log& log) {
    Theme theme;
    theme.name = name;
    // The last argument turns exceptions off, so malformed text comes back as a discarded value
    // that the next check catches.
    Json root = Json::parse(text, nullptr, false);
    if (root.is_discarded() || !root.is_object()) {
        log.write("Theme " + name + ": the theme file is not a JSON object; the built-in look is used");
        return theme;
    }
    // Checked here once per group; if readColor logged it instead, a bad "button" would be
    // reported five times, once for each of its colours.
    for (const char* group : {"button", "window", "box", "slider"}) {
        auto found = root.find(group);
        if (found != root.end() && !found->is_object()) {
            log.write("Theme " + name + ": " + group + " is not an object; its built-in colours are used");
        }
    }
    for (const auto& field : kColorFields) readColor(root, field, theme, log);
    for (const auto& field : kNumberFields) readNumber(root, field, theme, log);
    if (auto font = root.find("font"); font != root.end()) {
        if (font->is_string()) {
            theme.font = font->get<std::string>();
        } else {
            log.write("Theme " + name + ": font is not a text; the system font is used");
        }
    }
    return theme;
}

// A theme already held under the same name is replaced.
void ThemeSet::add(Theme theme) {
    std::string name = theme.name;
    themes_[name] = std::move(theme);
}

bool ThemeSet::contains(const std::string& name) const {
    return themes_.count(name) != 0;
}

Theme ThemeSet::get(const std::string& name) const {
    auto found = themes_.find(name);
    if (found != themes_.end()) return found->second;
    Theme fallback;
    fallback.name = name;
    return fallback;
}

ThemeSet loadThemes(const ports::Files& files, const std::string& directory, ports::Log& log) {
    ThemeSet set;
    for (const auto& name : themeNames()) {
        std::string path = directory + "/" + name + "/" + kThemeFile;
        ports::FileRead read = files.read(path);
        if (!read.ok) {
            log.write("Theme " + name + ": cannot read " + path + " (" + read.error +
                      "); the built-in look is used");
            // An unreadable file never reaches parseTheme, so the built-in record is added here;
            // the set thus ends with an entry for every name.
            Theme fallback;
            fallback.name = name;
            set.add(std::move(fallback));
            continue;
        }
        set.add(parseTheme(name, read.data, log));
    }
    return set;
}

}  // namespace pacelink::widgets
