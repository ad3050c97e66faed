#pragma once
// The account log-in overlay of the settings screen: a dark layer over the whole screen
// with a user-name field, a password field that hides what is typed, and the buttons
// "btnLogin" and "btnLoginCancel". A log-in that the service accepts makes a new local
// profile from the account's data, linked to it by its account id, and makes it current.
//
// Contract:
// - Thread: the event thread only. The service's answers come later on the same thread.
// - Ownership: the settings screen owns the overlay and builds it into its view; the
//   overlay owns its two native fields and removes them in `remove` and when destroyed;
//   its buttons are the toolkit's and go in `remove`.
//   Answers that arrive after the overlay is gone do nothing.
// - The password is read from its field only to make the two requests, held by them until
//   they are answered, and never written to the store or the log. The field is emptied
//   each time the overlay closes.
// - Opening closes the touch gate, so that nothing beneath reacts; closing opens it.

#include <functional>
#include <memory>
#include <string>

#include "app/main.h"
#include "app/plugins/wex.h"
#include "engine/ports/Lifetime.h"
#include "engine/ports/TextField.h"

namespace pacelink::scene {

class LoginOverlay {
public:
    struct Callbacks {
        // Shows or hides the screen's nickname field, a native field that would otherwise
        // stand over the overlay.
        std::function<void(bool shown)> showNickname;
        // A profile made from the account is now current in the store.
        std::function<void()> profileAdded;
    };

    LoginOverlay(app::App& app, Callbacks callbacks);
    ~LoginOverlay();

    void build(display::Group& view);
    void open();
    // What "Cancel" does; a successful log-in closes the overlay the same way.
    void close();
    bool isOpen() const;
    // Destroys the overlay's buttons and fields, in the screen's destroy phase.
    void remove();

private:
    void login();
    void loggedIn(const plugins::WexLogin& answer, const std::string& userName, const std::string& password);
    void profileAnswered(const plugins::WexProfileAnswer& answer, const std::string& accountId);
    void showInputs(bool shown);
    void removeFields();

    app::App& app_;
    Callbacks callbacks_;
    std::weak_ptr<display::Group> layer_;
    std::shared_ptr<ports::TextField> userName_;
    std::shared_ptr<ports::TextField> password_;
    // A log-in whose answers are still awaited; another tap on "btnLogin" waits for them.
    bool requesting_ = false;
    ports::Lifetime lifetime_;
};

}  // namespace pacelink::scene
