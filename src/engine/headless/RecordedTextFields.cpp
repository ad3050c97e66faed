/*
 * Hands the app a field it owns and keeps a weak reference under the field's name, so that type
 * can find it later and play a user's edit through its listener.
 */
#include "engine/headless/RecordedTextFields.h"

namespace pacelink::virtualports {

std::shared_ptr<ports::TextField> RecordedTextFields::create(const ports::TextFieldSpec& fieldOptions,
                                                             ports::TextField::Listener listener) {
    auto field = std::make_shared<RecordedTextField>(fieldOptions, std::move(listener));
    fields_.emplace(fieldOptions.name, field);
    return field;
}

std::shared_ptr<RecordedTextField> RecordedTextFields::find(const std::string& name) const {
    std::shared_ptr<RecordedTextField> newest;
    auto [first, last] = fields_.equal_range(name);
    for (auto it = first; it != last; ++it) {
        // Equal names stay in insertion order, so the last match is the newest; fields the app has
        // dropped or removed are passed over.
        if (auto field = it->second.lock(); field && !field->isRemoved) newest = field;
    }
    return newest;
}

bool RecordedTextFields::type(const std::string& name, const std::string& text, Finish finish) {
    auto field = find(name);
    if (!field) return false;
    auto raise = [&](ports::TextFieldPhase phase) {
        // Checked anew for each phase, since the listener may remove the field midway; later
        // phases are then silent, yet type still returns true.
        if (field->listener && !field->isRemoved) guard_.run([&] { field->listener(phase, field->text()); });
    };
    raise(ports::TextFieldPhase::Began);
    field->setText(text);
    raise(ports::TextFieldPhase::Editing);
    if (finish == Finish::Submit) raise(ports::TextFieldPhase::Submitted);
    raise(ports::TextFieldPhase::Ended);
    return true;
}

}  // namespace pacelink::virtualports
