#pragma once
// HTTP answered from the test: each request is recorded and waits in a queue until the
// owner answers the oldest one. Answers are delivered through the error guard, after the
// call that made the request has returned, as a real network's would be.

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "engine/ports/ErrorGuard.h"
#include "engine/ports/Files.h"
#include "engine/ports/Http.h"

namespace pacelink::virtualports {

class ScriptedHttp : public ports::Http {
public:
    struct Pending {
        ports::HttpRequest request;
        std::string downloadPath;  // not empty for a download
        ResponseHandler onAnswer;
        DownloadHandler onDownload;
    };

    ScriptedHttp(ports::ErrorGuard& guard, ports::Files& files) : guard_(guard), files_(files) {}

    void send(const ports::HttpRequest& request, ResponseHandler onAnswer) override;
    void download(const std::string& url, const std::string& destinationPath, int timeoutMs,
                  DownloadHandler onDone) override;

    // Answers the oldest pending request; false when none is pending. A download answered
    // with 200 writes the body to its destination file.
    bool answer(int status, const std::string& body);
    // Ends the oldest pending request with a time-out, or with a transport failure.
    bool fail(ports::HttpOutcome outcome, const std::string& error = "");

    std::size_t pendingCount() const { return pending_.size(); }
    std::vector<ports::HttpRequest> requests;  // every request, in the order made
    // Called as each request goes out; a download also names the file it goes to.
    std::function<void(const ports::HttpRequest&, const std::string& downloadPath)> onRequest;

private:
    ports::ErrorGuard& guard_;
    ports::Files& files_;
    std::deque<Pending> pending_;
};

}  // namespace pacelink::virtualports
