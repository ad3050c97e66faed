#pragma once
// The web view over the content area: a QWebEngineView that covers the host widget and
// shows a local page. Each navigation the page starts is checked by classifyNavigation:
// the page's two answers (road://ok?... and exit://finish?...) go to the app's handler and
// the page stays put; other custom addresses are refused and logged by scheme only;
// ordinary addresses load. The handler runs through the error guard from the event loop,
// never inside Chromium's navigation callback, so it may close the view; an answer still
// on its way when the view is closed or shown again is dropped. Event thread only.
//
// This is the web engine module, libpacelink-web, which the app opens only when it first
// shows a page (desktop/shell/LazyWebView.h); prepareWebEngine() must have run before the
// QApplication was made.

#include <QObject>
#include <QPointer>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QWidget>
#include <cstdint>

#include "engine/ports/ErrorGuard.h"
#include "engine/ports/Log.h"
#include "engine/ports/WebView.h"

namespace pacelink::desktop {

// The page that stops the navigations the app wants and reports them.
class PlanningPage : public QWebEnginePage {
public:
    using AnswerHandler = std::function<void(const std::string& url)>;

    PlanningPage(QObject* parent, ports::Log& log, AnswerHandler onAnswer);

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;

private:
    ports::Log& log_;
    AnswerHandler onAnswer_;
};

class QtWebView : public QObject, public ports::WebView {
public:
    QtWebView(ports::ErrorGuard& guard, ports::Log& log, QWidget* host);
    ~QtWebView() override;

    void show(const std::string& filePath, const std::string& query, NavigationHandler onNavigate) override;
    void close() override;

    // The view while one is shown, or nothing.
    QWebEngineView* view() const { return view_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void answer(std::uint64_t generation, const std::string& url);

    ports::ErrorGuard& guard_;
    ports::Log& log_;
    QPointer<QWidget> host_;
    QPointer<QWebEngineView> view_;
    NavigationHandler onNavigate_;
    // Moves on with every show and close, so late answers of an earlier page are dropped.
    std::uint64_t generation_ = 0;
};

}  // namespace pacelink::desktop
