/*
 * Holds sends and downloads in one queue, oldest first, until answer or fail takes the front entry
 * and builds the result its handler expects. Whichever handler is set tells the two kinds apart.
 * Results carry either a status or a transport error, and a download's body reaches the disk
 * through files_.
 */
#include "engine/headless/ScriptedHttp.h"

#include <utility>

namespace pacelink::virtualports {

void ScriptedHttp::send(const ports::HttpRequest& request, ResponseHandler onAnswer) {
    requests.push_back(request);
    // Queued before the observer is told, so pendingCount already includes this request when
    // onRequest runs.
    pending_.push_back(Pending{request, "", std::move(onAnswer), nullptr});
    if (onRequest) onRequest(request, "");
}

void ScriptedHttp::download(const std::string& url, const std::string& destinationPath, int timeoutMs,
                            DownloadHandler onDone) {
    ports::HttpRequest request;
    request.url = url;
    request.timeoutMs = timeoutMs;
    requests.push_back(request);
    pending_.push_back(Pending{request, destinationPath, nullptr, std::move(onDone)});
    if (onRequest) onRequest(request, destinationPath);
}

bool ScriptedHttp::answer(int status, const std::string& body) {
    if (pending_.empty()) return false;
    Pending next = std::move(pending_.front());
    // Removed before its handler runs, so a handler that makes a new request adds it behind those
    // still waiting.
    pending_.pop_front();
    if (next.onDownload) {
        ports::DownloadResult result;
        result.outcome = ports::HttpOutcome::Answered;
        result.status = status;
        // Other statuses, such as 404, still count as Answered but write no file. With 200 the
        // file is written before the handler runs, and a failed write reaches it as saved false
        // with the error.
        if (status == 200) {
            const ports::FileStatus written = files_.write(next.downloadPath, body);
            result.saved = written.ok;
            result.error = written.error;
        }
        guard_.run([&] { next.onDownload(result); });
    } else if (next.onAnswer) {
        ports::HttpResponse response;
        response.outcome = ports::HttpOutcome::Answered;
        response.status = status;
        response.body = body;
        guard_.run([&] { next.onAnswer(response); });
    }
    return true;
}

// Consumes one entry as answer does, but leaves the status unset and touches no file; a request
// without a handler is still used up and gives true.
bool ScriptedHttp::fail(ports::HttpOutcome outcome, const std::string& error) {
    if (pending_.empty()) return false;
    Pending next = std::move(pending_.front());
    pending_.pop_front();
    if (next.onDownload) {
        ports::DownloadResult result;
        result.outcome = outcome;
        result.error = error;
        guard_.run([&] { next.onDownload(result); });
    } else if (next.onAnswer) {
        ports::HttpResponse response;
        response.outcome = outcome;
        response.error = error;
        guard_.run([&] { next.onAnswer(response); });
    }
    return true;
}

}  // namespace pacelink::virtualports
