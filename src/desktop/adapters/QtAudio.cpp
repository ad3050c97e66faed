/*
 * Keeps loaded effects in a map under ids from a rising counter; `play` looks an id up there, and
 * loading one path twice gives two ids.
 */
#include "desktop/adapters/QtAudio.h"

#include <QUrl>

namespace pacelink::desktop {

QtAudio::SoundId QtAudio::load(const std::string& resourcePath) {
    auto effect = std::make_unique<QSoundEffect>();
    // With folder "/res", "start.wav" becomes "/res/start.wav"; an empty path stays empty.
    const std::string file = resourcePath.empty() || resourcePath.front() == '/'
                                 ? resourcePath
                                 : resourceDir_ + "/" + resourcePath;
    effect->setSource(QUrl::fromLocalFile(QString::fromStdString(file)));
    const SoundId id = nextId_++;
    sounds_.emplace(id, std::move(effect));
    return id;
}

void QtAudio::play(SoundId sound) {
    auto found = sounds_.find(sound);
    if (found == sounds_.end() || found->second->status() == QSoundEffect::Error) return;
    found->second->play();
}

}  // namespace pacelink::desktop
