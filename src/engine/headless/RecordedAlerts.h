#pragma once
// Native alerts that the test answers. Open alerts stack; the newest is the topmost, and
// `press` answers it through the error guard.

#include <functional>
#include <string>
#include <vector>

#include "engine/ports/ErrorGuard.h"
#include "engine/ports/NativeAlert.h"

namespace pacelink::virtualports {

class RecordedAlerts : public ports::NativeAlert {
public:
    struct Alert {
        std::string title;
        std::string message;
        std::vector<std::string> buttons;
        ButtonHandler onButton;
    };

    explicit RecordedAlerts(ports::ErrorGuard& guard) : guard_(guard) {}

    void show(const std::string& title, const std::string& message, const std::vector<std::string>& buttons,
              ButtonHandler onButton) override;

    // Presses button `button` (from 1) of the topmost alert; false when none is open or
    // the alert has no such button.
    bool press(int button);

    std::vector<Alert> open;   // the alerts still waiting, oldest first
    std::vector<Alert> shown;  // every alert ever shown, without handlers
    std::function<void(const Alert&)> onShow;

private:
    ports::ErrorGuard& guard_;
};

}  // namespace pacelink::virtualports
