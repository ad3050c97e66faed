#pragma once
// Native text fields as QLineEdit overlays on the widget that shows the content area.
// Where a field goes is the owner's business: it passes a function that maps a field's
// content-area rectangle to widget pixels, and the fields are placed again whenever the
// host widget is resized. The font size scales with the field's height.
//
// Events come on the event thread through the error guard: Began when the field takes the
// focus, Editing on each change the user makes (not on `setText`), Submitted on the return
// key, Ended when the field loses the focus. After `remove`, or once the field's owner has
// dropped it, no more events come and `text` keeps what the field last held; the widget
// itself is deleted from the event loop, so a listener may remove its own field.

#include <QLineEdit>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include "engine/ports/ErrorGuard.h"
#include "engine/ports/TextField.h"

namespace pacelink::desktop {

class QtTextField;

class QtTextFields : public QObject, public ports::TextFields {
public:
    using Placement = std::function<QRect(const ports::TextFieldSpec&)>;

    QtTextFields(ports::ErrorGuard& guard, QWidget* host, Placement placement);
    ~QtTextFields() override;

    std::shared_ptr<ports::TextField> create(const ports::TextFieldSpec& fieldOptions,
                                             ports::TextField::Listener listener) override;
    void clearFocus() override;

    // Places every live field again, for a change of the content area's mapping.
    void relayout();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    ports::ErrorGuard& guard_;
    QPointer<QWidget> host_;
    Placement placement_;
    std::vector<std::weak_ptr<QtTextField>> fields_;
};

class QtTextField : public QObject, public ports::TextField {
public:
    QtTextField(ports::ErrorGuard& guard, QWidget* host, ports::TextFieldSpec fieldOptions, Listener listener);
    ~QtTextField() override;

    std::string text() const override;
    void setText(const std::string& text) override;
    void setVisible(bool visible) override;
    void remove() override;

    void place(const QtTextFields::Placement& placement);
    void dropFocus();
    // The overlay widget, or nothing once the field is removed.
    QLineEdit* editor() const { return editor_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void raise(ports::TextFieldPhase phase);

    ports::ErrorGuard& guard_;
    ports::TextFieldSpec spec_;
    Listener listener_;
    QPointer<QLineEdit> editor_;
    std::string lastText_;  // what the field held when it was removed
};

}  // namespace pacelink::desktop
