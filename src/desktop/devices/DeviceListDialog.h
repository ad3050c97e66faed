#pragma once
// The native device list: a dialog over the window that lists every device the sources
// offer, simulated machines first, and grows while a Bluetooth search finds more. A double
// click or "Connect" picks the selected device and closes the dialog; "Cancel", Escape or
// closing the window dismisses it. Opened with `open`, so the event loop goes on and the
// app keeps running behind it. GUI thread only; the dialog is a child of the given parent.

#include <QDialog>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <string>
#include <vector>

#include "desktop/bridges/DeviceSource.h"

namespace pacelink::desktop {

class DeviceListDialog : public DeviceListView {
public:
    explicit DeviceListDialog(QWidget* parent);
    ~DeviceListDialog() override;

    void show(const std::string& title, const std::vector<ListedDevice>& devices) override;
    void close() override;

    // The dialog while it is open, or nothing; the scripted window and tests pick through it.
    QDialog* dialog() const { return dialog_ && dialog_->isVisible() ? dialog_.data() : nullptr; }
    // Picks the device with this key as a user would; false when it is not listed.
    bool pick(const std::string& key);

private:
    void build();
    void pickSelected();

    QPointer<QWidget> parent_;
    QPointer<QDialog> dialog_;
    QPointer<QLabel> hint_;
    QPointer<QListWidget> list_;
    QPointer<QPushButton> connectButton_;
    // Set while the dialog is being closed from code, so that no dismissal is reported.
    bool closing_ = false;
};

}  // namespace pacelink::desktop
