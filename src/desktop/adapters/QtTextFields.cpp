/*
 * Creates line editors over a host widget and keeps them in step with its size. `create` gives the
 * caller a shared pointer and keeps only a weak one, so a field lives as long as its owner wants
 * and the loops here skip the dropped ones. A resize of the host reaches `relayout`, which has
 * each live field recompute its rectangle and font. Editor signals and focus events meet in
 * `raise`, which reads the text and calls the listener under the error guard; `remove` clears both
 * listener and editor, which closes that path for good.
 */
#include "desktop/adapters/QtTextFields.h"

#include <QEvent>
#include <algorithm>
#include <cmath>
#include <utility>

namespace pacelink::desktop {

QtTextFields::QtTextFields(ports::ErrorGuard& guard, QWidget* host, Placement placement)
    : guard_(guard), host_(host), placement_(std::move(placement)) {
    if (host_) host_->installEventFilter(this);
}

QtTextFields::~QtTextFields() {
    // `host_` is a QPointer, so it reads as null when the host widget was destroyed first.
    if (host_) host_->removeEventFilter(this);
}

std::shared_ptr<ports::TextField> QtTextFields::create(const ports::TextFieldSpec& fieldOptions,
                                                       ports::TextField::Listener listener) {
    // Entries of dropped fields are swept only here, so the list does not grow with each field
    // ever made.
    std::erase_if(fields_, [](const std::weak_ptr<QtTextField>& field) { return field.expired(); });
    auto field = std::make_shared<QtTextField>(guard_, host_, fieldOptions, std::move(listener));
    field->place(placement_);
    fields_.push_back(field);
    return field;
}

void QtTextFields::clearFocus() {
    for (const auto& weak : fields_) {
        if (auto field = weak.lock()) field->dropFocus();
    }
}

void QtTextFields::relayout() {
    for (const auto& weak : fields_) {
        if (auto field = weak.lock()) field->place(placement_);
    }
}

bool QtTextFields::eventFilter(QObject* watched, QEvent* event) {
    if (watched == host_ && event->type() == QEvent::Resize) relayout();
    // False lets the event go on to the widget: the filter only observes.
    return false;
}

QtTextField::QtTextField(ports::ErrorGuard& guard, QWidget* host, ports::TextFieldSpec fieldOptions,
                         Listener listener)
    : guard_(guard), spec_(std::move(fieldOptions)), listener_(std::move(listener)) {
    editor_ = new QLineEdit(host);
    editor_->setObjectName(QString::fromStdString(spec_.name));
    editor_->setText(QString::fromStdString(spec_.text));
    editor_->setPlaceholderText(QString::fromStdString(spec_.placeholder));
    editor_->setAlignment(spec_.align == ports::TextFieldAlign::Center ? Qt::AlignCenter
                                                                       : Qt::AlignLeft | Qt::AlignVCenter);
    editor_->setEchoMode(spec_.kind == ports::TextFieldKind::Secure ? QLineEdit::Password
                                                                    : QLineEdit::Normal);
    editor_->installEventFilter(this);
    QObject::connect(editor_, &QLineEdit::textEdited, this,
                     [this] { raise(ports::TextFieldPhase::Editing); });
    QObject::connect(editor_, &QLineEdit::returnPressed, this,
                     [this] { raise(ports::TextFieldPhase::Submitted); });
    // A child added to a parent that is already visible stays hidden until it is shown.
    editor_->show();
}

QtTextField::~QtTextField() {
    remove();
}

std::string QtTextField::text() const {
    return editor_ ? editor_->text().toStdString() : lastText_;
}

void QtTextField::setText(const std::string& text) {
    if (editor_) {
        editor_->setText(QString::fromStdString(text));
    } else {
        lastText_ = text;
    }
}

void QtTextField::setVisible(bool visible) {
    if (editor_) editor_->setVisible(visible);
}

// A second call, such as the destructor's after an explicit `remove`, stops at the null editor, so
// `lastText_` keeps what was saved first.
void QtTextField::remove() {
    listener_ = nullptr;
    if (!editor_) return;
    lastText_ = editor_->text().toStdString();
    editor_->removeEventFilter(this);
    editor_->disconnect(this);
    editor_->hide();
    // Deleted later: the call may come from inside one of the editor's own signals.
    editor_->deleteLater();
    editor_ = nullptr;
}

void QtTextField::place(const QtTextFields::Placement& placement) {
    if (!editor_ || !placement) return;
    const QRect rect = placement(spec_);
    editor_->setGeometry(rect);
    // Both values must be positive: the height is a divisor, and a zero font size leaves the
    // editor's own font. With a height of 40, a font size of 16 and a rectangle 80 pixels high,
    // the scale is 2 and the font 32 pixels. The floor of 1 is there because Qt rejects a pixel
    // size of zero.
    if (spec_.height > 0 && spec_.fontSize > 0) {
        QFont font = editor_->font();
        const double scale = rect.height() / spec_.height;
        font.setPixelSize(std::max(1, static_cast<int>(std::lround(spec_.fontSize * scale))));
        editor_->setFont(font);
    }
}

void QtTextField::dropFocus() {
    // Clearing the focus sends a FocusOut through `eventFilter`, so the listener hears Ended here
    // too.
    if (editor_ && editor_->hasFocus()) editor_->clearFocus();
}

bool QtTextField::eventFilter(QObject* watched, QEvent* event) {
    if (watched == editor_) {
        if (event->type() == QEvent::FocusIn) raise(ports::TextFieldPhase::Began);
        if (event->type() == QEvent::FocusOut) raise(ports::TextFieldPhase::Ended);
    }
    return false;
}

void QtTextField::raise(ports::TextFieldPhase phase) {
    if (!listener_ || !editor_) return;
    const std::string current = editor_->text().toStdString();
    // A copy, because the listener may remove this field and with it `listener_`.
    Listener listener = listener_;
    guard_.run([&] { listener(phase, current); });
}

}  // namespace pacelink::desktop
