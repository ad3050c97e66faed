#include "desktop/shell/LazyWebView.h"

#include <QFileInfo>

#include "desktop/web/WebModule.h"

namespace pacelink::desktop {

std::vector<std::string> webModuleCandidates(const std::string& executableDir) {
    // Without a folder the candidates would become paths from the file system root, so there are
    // none.
    if (executableDir.empty()) return {};
    return {executableDir + "/" PACELINK_WEB_MODULE_FILE, executableDir + "/" PACELINK_WEB_MODULE_FROM_BIN};
}

LazyWebView::LazyWebView(ports::ErrorGuard& guard, ports::Log& log, QWidget* host,
                         std::vector<std::string> modulePaths)
    : guard_(guard), log_(log), host_(host), modulePaths_(std::move(modulePaths)) {}

// The view goes first; the module stays mapped, since Chromium's threads may still run.
LazyWebView::~LazyWebView() = default;

bool LazyWebView::open() {
    if (view_) return true;
    std::string tried;
    for (const std::string& path : modulePaths_) {
        if (!QFileInfo::exists(QString::fromStdString(path))) {
            tried += (tried.empty() ? "" : ", ") + path + " (missing)";
            continue;
        }
        // The one QLibrary serves each path in turn. resolve() loads the library itself, so a
        // failed load and a missing entry point both give null here, and errorString() says which
        // it was.
        module_.setFileName(QString::fromStdString(path));
        const auto create =
            reinterpret_cast<PacelinkCreateWebView>(module_.resolve(PACELINK_WEB_MODULE_ENTRY));
        if (!create) {
            tried += (tried.empty() ? "" : ", ") + module_.errorString().toStdString();
            continue;
        }
        view_.reset(create(guard_, log_, host_));
        log_.write("web view: the web engine is loaded from " + path);
        return true;
    }
    log_.warning("web view: the web engine module cannot be opened (" +
                 (tried.empty() ? "no place to look" : tried) + "), so the page is not shown");
    return false;
}

void LazyWebView::show(const std::string& filePath, const std::string& query, NavigationHandler onNavigate) {
    if (!open()) return;
    view_->show(filePath, query, std::move(onNavigate));
}

void LazyWebView::close() {
    if (view_) view_->close();
}

}  // namespace pacelink::desktop
