#pragma once
// Short sounds through QSoundEffect. A sound is loaded once and kept for the life of the
// adapter. The app names sounds by resource path ("start.wav"), looked up under the
// resource folder given at construction; a full path is taken as it is. Playing a sound
// that is still loading plays it once it is ready, and playing one that failed to load
// does nothing. The desktop has no audio session to configure, so the mix mode is a
// no-op. Event thread only.

#include <QSoundEffect>
#include <memory>
#include <string>
#include <unordered_map>

#include "engine/ports/Audio.h"

namespace pacelink::desktop {

class QtAudio : public ports::Audio {
public:
    explicit QtAudio(std::string resourceDir) : resourceDir_(std::move(resourceDir)) {}
    QtAudio(const QtAudio&) = delete;
    QtAudio& operator=(const QtAudio&) = delete;

    bool supportsSessionProperty() const override { return false; }
    void setAmbientMix() override {}
    SoundId load(const std::string& resourcePath) override;
    void play(SoundId sound) override;

private:
    std::string resourceDir_;
    SoundId nextId_ = 1;
    std::unordered_map<SoundId, std::unique_ptr<QSoundEffect>> sounds_;
};

}  // namespace pacelink::desktop
