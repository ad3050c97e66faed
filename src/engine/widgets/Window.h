#pragma once
// A named panel in the stage's overlay that holds display objects of the caller, such as
// the wait window "WIN_LOCK". The panel "<NAME>" swallows the touches that land on it; a
// modal window also lays a transparent backdrop over the whole screen. The optional title
// is the text "<NAME>_TITLE". It lives until the toolkit closes or destroys it by name.

#include <memory>
#include <string>

#include "engine/display/Shapes.h"
#include "engine/widgets/Widget.h"

namespace pacelink::widgets {

enum class Modality { Modeless, Modal };

struct WindowOptions {
    std::string name;
    std::string title;  // empty: no title
    double width = 300, height = 200;
    // The centre in content coordinates; negative values centre the window on the stage.
    double x = -1, y = -1;
    std::string theme;  // empty: the toolkit's default theme
    Modality modality = Modality::Modeless;
};

class Window : public Widget {
public:
    Window(Toolkit& toolkit, WindowOptions options);

    // Adds an object to the window. Its coordinates are relative to the window's centre.
    void insert(std::shared_ptr<display::Object> object);
    // A text in the window's text colour, centred at (x, y) from the window's centre.
    std::shared_ptr<display::Text> addText(const std::string& text, double x = 0, double y = 0);
    display::Group& content() { return *content_; }

protected:
    void buildView() override;
    void restyle() override;

private:
    WindowOptions options_;
    std::shared_ptr<display::Rect> backdrop_;
    std::shared_ptr<display::Rect> panel_;
    std::shared_ptr<display::Text> title_;
    std::shared_ptr<display::Group> content_;
};

}  // namespace pacelink::widgets
