#include "desktop/web/QtWebView.h"

#include <QEvent>
#include <QTimer>
#include <QUrl>
#include <QWebEngineSettings>
#include <utility>

#include "desktop/adapters/NavigationFilter.h"

namespace pacelink::desktop {

PlanningPage::PlanningPage(QObject* parent, ports::Log& log, AnswerHandler onAnswer)
    : QWebEnginePage(parent), log_(log), onAnswer_(std::move(onAnswer)) {
    // Without this, a navigation that a script starts toward road:// or exit:// is
    // dropped by Chromium before it ever reaches acceptNavigationRequest.
    settings()->setUnknownUrlSchemePolicy(QWebEngineSettings::AllowAllUnknownUrlSchemes);
    // The planning pages are local files that load the map services' scripts.
    settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, true);
}

bool PlanningPage::acceptNavigationRequest(const QUrl& url, NavigationType, bool) {
    const std::string address = url.toEncoded().toStdString();
    switch (classifyNavigation(address)) {
        case Navigation::Load:
            return true;
        case Navigation::Intercept:
            if (onAnswer_) onAnswer_(address);
            return false;
        case Navigation::Refuse:
            // Only the scheme: the rest of the address is the page's data.
            log_.write("web view: refused a navigation to a " + url.scheme().toStdString() + " address");
            return false;
    }
    return false;
}

QtWebView::QtWebView(ports::ErrorGuard& guard, ports::Log& log, QWidget* host)
    : guard_(guard), log_(log), host_(host) {
    if (host_) host_->installEventFilter(this);
}

QtWebView::~QtWebView() {
    if (host_) host_->removeEventFilter(this);
    close();
}

void QtWebView::show(const std::string& filePath, const std::string& query, NavigationHandler onNavigate) {
    const std::uint64_t generation = ++generation_;
    onNavigate_ = std::move(onNavigate);
    if (!view_) view_ = new QWebEngineView(host_);
    // A fresh page for every show, so that its answers carry this show's generation; the
    // view deletes the page it replaces.
    view_->setPage(new PlanningPage(view_, log_, [this, generation](const std::string& url) {
        // Chromium is in the middle of its navigation here: answer from the loop.
        QTimer::singleShot(0, this, [this, generation, url] { answer(generation, url); });
    }));
    QUrl url = QUrl::fromLocalFile(QString::fromStdString(filePath));
    if (!query.empty()) url.setQuery(QString::fromStdString(query));
    if (host_) view_->setGeometry(host_->rect());
    view_->load(url);
    view_->show();
    view_->raise();
}

void QtWebView::close() {
    ++generation_;
    onNavigate_ = nullptr;
    if (!view_) return;
    view_->hide();
    // Deleted from the loop: close may be called from the page's own answer.
    view_->deleteLater();
    view_ = nullptr;
}

bool QtWebView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == host_ && event->type() == QEvent::Resize && view_) view_->setGeometry(host_->rect());
    return false;
}

void QtWebView::answer(std::uint64_t generation, const std::string& url) {
    if (generation != generation_ || !onNavigate_) return;
    // A copy, since the handler may close the view and with it `onNavigate_`.
    NavigationHandler handler = onNavigate_;
    guard_.run([&] { handler(url); });
}

}  // namespace pacelink::desktop
