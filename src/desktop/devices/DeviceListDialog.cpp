/*
 * Keeps one dialog, built at the first show and refilled by later calls. A double click, the
 * accept button and pick all end in pickSelected, which closes the dialog and then reports the key
 * through onPick, while a dismissal by the user goes to onDismiss. Both ways of closing raise the
 * same rejected signal, and closing_ tells them apart.
 */
#include "desktop/devices/DeviceListDialog.h"

#include <QDialogButtonBox>
#include <QVBoxLayout>

namespace pacelink::desktop {

namespace {

// Rows carry their device key under this role, so they are matched by key and not by the visible
// text, which two devices may share.
constexpr int kKeyRole = Qt::UserRole;

}  // namespace

DeviceListDialog::DeviceListDialog(QWidget* parent) : parent_(parent) {}

DeviceListDialog::~DeviceListDialog() {
    // The pointer is null when the parent has already deleted the dialog, which prevents a second
    // delete.
    if (!dialog_) return;
    // Cuts the handlers of the dialog's own signals, so rejected cannot call onDismiss while this
    // object is being destroyed.
    dialog_->disconnect();
    delete dialog_.data();
}

void DeviceListDialog::build() {
    dialog_ = new QDialog(parent_);
    dialog_->setObjectName("deviceList");
    dialog_->setWindowModality(Qt::WindowModal);
    dialog_->resize(420, 440);
    auto* layout = new QVBoxLayout(dialog_);
    hint_ = new QLabel(dialog_);
    hint_->setWordWrap(true);
    layout->addWidget(hint_);
    list_ = new QListWidget(dialog_);
    list_->setObjectName("devices");
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    layout->addWidget(list_);
    auto* buttons = new QDialogButtonBox(dialog_);
    connectButton_ = buttons->addButton("Connect", QDialogButtonBox::AcceptRole);
    buttons->addButton(QDialogButtonBox::Cancel);
    layout->addWidget(buttons);

    // The dialog is the context object of these connections, so the lambdas holding this go away
    // with it.
    QObject::connect(list_, &QListWidget::itemDoubleClicked, dialog_, [this] { pickSelected(); });
    QObject::connect(list_, &QListWidget::currentItemChanged, dialog_,
                     [this](QListWidgetItem* item) { connectButton_->setEnabled(item != nullptr); });
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog_, [this] { pickSelected(); });
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog_, [this] { dialog_->reject(); });
    QObject::connect(dialog_, &QDialog::rejected, dialog_, [this] {
        if (!closing_ && onDismiss) onDismiss();
    });
}

void DeviceListDialog::show(const std::string& title, const std::vector<ListedDevice>& devices) {
    if (!dialog_) build();
    dialog_->setWindowTitle(QString::fromStdString(title));
    hint_->setText(devices.empty() ? "Looking for devices..." : "Choose a device and press Connect.");
    // The list is filled again as it grows; the selection stays on the same device.
    const QString selected =
        list_->currentItem() ? list_->currentItem()->data(kKeyRole).toString() : QString();
    // Clearing deletes the items, so the selected key has to be copied out before this.
    list_->clear();
    for (const ListedDevice& device : devices) {
        auto* item = new QListWidgetItem(QString::fromStdString(device.name + "\n" + device.detail), list_);
        item->setData(kKeyRole, QString::fromStdString(device.key));
        if (item->data(kKeyRole).toString() == selected) list_->setCurrentItem(item);
    }
    // Reached when nothing was selected or the selected device has gone: with B selected and a new
    // list of A and C, A becomes current.
    if (!list_->currentItem() && list_->count() > 0) list_->setCurrentRow(0);
    connectButton_->setEnabled(list_->currentItem() != nullptr);
    if (!dialog_->isVisible()) dialog_->open();
}

void DeviceListDialog::close() {
    if (!dialog_ || !dialog_->isVisible()) return;
    // reject emits rejected before it returns, so the flag needs to be up only around this call.
    closing_ = true;
    dialog_->reject();
    closing_ = false;
}

bool DeviceListDialog::pick(const std::string& key) {
    // dialog() is null while the dialog is hidden, so rows left from an earlier opening cannot be
    // picked.
    if (!list_ || !dialog()) return false;
    for (int row = 0; row < list_->count(); ++row) {
        if (list_->item(row)->data(kKeyRole).toString().toStdString() != key) continue;
        list_->setCurrentRow(row);
        pickSelected();
        return true;
    }
    return false;
}

void DeviceListDialog::pickSelected() {
    QListWidgetItem* item = list_->currentItem();
    if (!item) return;
    // Copied before closing because onPick may call show again, which would delete the item.
    const std::string key = item->data(kKeyRole).toString().toStdString();
    close();
    if (onPick) onPick(key);
}

}  // namespace pacelink::desktop
