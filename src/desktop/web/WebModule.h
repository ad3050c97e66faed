#pragma once
// The one entry of the web engine module that the app looks up by name when it opens the
// module: it makes a QtWebView over `host` and hands it to the caller, who owns it. The
// guard and the log must outlive the view. Event thread only.

#include <QWidget>

#include "engine/ports/ErrorGuard.h"
#include "engine/ports/Log.h"
#include "engine/ports/WebView.h"

// The name the loader resolves.
#define PACELINK_WEB_MODULE_ENTRY "pacelinkCreateWebView"

extern "C" {
using PacelinkCreateWebView = pacelink::ports::WebView* (*)(pacelink::ports::ErrorGuard& guard,
                                                            pacelink::ports::Log& log, QWidget* host);
Q_DECL_EXPORT pacelink::ports::WebView* pacelinkCreateWebView(pacelink::ports::ErrorGuard& guard,
                                                              pacelink::ports::Log& log, QWidget* host);
}
