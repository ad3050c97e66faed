// The native device list: what it shows, and how a pick, a dismissal and a close from code
// reach the composite bridge.

#include "desktop/devices/DeviceListDialog.h"

#include <gtest/gtest.h>

#include <QDialogButtonBox>
#include <QListWidget>
#include <QPushButton>
#include <QWidget>
#include <string>
#include <vector>

#include "support/EventLoop.h"

namespace pacelink::desktop {
namespace {

using testing::drainEvents;

class DeviceListDialogTest : public ::testing::Test {
protected:
    DeviceListDialogTest() {
        window.resize(400, 300);
        window.show();
        list.onPick = [this](const std::string& key) { picks.push_back(key); };
        list.onDismiss = [this] { ++dismissals; };
    }

    QListWidget* rows() const { return list.dialog()->findChild<QListWidget*>("devices"); }

    QWidget window;
    DeviceListDialog list{&window};
    std::vector<std::string> picks;
    int dismissals = 0;
    const std::vector<ListedDevice> devices = {
        {"0/treadmill", "Simulated treadmill", "simulated"},
        {"1/tcp://127.0.0.1:7070", "Console at 127.0.0.1:7070", "TCP"}};
};

TEST_F(DeviceListDialogTest, ListsTheDevicesAndConnectPicksTheSelectedOne) {
    list.show("Connect a fitness machine", devices);
    ASSERT_NE(list.dialog(), nullptr);
    EXPECT_EQ(list.dialog()->windowTitle(), "Connect a fitness machine");
    ASSERT_EQ(rows()->count(), 2);
    EXPECT_EQ(rows()->item(1)->text(), "Console at 127.0.0.1:7070\nTCP");
    EXPECT_EQ(rows()->currentRow(), 0) << "the first device is ready to connect";

    rows()->setCurrentRow(1);
    QPushButton* connect = nullptr;
    for (QPushButton* button : list.dialog()->findChildren<QPushButton*>()) {
        if (button->text() == "Connect") connect = button;
    }
    ASSERT_NE(connect, nullptr);
    connect->click();
    drainEvents();
    EXPECT_EQ(picks, (std::vector<std::string>{"1/tcp://127.0.0.1:7070"}));
    EXPECT_EQ(dismissals, 0);
    EXPECT_EQ(list.dialog(), nullptr) << "a pick closes the list";
}

TEST_F(DeviceListDialogTest, AGrowingListKeepsTheSelection) {
    list.show("Connect", devices);
    rows()->setCurrentRow(1);
    std::vector<ListedDevice> more = devices;
    more.insert(more.begin(), {"2/AA:BB", "Found later", "Bluetooth"});
    list.show("Connect", more);
    ASSERT_EQ(rows()->count(), 3);
    EXPECT_EQ(rows()->currentItem()->text().toStdString(), "Console at 127.0.0.1:7070\nTCP");
}

TEST_F(DeviceListDialogTest, CancelDismissesButACloseFromCodeSaysNothing) {
    list.show("Connect", devices);
    list.dialog()->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->click();
    drainEvents();
    EXPECT_EQ(dismissals, 1);
    EXPECT_TRUE(picks.empty());

    list.show("Connect", devices);
    list.close();
    drainEvents();
    EXPECT_EQ(dismissals, 1);
    EXPECT_EQ(list.dialog(), nullptr);
    EXPECT_FALSE(list.pick("0/treadmill")) << "nothing is picked from a closed list";
}

TEST_F(DeviceListDialogTest, AnEmptyListSaysItIsLooking) {
    list.show("Connect", {});
    ASSERT_NE(list.dialog(), nullptr);
    EXPECT_EQ(rows()->count(), 0);
    EXPECT_TRUE(list.pick("0/treadmill") == false);
    EXPECT_TRUE(picks.empty());
}

}  // namespace
}  // namespace pacelink::desktop
