#pragma once
// What the web engine needs of the process before the QApplication is made, set without
// loading the engine itself, which is loaded only when a page is first shown (see
// desktop/shell/LazyWebView.h): Chromium's sandbox cannot start for the root user, so it
// is switched off for root only, and the engine's contexts must be shared with the
// widgets' OpenGL. Main thread, before the QApplication.

namespace pacelink::desktop {

void prepareWebEngine();

}  // namespace pacelink::desktop
