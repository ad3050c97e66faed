#pragma once
// The looks of the toolkit's widgets. A theme is a plain record of colours and sizes read
// from "<directory>/<name>/theme.json"; a missing or unreadable file, or a field of the
// wrong form, is logged and replaced by the built-in look, so a broken resource never
// stops the app. Loading happens once at start-up on the event thread; the set is then
// read-only and owned by the toolkit.

#include <map>
#include <string>
#include <vector>

#include "engine/display/Object.h"
#include "engine/ports/Files.h"
#include "engine/ports/Log.h"

namespace pacelink::widgets {

inline constexpr const char* kThemeFile = "theme.json";
inline constexpr const char* kDefaultThemeName = "theme_1";

struct Theme {
    std::string name;
    std::string font;  // empty: the system font
    double fontSize = 16;
    double cornerRadius = 8;
    double strokeWidth = 2;

    display::Color buttonFill{0.23, 0.43, 0.65, 1};
    display::Color buttonPressed{0.15, 0.30, 0.47, 1};
    display::Color buttonStroke{0.12, 0.24, 0.37, 1};
    display::Color buttonLabel{1, 1, 1, 1};
    display::Color buttonDisabled{0.50, 0.55, 0.60, 1};
    display::Color shadow{0, 0, 0, 0.4};

    display::Color windowFill{0.12, 0.16, 0.22, 0.94};
    display::Color windowStroke{0.35, 0.50, 0.66, 1};
    display::Color windowTitle{1, 1, 1, 1};
    display::Color windowText{0.88, 0.90, 0.93, 1};

    display::Color boxFill{0.96, 0.96, 0.97, 1};
    display::Color boxStroke{0.23, 0.43, 0.65, 1};
    display::Color boxTitle{0.12, 0.16, 0.22, 1};
    display::Color boxText{0.20, 0.25, 0.30, 1};

    display::Color sliderTrack{0.33, 0.38, 0.42, 1};
    display::Color sliderFill{0.23, 0.43, 0.65, 1};
    display::Color sliderKnob{1, 1, 1, 1};
    display::Color sliderTick{0.67, 0.71, 0.75, 1};
    display::Color sliderValue{1, 1, 1, 1};
};

// The eight theme names that the app loads, "theme_1" to "theme_8".
std::vector<std::string> themeNames();

// Reads one theme from the text of its file. Every problem is logged with the theme's
// name, and whatever could not be read keeps the built-in value.
Theme parseTheme(const std::string& name, const std::string& text, ports::Log& log);

class ThemeSet {
public:
    void add(Theme theme);
    bool contains(const std::string& name) const;
    // The theme of that name; an unknown name gives the built-in look under that name.
    Theme get(const std::string& name) const;
    std::size_t size() const { return themes_.size(); }

private:
    std::map<std::string, Theme> themes_;
};

// Loads every name of `themeNames()` from `directory` (a full path, such as the resource
// path of "themes"). A theme whose file is missing or malformed is still present, with the
// built-in look.
ThemeSet loadThemes(const ports::Files& files, const std::string& directory, ports::Log& log);

}  // namespace pacelink::widgets
