#pragma once
// The platform around the app: system events and keys, device and locale information,
// and the few switches of the phone's chrome. Listeners are called on the event thread.

#include <functional>
#include <string>

namespace pacelink::ports {

enum class SystemEvent { Start, Suspend, Resume, Exit };
enum class KeyPhase { Down, Up };
enum class StatusBar { Hidden, Shown };
enum class IdleTimer { Enabled, Disabled };

struct KeyEvent {
    KeyPhase phase = KeyPhase::Down;
    std::string keyName;
};

struct PixelSize {
    int width = 0;
    int height = 0;
};

class System {
public:
    using EventListener = std::function<void(SystemEvent)>;
    // Returns true when the key was handled, so the platform does nothing more with it.
    using KeyListener = std::function<bool(const KeyEvent&)>;

    virtual ~System() = default;

    virtual void setEventListener(EventListener listener) = 0;
    virtual void setKeyListener(KeyListener listener) = 0;

    virtual void setStatusBar(StatusBar state) = 0;
    virtual void setIdleTimer(IdleTimer state) = 0;
    // "lowProfile", "immersiveSticky" and the like; a no-op where there is no such UI.
    virtual void setSystemUiVisibility(const std::string& mode) = 0;
    virtual void requestPermission(const std::string& permission) = 0;
    virtual void requestExit() = 0;

    virtual std::string model() const = 0;        // such as "iPhone", "Desktop"
    virtual std::string environment() const = 0;  // "device" or "simulator"
    virtual int androidApiLevel() const = 0;      // 0 where not Android
    virtual PixelSize pixelSize() const = 0;
    virtual std::string localeIdentifier() const = 0;  // such as "zh_TW"
    virtual std::string language() const = 0;          // such as "de"
    virtual std::string country() const = 0;           // such as "CN"
};

}  // namespace pacelink::ports
