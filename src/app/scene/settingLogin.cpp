/*
 * Builds the log-in overlay hidden, shows it on demand, and turns an accepted log-in into a local
 * profile through two chained requests: the first yields an account id, the second uses that id to
 * fetch the account's data. Each answer comes back through a callback bound to `lifetime_`, and
 * `requesting_` spans both requests so that a second log-in cannot start between them. `build` has
 * to run before `open`, since the layer and the fields do not exist until then. The native fields
 * do not follow the layer's visibility, so they are shown and hidden separately.
 */
#include "app/scene/settingLogin.h"

#include <utility>

#include "app/plugins/BodyUnits.h"
#include "app/plugins/database.h"

namespace pacelink::scene {

namespace {

constexpr double kLayerOpacity = 0.8;
constexpr double kFieldWidth = 220;
constexpr double kFieldHeight = 30;
constexpr double kButtonWidth = 120;
constexpr double kButtonHeight = 36;
constexpr const char* kLoginButton = "btnLogin";
constexpr const char* kCancelButton = "btnLoginCancel";
constexpr const char* kFailBox = "LOGIN_FAIL_ALERT";
constexpr const char* kTransportError = "error";

ports::TextFieldSpec loginField(const std::string& name, double x, double y, ports::TextFieldKind kind) {
    ports::TextFieldSpec field;
    field.name = name;
    field.x = x;
    field.y = y;
    field.width = kFieldWidth;
    field.height = kFieldHeight;
    field.kind = kind;
    field.returnKey = ports::ReturnKey::Done;
    field.align = ports::TextFieldAlign::Center;
    return field;
}

}  // namespace

LoginOverlay::LoginOverlay(app::App& app, Callbacks callbacks)
    : app_(app),
      callbacks_(std::move(callbacks)),
      lifetime_(app.ports.scheduler) {}

// The toolkit may be gone by now, when the app ends with this screen shown; the native
// fields belong to the platform's ports, which outlive the app.
LoginOverlay::~LoginOverlay() { removeFields(); }

void LoginOverlay::build(display::Group& view) {
    const double width = app_.stage.contentWidth();
    const double height = app_.stage.contentHeight();
    const double middle = width / 2;

    auto layer = view.make<display::Group>();
    layer->name = "loginLayer";
    layer->isVisible = false;
    // Twice the content area, so that the letterbox bands are dark as well.
    auto shade = layer->make<display::Rect>(width * 2, height * 2);
    shade->name = "loginShade";
    shade->x = middle;
    shade->y = height / 2;
    shade->fill = {0, 0, 0, kLayerOpacity};
    shade->isHitTestable = true;
    // The two listeners do nothing but answer true, which ends a touch or tap on the dark area
    // here instead of passing it to the controls beneath.
    shade->addTouchListener([](const display::TouchEvent&) { return true; });
    shade->addTapListener([](const display::TapEvent&) { return true; });
    // Held weakly because the view owns the layer; once the view is gone, `open`, `close` and
    // `isOpen` find no layer and skip it.
    layer_ = layer;

    auto heading = layer->make<display::Text>(app_.str("pleaselogin"), "", 18);
    heading->name = "loginHeading";
    heading->x = middle;
    heading->y = height / 2 - 110;

    // The fields keep the keyboard to themselves: a field that closes it on "done" is all a
    // one-line entry needs, and the texts are read when "btnLogin" is pressed.
    const auto closeKeyboard = [this](ports::TextFieldPhase phase, const std::string&) {
        if (phase == ports::TextFieldPhase::Submitted) app_.ports.textFields.clearFocus();
    };
    userName_ = app_.ports.textFields.create(
        loginField("username", middle, height / 2 - 70, ports::TextFieldKind::Plain),
        lifetime_.bind(closeKeyboard));
    password_ = app_.ports.textFields.create(
        loginField("password", middle, height / 2 - 25, ports::TextFieldKind::Secure),
        lifetime_.bind(closeKeyboard));
    showInputs(false);

    // Both buttons share these options. Their x values lie 60 + 10 = 70 on either side of the
    // middle, so they are 140 apart and, being 120 wide, leave a gap of 20.
    widgets::ButtonOptions options;
    options.width = kButtonWidth;
    options.height = kButtonHeight;
    options.y = height / 2 + 35;
    options.shadow = widgets::Shadow::Drop;

    options.name = kLoginButton;
    options.label = app_.str("login");
    options.x = middle - kButtonWidth / 2 - 10;
    options.onRelease = lifetime_.bind([this] {
        app_.state.canTouch = false;
        login();
    });
    app_.toolkit().newButton(*layer, options);

    options.name = kCancelButton;
    options.label = app_.str("cancel");
    options.x = middle + kButtonWidth / 2 + 10;
    options.onRelease = lifetime_.bind([this] { close(); });
    app_.toolkit().newButton(*layer, options);
}

void LoginOverlay::open() {
    if (auto layer = layer_.lock()) layer->isVisible = true;
    showInputs(true);
    if (callbacks_.showNickname) callbacks_.showNickname(false);
    app_.state.canTouch = false;
}

void LoginOverlay::close() {
    if (auto layer = layer_.lock()) layer->isVisible = false;
    showInputs(false);
    if (password_) password_->setText("");
    if (callbacks_.showNickname) callbacks_.showNickname(true);
    app_.state.canTouch = true;
}

bool LoginOverlay::isOpen() const {
    auto layer = layer_.lock();
    return layer && layer->isVisible;
}

void LoginOverlay::remove() {
    removeFields();
    app_.toolkit().destroy(kLoginButton);
    app_.toolkit().destroy(kCancelButton);
}

// Ends the bound callbacks before the fields go, so that none of them runs against a removed
// field. A second call, from the destructor after `remove`, finds both pointers empty and does
// nothing to them. It leaves the toolkit alone, which is why the destructor can use it.
void LoginOverlay::removeFields() {
    lifetime_.reset();
    // The loop goes over the addresses of the members, so that `reset` empties the members and not
    // copies of them.
    for (auto* field : {&userName_, &password_}) {
        if (*field) (*field)->remove();
        field->reset();
    }
}

void LoginOverlay::showInputs(bool shown) {
    if (userName_) userName_->setVisible(shown);
    if (password_) password_->setVisible(shown);
}

void LoginOverlay::login() {
    if (requesting_ || !userName_ || !password_) return;
    requesting_ = true;
    // Copied once, so that both requests carry the same name and password even if the fields are
    // edited or emptied while the first is under way.
    const std::string userName = userName_->text();
    const std::string password = password_->text();
    app_.wex().login(userName, password,
               lifetime_.bind([this, userName, password](const plugins::WexLogin& answer) {
                   loggedIn(answer, userName, password);
               }));
}

void LoginOverlay::loggedIn(const plugins::WexLogin& answer, const std::string& userName,
                            const std::string& password) {
    // A failed request is only logged, and the overlay stays open for another try. `requesting_`
    // must be cleared on each early exit, or `login` would return at once from then on.
    if (answer.outcome == plugins::WexOutcome::Failed) {
        requesting_ = false;
        app_.ports.log.write(kTransportError);
        return;
    }
    if (!answer.accountId) {
        requesting_ = false;
        // The native fields would stand over the box, so they are hidden until its button is
        // pressed.
        showInputs(false);
        widgets::ConfirmBoxOptions box;
        box.name = kFailBox;
        box.title = app_.str("sorry");
        box.caption = app_.str("loginfail");
        box.buttons = {"Okay"};
        box.onButton = lifetime_.bind([this](int) { showInputs(true); });
        app_.toolkit().newConfirmBox(box);
        return;
    }
    // Copied because the second answer comes after this call has returned. `requesting_` stays set
    // until then.
    const std::string accountId = *answer.accountId;
    app_.wex().accountProfile(accountId, userName, password,
                        lifetime_.bind([this, accountId](const plugins::WexProfileAnswer& profile) {
                            profileAnswered(profile, accountId);
                        }));
}

void LoginOverlay::profileAnswered(const plugins::WexProfileAnswer& answer, const std::string& accountId) {
    requesting_ = false;
    if (answer.outcome == plugins::WexOutcome::Failed) {
        app_.ports.log.write(kTransportError);
        return;
    }
    // An answer without a profile stores nothing and leaves the overlay open.
    if (!answer.profile) return;
    close();
    const plugins::WexProfile& account = *answer.profile;
    // Pounds and inches are rounded first and the metric values are derived from the rounded ones,
    // so the two sides of each pair agree. With 154.6 lb, `imweight` is 155 and the kilograms are
    // computed from 155.
    const int imweight = plugins::nearestWhole(account.weightLb);
    const int imhigh = plugins::nearestWhole(account.heightIn);
    const plugins::WriteResult added = app_.database().addNewUserFromWEX(
        account.nickname, plugins::nearestWhole(account.age),
        account.sex == plugins::WexSex::Male ? 1 : 2, plugins::cmFromInches(imhigh), plugins::kgFromPounds(imweight),
        imhigh, imweight, accountId);
    if (!added) app_.ports.log.write("The profile of the account could not be stored: " + added.error);
    if (callbacks_.profileAdded) callbacks_.profileAdded();
}

}  // namespace pacelink::scene
