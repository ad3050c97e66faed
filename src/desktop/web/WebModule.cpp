/*
 * Allocates the view with plain new and returns it through the port's interface, keeping no
 * pointer to it.
 */
#include "desktop/web/WebModule.h"

#include "desktop/web/QtWebView.h"

extern "C" pacelink::ports::WebView* pacelinkCreateWebView(pacelink::ports::ErrorGuard& guard,
                                                           pacelink::ports::Log& log, QWidget* host) {
    return new pacelink::desktop::QtWebView(guard, log, host);
}
