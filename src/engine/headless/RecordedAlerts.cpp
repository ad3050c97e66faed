/*
 * Keeps a shown alert twice: in open with its handler until a press takes it off, and in shown as
 * a lasting record.
 */
#include "engine/headless/RecordedAlerts.h"

namespace pacelink::virtualports {

void RecordedAlerts::show(const std::string& title, const std::string& message,
                          const std::vector<std::string>& buttons, ButtonHandler onButton) {
    open.push_back(Alert{title, message, buttons, std::move(onButton)});
    shown.push_back(Alert{title, message, buttons, nullptr});
    if (onShow) onShow(shown.back());
}

bool RecordedAlerts::press(int button) {
    if (open.empty()) return false;
    if (button < 1 || button > static_cast<int>(open.back().buttons.size())) return false;
    Alert alert = std::move(open.back());
    // Popped before the handler runs, because the handler may show another alert, which would then
    // be the topmost.
    open.pop_back();
    if (alert.onButton) guard_.run([&] { alert.onButton(button); });
    return true;
}

}  // namespace pacelink::virtualports
