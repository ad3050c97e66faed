#pragma once
// Native alerts as window-modal QMessageBox dialogs opened with `open`, so `show` returns
// at once and the event loop goes on. The handler runs once, through the error guard,
// with the pressed button counted from 1. Escape and closing the window press the last
// button, which is where a "Cancel" or the only "OK" sits. The dialog deletes itself when
// answered; alerts still open when the adapter goes away are closed without an answer.
// Event thread only.

#include <QMessageBox>
#include <QPointer>
#include <QWidget>
#include <vector>

#include "engine/ports/ErrorGuard.h"
#include "engine/ports/NativeAlert.h"

namespace pacelink::desktop {

class QtAlerts : public ports::NativeAlert {
public:
    QtAlerts(ports::ErrorGuard& guard, QWidget* parent);
    ~QtAlerts() override;
    QtAlerts(const QtAlerts&) = delete;
    QtAlerts& operator=(const QtAlerts&) = delete;

    void show(const std::string& title, const std::string& message, const std::vector<std::string>& buttons,
              ButtonHandler onButton) override;

private:
    ports::ErrorGuard& guard_;
    QPointer<QWidget> parent_;
    std::vector<QPointer<QMessageBox>> open_;
};

}  // namespace pacelink::desktop
