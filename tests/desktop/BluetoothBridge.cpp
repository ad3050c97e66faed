// The Bluetooth bridge on a machine without Bluetooth. Its radio paths need a fake BlueZ
// and are tested separately.

#include "desktop/bluetooth/BluetoothBridge.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "desktop/adapters/QtScheduler.h"
#include "engine/headless/RecordingLog.h"
#include "support/EventLoop.h"

namespace pacelink::desktop {
namespace {

int linesMentioning(const virtualports::RecordingLog& log, const std::string& part) {
    int count = 0;
    for (const std::string& line : log.lines) count += line.find(part) != std::string::npos;
    return count;
}

TEST(BluetoothBridge, WithoutBlueZItSaysSoOnceAndOffersNothing) {
    // A system bus that does not exist, as on a machine without BlueZ: the real probe
    // must come back with no adapter instead of failing or hanging.
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/pacelink-test-bus");
    virtualports::RecordingLog log;
    ports::ErrorGuard guard{log};
    QtScheduler scheduler{guard};
    BluetoothBridge bridge(scheduler, guard, log, ConsoleUuids{});
    int listed = 0;
    int events = 0;
    bridge.setDevicesListener([&](const std::vector<FoundDevice>&) { ++listed; });
    bridge.setIsConnectingRef([&] { ++events; });
    bridge.setIsDisConnectingRef([&] { ++events; });
    bridge.setReadStringRef([&](const std::string&) { ++events; });

    for (const char* wearable : {"0", "1", "0"}) {
        bridge.setISConnectHeartWear(wearable);
        bridge.showDeviceList();
        bridge.hideDeviceList();
    }
    bridge.speakString("2001550379");
    bridge.disconnectDevice();
    bridge.connectDevice("00:11:22:33:44:55");
    testing::drainEvents();

    EXPECT_FALSE(bridge.available());
    EXPECT_EQ(linesMentioning(log, "no adapter found"), 1);
    EXPECT_EQ(linesMentioning(log, "00:11:22:33:44:55 was not found"), 1);
    EXPECT_EQ(listed, 0);
    EXPECT_EQ(events, 0);
    EXPECT_EQ(bridge.readMapData(), "");
}

}  // namespace
}  // namespace pacelink::desktop
