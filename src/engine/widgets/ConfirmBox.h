#pragma once
// A modal confirm box: a title, a caption and a row of buttons on a panel centred in the
// stage's overlay, over a transparent backdrop that covers the whole screen and swallows
// every touch and tap that misses the panel. Parts are named after the box: the panel
// "<NAME>", the texts "<NAME>_TITLE" and "<NAME>_CAPTION", the buttons "<NAME>_BTN1",
// "<NAME>_BTN2" and their labels "<NAME>_BTN1_LABEL" and so on.
//
// Releasing a button runs `onButton` with the button's number, counted from 1, and then,
// unless the box was made with `ButtonClose::KeepOpen`, closes the box. An action that
// replaces the box with a new one of the same name keeps the new one open.

#include <functional>
#include <string>
#include <vector>

#include "engine/display/Shapes.h"
#include "engine/widgets/Widget.h"

namespace pacelink::widgets {

class Button;

enum class ButtonClose { Close, KeepOpen };

struct ConfirmBoxOptions {
    std::string name;
    std::string title;
    std::string caption;
    std::vector<std::string> buttons;  // labels, left to right
    double width = 300;
    std::string theme;  // empty: the toolkit's default theme
    std::function<void(int)> onButton;
    ButtonClose close = ButtonClose::Close;
};

class ConfirmBox : public Widget {
public:
    ConfirmBox(Toolkit& toolkit, ConfirmBoxOptions options);

    const std::string& title() const { return options_.title; }
    const std::string& caption() const { return options_.caption; }
    std::size_t buttonCount() const { return buttons_.size(); }
    // Button `number`, counted from 1, or nothing.
    std::weak_ptr<Button> button(int number) const;

    std::function<void(int)> onButton;

protected:
    void buildView() override;
    void restyle() override;

private:
    void pressed(int number);

    ConfirmBoxOptions options_;
    std::shared_ptr<display::Rect> backdrop_;
    std::shared_ptr<display::Rect> panel_;
    std::shared_ptr<display::Text> title_;
    std::shared_ptr<display::Text> caption_;
    std::vector<std::shared_ptr<Button>> buttons_;
};

}  // namespace pacelink::widgets
