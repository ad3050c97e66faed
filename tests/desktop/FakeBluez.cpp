// The Bluetooth bridge's real Qt code path against a fake BlueZ: a private D-Bus daemon
// stands in for the system bus, and python-dbusmock plays bluetoothd with the devices of
// fake_bluez/pacelink_bluez.py. The bridge finds a console and a strap, connects both,
// enables notifications, hears frames cut into several notifications whole, writes
// frames, and hears heart rates. Machines of the fitness machine service (fake_bluez/
// pacelink_ftms.py) are met through the same bridge and heard as consoles of frames.
// Skipped where dbus-daemon or python3-dbusmock is missing. Qt keeps the first system bus it
// reaches for the life of the process, so each test runs in a process of its own, as ctest
// runs them.

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <string>
#include <vector>

#include "desktop/adapters/QtScheduler.h"
#include "desktop/bluetooth/BluetoothBridge.h"
#include "engine/headless/RecordingLog.h"
#include "support/EventLoop.h"

namespace pacelink::desktop {
namespace {

using testing::spinUntil;

constexpr const char* kPython = "/usr/bin/python3";
constexpr const char* kConsole = "AA:BB:CC:DD:EE:01";
constexpr const char* kStrap = "AA:BB:CC:DD:EE:02";
constexpr const char* kUserFrame = "40009A4620";
constexpr const char* kRunningControl = "2001080029";
// What the fake console sends back, each cut into several notifications.
constexpr const char* kStatusFrame = "400464A0080F00005F";
constexpr const char* kDataFrame = "20C00800000000009501007E";

class FakeBluezTest : public ::testing::Test {
protected:
    void SetUp() override {
        const QString daemon = QStandardPaths::findExecutable("dbus-daemon");
        const QString send = QStandardPaths::findExecutable("dbus-send");
        if (daemon.isEmpty() || send.isEmpty()) GTEST_SKIP() << "dbus-daemon is not installed";
        QProcess probe;
        probe.start(kPython, {"-c", "import dbusmock, gi"});
        if (!probe.waitForFinished() || probe.exitCode() != 0)
            GTEST_SKIP() << "python3-dbusmock is not installed";

        bus.start(daemon, {"--session", "--nofork", "--print-address=1"});
        ASSERT_TRUE(bus.waitForStarted());
        ASSERT_TRUE(spinUntil([&] { return bus.canReadLine(); }));
        const QByteArray address = bus.readLine().trimmed();
        // Qt reads these when it first reaches for the system bus and for BlueZ.
        qputenv("DBUS_SYSTEM_BUS_ADDRESS", address);
        qputenv("BLUETOOTH_FORCE_DBUS_LE_VERSION", "5.66");

        logFile = home.filePath("bluez.log");
        mock.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        mock.start(kPython, {"-m", "dbusmock", "--system", "--template", templateFile, "-l", logFile});
        ASSERT_TRUE(mock.waitForStarted());
        // The mock is ready once it answers on the bus.
        ASSERT_TRUE(spinUntil([&] {
            QProcess ask;
            ask.start(send, {"--bus=" + QString::fromUtf8(address), "--print-reply", "--dest=org.bluez", "/",
                             "org.freedesktop.DBus.ObjectManager.GetManagedObjects"});
            return ask.waitForFinished() && ask.exitCode() == 0;
        }));
    }

    void TearDown() override {
        for (QProcess* process : {&mock, &bus}) {
            if (process->state() == QProcess::NotRunning) continue;
            process->terminate();
            if (!process->waitForFinished(3000)) process->kill();
            process->waitForFinished();
        }
    }

    bool listed(const std::string& address) const {
        return std::any_of(devices.begin(), devices.end(),
                           [&](const FoundDevice& device) { return device.address == address; });
    }

    QString written() const {
        QFile file(logFile);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    QString templateFile = PACELINK_FAKE_BLUEZ;
    QTemporaryDir home;
    QString logFile;
    QProcess bus;
    QProcess mock;
    std::vector<FoundDevice> devices;
};

TEST_F(FakeBluezTest, FindsConnectsAndTalksToAConsoleAndAStrap) {
    virtualports::RecordingLog log;
    ports::ErrorGuard guard{log};
    QtScheduler scheduler{guard};
    BluetoothBridge bridge(scheduler, guard, log, ConsoleUuids{});
    std::vector<std::string> frames;
    std::vector<std::string> rates;
    int connected = 0;
    int disconnected = 0;
    bridge.setReadStringRef([&](const std::string& hex) { frames.push_back(hex); });
    bridge.setReadHeartFromWearRef([&](const std::string& bpm) { rates.push_back(bpm); });
    bridge.setIsConnectingRef([&] { ++connected; });
    bridge.setIsDisConnectingRef([&] { ++disconnected; });
    bridge.setDevicesListener([&](const std::vector<FoundDevice>& found) { devices = found; });

    ASSERT_TRUE(bridge.available()) << "the fake adapter is seen";
    bridge.setISConnectHeartWear("0");
    bridge.setIsBLE("1");
    bridge.showDeviceList();
    ASSERT_TRUE(spinUntil([&] { return listed(kConsole) && listed(kStrap); }));
    for (const FoundDevice& device : devices) {
        SCOPED_TRACE(device.address);
        EXPECT_EQ(device.advertisesHeartRate, device.address == kStrap);
    }

    bridge.connectDevice(kConsole);
    ASSERT_TRUE(spinUntil([&] { return connected == 1; })) << "notifications enabled on the console";
    bridge.speakString(kUserFrame);
    ASSERT_TRUE(spinUntil([&] { return !frames.empty(); }));
    EXPECT_EQ(frames, (std::vector<std::string>{kStatusFrame})) << "two notifications, one frame";
    bridge.speakString(kRunningControl);
    ASSERT_TRUE(spinUntil([&] { return frames.size() == 2; }));
    EXPECT_EQ(frames[1], kDataFrame) << "three notifications and a stray byte, one frame";
    EXPECT_TRUE(written().contains("WriteValue [32, 1, 8, 0, 41]")) << written().toStdString();

    bridge.setISConnectHeartWear("1");
    bridge.connectDevice(kStrap);
    ASSERT_TRUE(spinUntil([&] { return connected == 2 && rates.size() >= 2; }));
    EXPECT_NE(std::find(rates.begin(), rates.end(), "72"), rates.end()) << "a one-byte rate";
    EXPECT_NE(std::find(rates.begin(), rates.end(), "144"), rates.end()) << "a two-byte rate";

    bridge.disconnectDevice();
    EXPECT_EQ(disconnected, 1) << "the strap only";
    bridge.setISConnectHeartWear("0");
    bridge.speakString(kUserFrame);
    ASSERT_TRUE(spinUntil([&] { return frames.size() == 3; })) << "the console still talks";
    bridge.disconnectDevice();
    EXPECT_EQ(disconnected, 2);
}

class FakeFitnessMachinesTest : public FakeBluezTest {
protected:
    FakeFitnessMachinesTest() { templateFile = PACELINK_FAKE_BLUEZ_FTMS; }

    bool heard(const std::string& frame) const {
        return std::find(frames.begin(), frames.end(), frame) != frames.end();
    }
    bool wrote(const char* request) const { return written().contains(request); }

    std::vector<std::string> frames;
};

TEST_F(FakeFitnessMachinesTest, ATreadmillAndABikeAreConsolesOfFrames) {
    constexpr const char* kTreadmill = "AA:BB:CC:DD:EE:11";
    constexpr const char* kBike = "AA:BB:CC:DD:EE:12";
    virtualports::RecordingLog log;
    ports::ErrorGuard guard{log};
    QtScheduler scheduler{guard};
    BluetoothBridge bridge(scheduler, guard, log, ConsoleUuids{});
    int connected = 0;
    bridge.setReadStringRef([&](const std::string& hex) { frames.push_back(hex); });
    bridge.setIsConnectingRef([&] { ++connected; });
    bridge.setDevicesListener([&](const std::vector<FoundDevice>& found) { devices = found; });

    ASSERT_TRUE(bridge.available());
    bridge.setISConnectHeartWear("0");
    bridge.setIsBLE("1");
    bridge.showDeviceList();
    ASSERT_TRUE(spinUntil([&] { return listed(kTreadmill) && listed(kBike); }));

    bridge.connectDevice(kTreadmill);
    ASSERT_TRUE(spinUntil([&] { return connected == 1; })) << "read, enabled, then connected";
    EXPECT_TRUE(log.contains("speaks the fitness machine service (treadmill)"));
    bridge.speakString(kUserFrame);
    ASSERT_TRUE(spinUntil([&] { return heard("400464A0080F00005F"); })) << "the ranges as the status frame";
    ASSERT_TRUE(spinUntil([&] { return wrote("WriteValue [0]"); })) << "control asked for";
    bridge.speakString("2001550379");  // running, 8.5 km/h, incline 3
    ASSERT_TRUE(spinUntil([&] { return wrote("WriteValue [3, 30, 0]"); })) << written().toStdString();
    EXPECT_TRUE(wrote("WriteValue [7]"));
    EXPECT_TRUE(wrote("WriteValue [2, 82, 3]"));
    ASSERT_TRUE(spinUntil([&] { return heard("2060008501230045780103EA"); }))
        << "two notifications, one record, as a data frame";

    bridge.disconnectDevice();
    frames.clear();
    bridge.connectDevice(kBike);
    ASSERT_TRUE(spinUntil([&] { return connected == 2; }));
    bridge.speakString(kUserFrame);
    ASSERT_TRUE(spinUntil([&] { return heard("4004781801000000D5"); }));
    bridge.speakString("200119003A");  // running at resistance 25, more than the bike takes
    ASSERT_TRUE(spinUntil([&] { return log.contains("refused the target resistance (invalid parameter)"); }));
    EXPECT_TRUE(wrote("WriteValue [4, 250]"));
    ASSERT_TRUE(spinUntil([&] { return heard("201000900500000082015098"); }))
        << "cadence, distance and watts";
    bridge.disconnectDevice();
}

}  // namespace
}  // namespace pacelink::desktop
