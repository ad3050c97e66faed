#include "desktop/adapters/QtAlerts.h"

#include <QAbstractButton>
#include <QPushButton>
#include <memory>

namespace pacelink::desktop {

QtAlerts::QtAlerts(ports::ErrorGuard& guard, QWidget* parent) : guard_(guard), parent_(parent) {}

QtAlerts::~QtAlerts() {
    // An open dialog must not call back into an adapter that is gone.
    for (const QPointer<QMessageBox>& box : open_) {
        if (!box) continue;
        box->disconnect();
        box->hide();
        box->deleteLater();
    }
}

void QtAlerts::show(const std::string& title, const std::string& message,
                    const std::vector<std::string>& buttons, ButtonHandler onButton) {
    std::erase_if(open_, [](const QPointer<QMessageBox>& box) { return box.isNull(); });
    auto* box = new QMessageBox(parent_);
    open_.emplace_back(box);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowTitle(QString::fromStdString(title));
    box->setText(QString::fromStdString(title));
    box->setInformativeText(QString::fromStdString(message));
    const std::vector<std::string> labels = buttons.empty() ? std::vector<std::string>{"OK"} : buttons;
    QPushButton* last = nullptr;
    for (std::size_t i = 0; i < labels.size(); ++i) {
        last = box->addButton(QString::fromStdString(labels[i]), QMessageBox::ActionRole);
        last->setProperty("alertIndex", static_cast<int>(i + 1));
    }
    box->setEscapeButton(last);
    box->setDefaultButton(last);
    auto handler = std::make_shared<ButtonHandler>(std::move(onButton));
    QObject::connect(box, &QMessageBox::buttonClicked, box, [this, handler](QAbstractButton* button) {
        const int index = button ? button->property("alertIndex").toInt() : 0;
        if (index <= 0 || !*handler) return;
        // The handler is taken first so that a second click, or one from inside the
        // handler, cannot answer the same alert twice.
        ButtonHandler answer = std::move(*handler);
        *handler = nullptr;
        guard_.run([&] { answer(index); });
    });
    box->open();
}

}  // namespace pacelink::desktop
