#pragma once
// HTTP over QNetworkAccessManager, on the thread that runs the Qt event loop.
//
// Every request ends in exactly one call of its handler, through the error guard, on the
// event thread and never before `send` or `download` has returned. The time-out is hard:
// a timer aborts the reply when it passes, whatever is still arriving (Qt's own transfer
// time-out measures only silence). Qt reports a time-out and an abort alike as a
// cancelled operation, so each exchange keeps a flag to tell its own time-out apart.
//
// A download writes through QSaveFile and commits only a complete 200 answer, so a
// time-out, a failure or another status leaves the destination as it was.
//
// Destroying the adapter cancels what is pending without calling the handlers. It never
// writes request addresses or bodies to the log, since they can carry keys and passwords.

#include <QNetworkAccessManager>
#include <QObject>
#include <memory>

#include "engine/ports/ErrorGuard.h"
#include "engine/ports/Http.h"

namespace pacelink::desktop {

class QtHttp : public ports::Http {
public:
    explicit QtHttp(ports::ErrorGuard& guard);
    ~QtHttp() override;
    QtHttp(const QtHttp&) = delete;
    QtHttp& operator=(const QtHttp&) = delete;

    void send(const ports::HttpRequest& request, ResponseHandler onAnswer) override;
    void download(const std::string& url, const std::string& destinationPath, int timeoutMs,
                  DownloadHandler onDone) override;

private:
    ports::ErrorGuard& guard_;
    // Parent of every exchange in flight, so that destruction can silence them all first.
    QObject exchanges_;
    QNetworkAccessManager manager_;
};

}  // namespace pacelink::desktop
