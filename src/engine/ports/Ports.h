#pragma once
// The set of ports that an app is built on. The owner (a test fixture, the scripted
// driver or the desktop shell) creates the adapters and keeps them alive for as long as
// the app lives; the app only holds references.

#include "engine/ports/Audio.h"
#include "engine/ports/Bridge.h"
#include "engine/ports/Clock.h"
#include "engine/ports/ErrorGuard.h"
#include "engine/ports/Files.h"
#include "engine/ports/Http.h"
#include "engine/ports/Location.h"
#include "engine/ports/Log.h"
#include "engine/ports/NativeAlert.h"
#include "engine/ports/Scheduler.h"
#include "engine/ports/System.h"
#include "engine/ports/TextField.h"
#include "engine/ports/WebView.h"

namespace pacelink::ports {

struct Ports {
    Scheduler& scheduler;
    Clock& clock;
    Log& log;
    Bridge& bridge;
    Http& http;
    Files& files;
    NativeAlert& alert;
    TextFields& textFields;
    WebView& webView;
    Location& location;
    Audio& audio;
    System& system;
    // The guard that every dispatched callback runs in; the stage's touches use it too.
    ErrorGuard& guard;
};

}  // namespace pacelink::ports
