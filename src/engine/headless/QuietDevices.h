#pragma once
// The headless web view, location and audio: they record what the app asks of them and
// answer from the owner. A web view's navigations are raised by the owner; a location
// request is answered with the fix set beforehand, through the scheduler, as a real source
// answers later.

#include <optional>
#include <string>
#include <vector>

#include "engine/ports/Audio.h"
#include "engine/ports/ErrorGuard.h"
#include "engine/ports/Location.h"
#include "engine/ports/Scheduler.h"
#include "engine/ports/WebView.h"

namespace pacelink::virtualports {

class RecordingWebView : public ports::WebView {
public:
    explicit RecordingWebView(ports::ErrorGuard& guard) : guard_(guard) {}

    void show(const std::string& filePath, const std::string& query, NavigationHandler onNavigate) override {
        shownFile = filePath;
        shownQuery = query;
        isOpen = true;
        onNavigate_ = std::move(onNavigate);
    }
    void close() override { isOpen = false; }

    // The page navigates to `url`; returns whether the app took the navigation over.
    bool navigate(const std::string& url) {
        bool taken = false;
        if (isOpen && onNavigate_) guard_.run([&] { taken = onNavigate_(url); });
        return taken;
    }

    std::string shownFile;
    std::string shownQuery;
    bool isOpen = false;

private:
    ports::ErrorGuard& guard_;
    NavigationHandler onNavigate_;
};

class FixedLocation : public ports::Location {
public:
    explicit FixedLocation(ports::Scheduler& scheduler) : scheduler_(scheduler) {}

    void requestFix(int /*timeoutMs*/, FixHandler onFix) override {
        ++requests;
        scheduler_.after(0, [fix = fix, onFix = std::move(onFix)] { onFix(fix); });
    }

    std::optional<ports::LocationFix> fix;
    int requests = 0;

private:
    ports::Scheduler& scheduler_;
};

class RecordingAudio : public ports::Audio {
public:
    bool supportsSessionProperty() const override { return false; }
    void setAmbientMix() override { ambient = true; }
    SoundId load(const std::string& resourcePath) override {
        loaded.push_back(resourcePath);
        return static_cast<SoundId>(loaded.size());
    }
    void play(SoundId sound) override {
        if (sound > 0 && sound <= static_cast<SoundId>(loaded.size())) played.push_back(loaded[sound - 1]);
    }

    bool ambient = false;
    std::vector<std::string> loaded;
    std::vector<std::string> played;
};

}  // namespace pacelink::virtualports
