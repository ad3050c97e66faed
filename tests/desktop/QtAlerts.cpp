/*
 * Opens real message boxes through the alert adapter and answers them as a user would, by a click
 * or the Escape key. An alert is shown without blocking: each test runs the event loop until the
 * box is visible, finds it among the application's top-level windows, presses something and then
 * looks at what the handler was given. After each test the fixture checks that no box is left
 * open.
 */
#include "desktop/adapters/QtAlerts.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <string>
#include <vector>

#include "engine/headless/RecordingLog.h"
#include "support/EventLoop.h"

namespace pacelink::desktop {
namespace {

using testing::spinUntil;

QMessageBox* openAlert() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        // A box that was closed but not yet deleted can still be in the list, so only a visible
        // one counts.
        if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible()) return box;
    }
    return nullptr;
}

QAbstractButton* buttonLabelled(QMessageBox* box, const QString& label) {
    for (QAbstractButton* button : box->buttons()) {
        if (button->text() == label) return button;
    }
    return nullptr;
}

class QtAlertsTest : public ::testing::Test {
protected:
    // This runs before the members are destroyed, so an alert left open is noticed before the
    // adapter's destructor can close it.
    void TearDown() override {
        testing::drainEvents();
        EXPECT_EQ(openAlert(), nullptr) << "an answered alert stayed open";
    }

    virtualports::RecordingLog log;
    ports::ErrorGuard guard{log};
    QtAlerts alerts{guard, nullptr};
    std::vector<int> pressed;
};

TEST_F(QtAlertsTest, ReportsThePressedButtonCountedFromOne) {
    struct Case {
        const char* name;
        std::vector<std::string> buttons;
        QString press;  // a label, or empty for the Escape key
        int expected;
    };
    const std::vector<Case> cases{
        {"the first of two", {"Cancel", "Yes"}, "Cancel", 1},
        {"the second of two", {"Cancel", "Yes"}, "Yes", 2},
        {"the middle of three", {"A", "B", "C"}, "B", 2},
        {"no buttons give one OK", {}, "OK", 1},
        {"Escape presses the last", {"Cancel", "Yes"}, "", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pressed.clear();
        alerts.show("Map", "Are you sure?", c.buttons, [&](int button) { pressed.push_back(button); });
        EXPECT_TRUE(pressed.empty()) << "answered inside show";
        QMessageBox* box = nullptr;
        // The predicate also stores the box, so that the one found is the one used below.
        ASSERT_TRUE(spinUntil([&] { return (box = openAlert()) != nullptr; }));
        EXPECT_NE(box->text().indexOf("Map"), -1);
        EXPECT_NE(box->informativeText().indexOf("Are you sure?"), -1);
        // Escape stands for the last button: with "Cancel" and "Yes" the handler gets 2.
        if (c.press.isEmpty()) {
            QTest::keyClick(box, Qt::Key_Escape);
        } else {
            QAbstractButton* button = buttonLabelled(box, c.press);
            ASSERT_NE(button, nullptr);
            button->click();
        }
        ASSERT_TRUE(spinUntil([&] { return !pressed.empty(); }));
        // A second report of the same press would arrive here and make the comparison below fail.
        testing::drainEvents();
        EXPECT_EQ(pressed, std::vector<int>{c.expected});
        EXPECT_EQ(openAlert(), nullptr);
    }
}

TEST_F(QtAlertsTest, AThrowingHandlerIsCaughtByTheGuard) {
    alerts.show("T", "M", {"OK"}, [](int) { throw std::runtime_error("alert handler broke"); });
    QMessageBox* box = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (box = openAlert()) != nullptr; }));
    buttonLabelled(box, "OK")->click();
    // The log is read straight after the click, so the handler has to run, and its exception be
    // caught, before click returns.
    EXPECT_TRUE(log.contains("Handling the unhandled error alert handler broke"));
}

TEST_F(QtAlertsTest, AlertsOpenWhenTheAdapterGoesAreClosedWithoutAnAnswer) {
    bool answered = false;
    {
        QtAlerts shortLived(guard, nullptr);
        shortLived.show("T", "M", {"OK"}, [&](int) { answered = true; });
        // The box must really be on screen before the scope ends, otherwise the destructor would
        // have no open alert to close.
        ASSERT_TRUE(spinUntil([&] { return openAlert() != nullptr; }));
    }
    testing::drainEvents();
    EXPECT_FALSE(answered);
}

}  // namespace
}  // namespace pacelink::desktop
