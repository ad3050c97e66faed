// The routing of the device list: which source hears each call of the app, and which
// events of the sources reach the app.

#include "desktop/bridges/CompositeBridge.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/headless/RecordingLog.h"

namespace pacelink::desktop {
namespace {

// A source whose bridge records what it is asked and raises events on demand. Like every
// real source it raises the disconnecting event from inside disconnectDevice.
class FakeSource : public ports::Bridge, public DeviceSource {
public:
    explicit FakeSource(std::string name) : name_(std::move(name)) {}

    void speakString(const std::string& hex) override { spoken.push_back(hex); }
    void setReadStringRef(TextHandler h) override { onFrame = std::move(h); }
    void setIsConnectingRef(EventHandler h) override { onConnecting = std::move(h); }
    void setIsDisConnectingRef(EventHandler h) override { onDisconnecting = std::move(h); }
    void setReadMapDataRef(EventHandler h) override { onMapData = std::move(h); }
    void setReadHeartFromWearRef(TextHandler h) override { onHeart = std::move(h); }
    std::string readMapData() override { return name_ + " route"; }
    // Only "1" selects the strap; any other text selects the console. The role stays until the
    // next call, and connectEntry, disconnectDevice and up all read it.
    void setISConnectHeartWear(const std::string& flag) override { wearable = flag == "1"; }
    void setIsBLE(const std::string& flag) override { ble = flag; }
    void showDeviceList() override {}
    void hideDeviceList() override {}
    void disconnectDevice() override {
        // Recorded before the check for a held link, so calls also shows a disconnect sent to a
        // source that holds nothing.
        calls.push_back(std::string("disconnect ") + (wearable ? "strap" : "console"));
        // A reference, so clearing held clears the field of the chosen role and leaves the other
        // role's link as it was.
        bool& held = wearable ? holdsStrap : holdsConsole;
        if (!held) return;
        // Cleared before the event goes out, so a handler that calls disconnectDevice again finds
        // nothing held and raises no second event.
        held = false;
        if (onDisconnecting) onDisconnecting();
    }

    ports::Bridge& bridge() override { return *this; }
    void startListing(EntriesListener l) override {
        ++listings;
        // Kept so that a test can report a grown list later. The first report comes from inside
        // this call, so the entries are known before startListing returns.
        listener = std::move(l);
        listener(entries);
    }
    // Leaves the listener in place, which lets a test send a late find after the search has ended.
    void stopListing() override { ++stops; }
    // Only records the pick. The link comes up when the test calls up, so the state between a pick
    // and its connection can be checked.
    void connectEntry(const std::string& id) override {
        calls.push_back("connect " + id + (wearable ? " as strap" : " as console"));
    }

    // The link of the last pick is up.
    void up() {
        (wearable ? holdsStrap : holdsConsole) = true;
        // Called without a check, and an empty std::function throws, so a handler must be set
        // before a test calls up.
        onConnecting();
    }

    std::vector<DeviceEntry> entries;
    EntriesListener listener;
    std::vector<std::string> spoken;
    std::vector<std::string> calls;
    std::string ble;
    bool wearable = false;
    bool holdsConsole = false;
    bool holdsStrap = false;
    int listings = 0;
    int stops = 0;
    TextHandler onFrame;
    TextHandler onHeart;
    EventHandler onConnecting;
    EventHandler onDisconnecting;
    EventHandler onMapData;

private:
    std::string name_;
};

// Keeps the last list shown. The shows counter tells a redraw from no call at all, which the title
// and devices alone could not.
class FakeView : public DeviceListView {
public:
    void show(const std::string& t, const std::vector<ListedDevice>& d) override {
        title = t;
        devices = d;
        open = true;
        ++shows;
    }
    void close() override { open = false; }
    void pick(const std::string& key) {
        // The view closes itself before it reports the pick, so open being false after a pick does
        // not show that the bridge called close.
        open = false;
        onPick(key);
    }

    std::string title;
    std::vector<ListedDevice> devices;
    bool open = false;
    int shows = 0;
};

class CompositeBridgeTest : public ::testing::Test {
protected:
    // The order of the addSource calls fixes the key prefixes: simulated is "0/" and tcp is "1/".
    // All four handlers write to the one heard list with a prefix, so the order between different
    // kinds of event can be compared.
    CompositeBridgeTest() {
        simulated.entries = {{"treadmill", "Simulated treadmill", "simulated"},
                             {"strap", "Strap", "simulated"}};
        tcp.entries = {{"tcp://127.0.0.1:7070", "Console at 127.0.0.1:7070", "TCP"}};
        bridge.addSource(simulated);
        bridge.addSource(tcp);
        bridge.setReadStringRef([this](const std::string& hex) { heard.push_back("frame " + hex); });
        bridge.setReadHeartFromWearRef([this](const std::string& bpm) { heard.push_back("heart " + bpm); });
        bridge.setIsConnectingRef([this] { heard.push_back("connecting"); });
        bridge.setIsDisConnectingRef([this] { heard.push_back("disconnecting"); });
    }

    // The app's way to open the list: the role first, then the list.
    void openList(const std::string& wearable) {
        bridge.setISConnectHeartWear(wearable);
        bridge.setIsBLE("1");
        bridge.showDeviceList();
    }

    // Members are built in the order they are declared, so log, guard and view must stand before
    // the bridge that is built from them. The sources may follow it, because they are added only
    // in the constructor's body.
    virtualports::RecordingLog log;
    ports::ErrorGuard guard{log};
    FakeView view;
    CompositeBridge bridge{guard, log, view};
    FakeSource simulated{"simulated"};
    FakeSource tcp{"tcp"};
    std::vector<std::string> heard;
};

TEST_F(CompositeBridgeTest, TheListShowsEverySourceInOrderAndAPickConnectsThroughItsSource) {
    openList("0");
    ASSERT_TRUE(view.open);
    EXPECT_EQ(view.title, "Connect a fitness machine");
    ASSERT_EQ(view.devices.size(), 3u);
    // A key is the source's index, a slash and the entry's id. The tcp id contains slashes of its
    // own, so only the first slash separates the two parts.
    EXPECT_EQ(view.devices[0].key, "0/treadmill");
    EXPECT_EQ(view.devices[2].key, "1/tcp://127.0.0.1:7070");
    EXPECT_EQ(view.devices[2].name, "Console at 127.0.0.1:7070");
    EXPECT_EQ(simulated.ble, "1");
    EXPECT_EQ(tcp.ble, "1");

    view.pick("1/tcp://127.0.0.1:7070");
    // Comparing the whole list also shows that no disconnect was sent first, as no console was
    // held at the pick.
    EXPECT_EQ(tcp.calls, (std::vector<std::string>{"connect tcp://127.0.0.1:7070 as console"}));
    EXPECT_TRUE(simulated.calls.empty());
    EXPECT_EQ(tcp.stops, 1) << "a pick ends the search of every source";
    EXPECT_EQ(simulated.stops, 1);
    EXPECT_TRUE(heard.empty()) << "connecting comes when the link is up, not at the pick";

    tcp.up();
    EXPECT_EQ(heard, (std::vector<std::string>{"connecting"}));
    EXPECT_EQ(bridge.holder(DeviceRole::Console), &tcp);
    EXPECT_EQ(bridge.readMapData(), "tcp route");
}

TEST_F(CompositeBridgeTest, FramesGoToTheConsoleAndComeOnlyFromIt) {
    std::vector<std::string> sent;
    bridge.onSent = [&](const std::string& hex) { sent.push_back(hex); };
    bridge.speakString("4000");
    // Neither source holds the console role yet, although both are added and ready to record.
    EXPECT_TRUE(simulated.spoken.empty() && tcp.spoken.empty()) << "no console: the frame goes nowhere";

    openList("0");
    view.pick("0/treadmill");
    simulated.up();
    bridge.speakString("2001");
    EXPECT_EQ(simulated.spoken, (std::vector<std::string>{"2001"}));
    EXPECT_TRUE(tcp.spoken.empty());
    // "4000" is in the list although no source received it: the observer is told whether or not a
    // console is connected.
    EXPECT_EQ(sent, (std::vector<std::string>{"4000", "2001"})) << "the observer hears every frame spoken";

    simulated.onFrame("40AA");
    // tcp was never picked, so its frame is stopped in the bridge; heard ends with the simulated
    // console's frame.
    tcp.onFrame("40BB");
    EXPECT_EQ(heard, (std::vector<std::string>{"connecting", "frame 40AA"}));
}

TEST_F(CompositeBridgeTest, PickingAnotherConsoleDisconnectsTheFirstBeforeConnecting) {
    openList("0");
    view.pick("0/treadmill");
    simulated.up();
    openList("0");
    // The simulated treadmill is still the console here. The pick makes the bridge call its
    // disconnectDevice, which raises the disconnecting event before pick returns, so heard already
    // has both events and the role is empty until tcp.up().
    view.pick("1/tcp://127.0.0.1:7070");
    EXPECT_EQ(simulated.calls.back(), "disconnect console");
    EXPECT_EQ(heard, (std::vector<std::string>{"connecting", "disconnecting"}));
    EXPECT_EQ(bridge.holder(DeviceRole::Console), nullptr);
    tcp.up();
    EXPECT_EQ(bridge.holder(DeviceRole::Console), &tcp);
    simulated.onFrame("40AA");
    EXPECT_EQ(heard.back(), "connecting") << "the old console is heard no more";
}

TEST_F(CompositeBridgeTest, AStrapAndAConsoleLiveSideBySide) {
    openList("1");
    EXPECT_EQ(view.title, "Connect a heart-rate strap");
    view.pick("0/strap");
    // "as strap" shows that the role reached the source before connectEntry did; in the other
    // order the fake would have recorded "as console".
    EXPECT_EQ(simulated.calls.back(), "connect strap as strap");
    simulated.up();
    openList("0");
    view.pick("1/tcp://127.0.0.1:7070");
    tcp.up();
    EXPECT_EQ(bridge.holder(DeviceRole::Strap), &simulated);
    EXPECT_EQ(bridge.holder(DeviceRole::Console), &tcp);

    simulated.onHeart("88");
    // tcp holds the console role, not the strap role, so 99 is dropped and 88 stays the last thing
    // heard.
    tcp.onHeart("99");
    EXPECT_EQ(heard.back(), "heart 88") << "heart rates come from the strap only";

    // The app names the role before it disconnects, as its buttons do.
    bridge.setISConnectHeartWear("1");
    // The last list was opened for a console, so without the call above, the role would still be
    // the console's and tcp would be disconnected instead.
    bridge.disconnectDevice();
    EXPECT_EQ(simulated.calls.back(), "disconnect strap");
    EXPECT_EQ(bridge.holder(DeviceRole::Strap), nullptr);
    EXPECT_EQ(bridge.holder(DeviceRole::Console), &tcp);
    EXPECT_EQ(tcp.calls.size(), 1u) << "the console was not touched";
}

TEST_F(CompositeBridgeTest, ALinkLostByItselfClearsItsRole) {
    openList("0");
    view.pick("0/treadmill");
    simulated.up();
    // The link is dropped by hand and the event raised directly, not through disconnectDevice, so
    // the bridge meets a loss that it did not ask for.
    simulated.holdsConsole = false;
    simulated.onDisconnecting();
    EXPECT_EQ(heard, (std::vector<std::string>{"connecting", "disconnecting"}));
    EXPECT_EQ(bridge.holder(DeviceRole::Console), nullptr);
    // A source that holds nothing and was asked for nothing is not heard.
    tcp.onDisconnecting();
    EXPECT_EQ(heard.size(), 2u);
}

TEST_F(CompositeBridgeTest, TheListGrowsWhileOpenAndStopsListeningWhenDismissed) {
    openList("0");
    // Taken after opening and compared relatively, so the test does not depend on how often show
    // is called while the sources report their first entries.
    const int shown = view.shows;
    tcp.entries.push_back({"AA:BB", "Found later", "Bluetooth"});
    tcp.listener(tcp.entries);
    EXPECT_EQ(view.shows, shown + 1);
    // Two simulated entries and now two from tcp: a report from one source must keep the entries
    // of the other.
    EXPECT_EQ(view.devices.size(), 4u);

    view.onDismiss();
    EXPECT_EQ(tcp.stops, 1);
    // The fake still has its listener after stopListing, so the bridge itself has to ignore this
    // call.
    tcp.listener(tcp.entries);
    EXPECT_EQ(view.shows, shown + 1) << "a closed list is not opened again by a late find";

    openList("0");
    bridge.hideDeviceList();
    EXPECT_FALSE(view.open);
    // One stop from the dismissal and one from hideDeviceList.
    EXPECT_EQ(tcp.stops, 2);
}

TEST_F(CompositeBridgeTest, AKeyThatNamesNoSourceIsLoggedAndIgnored) {
    openList("0");
    // In turn: an index past the two sources, an index that is not a number, a key without a
    // slash, and an empty key.
    for (const std::string key : {"7/treadmill", "x/treadmill", "treadmill", ""}) {
        SCOPED_TRACE(key);
        view.pick(key);
    }
    EXPECT_TRUE(simulated.calls.empty());
    EXPECT_TRUE(tcp.calls.empty());
    // One line for each key, so a bad key is neither passed over in silence nor logged twice.
    EXPECT_EQ(log.lines.size(), 4u);
}

TEST_F(CompositeBridgeTest, InjectedFramesAndHeartRatesReachTheAppThroughTheGuard) {
    // Replaces the frame handler only; the heart-rate handler from the constructor stays and is
    // used below.
    bridge.setReadStringRef([](const std::string&) { throw std::runtime_error("broken handler"); });
    // The exception must end in the guard's log. If it left raiseFrame, the test would fail here.
    bridge.raiseFrame("40AA");
    ASSERT_FALSE(log.lines.empty());
    EXPECT_NE(log.lines.back().find("Handling the unhandled error"), std::string::npos);
    bridge.raiseHeartRate("77");
    EXPECT_EQ(heard, (std::vector<std::string>{"heart 77"}));
}

}  // namespace
}  // namespace pacelink::desktop
