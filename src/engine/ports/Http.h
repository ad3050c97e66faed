#pragma once
// Asynchronous HTTP. Every answer, including a time-out or a transport failure, arrives
// exactly once on the event thread, after the call has returned.

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace pacelink::ports {

enum class HttpMethod { Get, Post };

enum class HttpOutcome {
    Answered,   // the server answered; `status` holds its code
    TimedOut,   // no complete answer within the time-out
    Failed,     // the transport failed (no route, refused, reset, bad address)
};

using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

struct HttpRequest {
    HttpMethod method = HttpMethod::Get;
    std::string url;
    HttpHeaders headers;
    std::string body;
    int timeoutMs = 30000;
};

struct HttpResponse {
    HttpOutcome outcome = HttpOutcome::Failed;
    int status = 0;
    std::string body;
    std::string error;  // the transport's message when not answered
};

struct [[nodiscard]] DownloadResult {
    HttpOutcome outcome = HttpOutcome::Failed;
    int status = 0;
    std::string error;
    // True only for a complete 200 answer that is now in the destination file; a
    // time-out or a failure never leaves a partial file there.
    bool saved = false;
};

class Http {
public:
    using ResponseHandler = std::function<void(const HttpResponse&)>;
    using DownloadHandler = std::function<void(const DownloadResult&)>;

    virtual ~Http() = default;
    virtual void send(const HttpRequest& request, ResponseHandler onAnswer) = 0;
    virtual void download(const std::string& url, const std::string& destinationPath, int timeoutMs,
                          DownloadHandler onDone) = 0;
};

}  // namespace pacelink::ports
