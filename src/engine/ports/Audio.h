#pragma once
// Short sounds. A sound is loaded once and played as often as needed; playing a sound
// that failed to load does nothing.

#include <string>

namespace pacelink::ports {

class Audio {
public:
    using SoundId = int;  // 0 means none
    virtual ~Audio() = default;
    // True where the app may choose how its sounds mix with other apps' audio.
    virtual bool supportsSessionProperty() const = 0;
    // Lets the app's sounds play over other apps' music instead of stopping it.
    virtual void setAmbientMix() = 0;
    virtual SoundId load(const std::string& resourcePath) = 0;
    virtual void play(SoundId sound) = 0;
};

}  // namespace pacelink::ports
