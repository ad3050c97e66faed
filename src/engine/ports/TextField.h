#pragma once
// A native one-line text input placed over the content area. Its events come on the event
// thread: began when it takes the focus, editing on each change, ended when it loses the
// focus and submitted when the return key is pressed. Removing the field stops its events.

#include <functional>
#include <memory>
#include <string>

namespace pacelink::ports {

enum class TextFieldKind { Plain, Secure };
enum class TextFieldPhase { Began, Editing, Ended, Submitted };
enum class ReturnKey { Done, Next, Go, Search };
enum class TextFieldAlign { Left, Center };

struct TextFieldSpec {
    std::string name;
    double x = 0, y = 0, width = 100, height = 30;  // content coordinates, centre
    TextFieldKind kind = TextFieldKind::Plain;
    ReturnKey returnKey = ReturnKey::Done;
    std::string text;
    std::string placeholder;
    double fontSize = 16;
    TextFieldAlign align = TextFieldAlign::Left;
};

class TextField {
public:
    using Listener = std::function<void(TextFieldPhase phase, const std::string& text)>;
    virtual ~TextField() = default;
    virtual std::string text() const = 0;
    virtual void setText(const std::string& text) = 0;
    virtual void setVisible(bool visible) = 0;
    virtual void remove() = 0;
};

class TextFields {
public:
    virtual ~TextFields() = default;
    virtual std::shared_ptr<TextField> create(const TextFieldSpec& fieldOptions, TextField::Listener listener) = 0;
    // Takes the keyboard focus away from every field, which closes the on-screen keyboard.
    virtual void clearFocus() = 0;
};

}  // namespace pacelink::ports
