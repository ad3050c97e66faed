#pragma once
// Native text fields without a keyboard: the test types into a field by its name, which
// raises began, editing and ended through the error guard, as a user's typing would.

#include <map>
#include <memory>
#include <string>

#include "engine/ports/ErrorGuard.h"
#include "engine/ports/TextField.h"

namespace pacelink::virtualports {

class RecordedTextField : public ports::TextField {
public:
    RecordedTextField(ports::TextFieldSpec fieldOptions, Listener listener)
        : fieldOptions(std::move(fieldOptions)), listener(std::move(listener)), text_(this->fieldOptions.text) {}

    std::string text() const override { return text_; }
    void setText(const std::string& text) override { text_ = text; }
    void setVisible(bool visible) override { isVisible = visible; }
    void remove() override { isRemoved = true; }

    ports::TextFieldSpec fieldOptions;
    Listener listener;
    bool isVisible = true;
    bool isRemoved = false;

private:
    std::string text_;
};

class RecordedTextFields : public ports::TextFields {
public:
    explicit RecordedTextFields(ports::ErrorGuard& guard) : guard_(guard) {}

    std::shared_ptr<ports::TextField> create(const ports::TextFieldSpec& fieldOptions,
                                             ports::TextField::Listener listener) override;
    void clearFocus() override { ++focusClears; }

    // Types `text` into the newest live field named `name` and ends the editing; with
    // `Submit` the return key is pressed before the field loses the focus.
    enum class Finish { EndEditing, Submit };
    bool type(const std::string& name, const std::string& text, Finish finish = Finish::EndEditing);
    std::shared_ptr<RecordedTextField> find(const std::string& name) const;

    int focusClears = 0;

private:
    ports::ErrorGuard& guard_;
    std::multimap<std::string, std::weak_ptr<RecordedTextField>> fields_;
};

}  // namespace pacelink::virtualports
