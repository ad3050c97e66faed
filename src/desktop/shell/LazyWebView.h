#pragma once
// The app's web view, which brings in Qt WebEngine (Chromium, tens of megabytes resident)
// only when a page is first shown: until then the engine's libraries are not even mapped.
// The first show opens the web engine module (libpacelink-web, see desktop/web/WebModule.h)
// and makes the real view; every later call goes to that view, which stays for the rest of
// the run, as the engine cannot be unloaded safely. A module that cannot be opened is one
// warning in the log and a page not shown; the next show tries again. Event thread only.

#include <QLibrary>
#include <QPointer>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "engine/ports/ErrorGuard.h"
#include "engine/ports/Log.h"
#include "engine/ports/WebView.h"

namespace pacelink::desktop {

// Where the module may lie for an executable in `executableDir`: beside it in the build
// tree, then in the installed library folder beside its bin folder.
std::vector<std::string> webModuleCandidates(const std::string& executableDir);

class LazyWebView : public ports::WebView {
public:
    LazyWebView(ports::ErrorGuard& guard, ports::Log& log, QWidget* host,
                std::vector<std::string> modulePaths);
    ~LazyWebView() override;

    void show(const std::string& filePath, const std::string& query, NavigationHandler onNavigate) override;
    void close() override;

    // The real view once the module is open, or nothing.
    ports::WebView* loaded() const { return view_.get(); }

private:
    bool open();

    ports::ErrorGuard& guard_;
    ports::Log& log_;
    QPointer<QWidget> host_;
    std::vector<std::string> modulePaths_;
    QLibrary module_;
    std::unique_ptr<ports::WebView> view_;
};

}  // namespace pacelink::desktop
