#include "desktop/adapters/QtHttp.h"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSaveFile>
#include <QTimer>
#include <QUrl>
#include <utility>

namespace pacelink::desktop {

namespace {

// Errors that Qt raises for an answer the server did give, such as 404 or 500; the
// status code then is the answer. Every other error means no complete answer arrived.
bool isServerAnswer(QNetworkReply::NetworkError error) {
    using E = QNetworkReply;
    if (error == E::NoError || error == E::ProtocolInvalidOperationError) return true;
    if (error >= E::ContentAccessDenied && error <= E::UnknownContentError)
        return error != E::ContentReSendError;
    return error >= E::InternalServerError && error <= E::UnknownServerError;
}

bool hasHeader(const ports::HttpHeaders& headers, const char* name) {
    for (const auto& header : headers) {
        if (QString::fromStdString(header.first).compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// The parsed address, or an empty URL when it is not a usable http or https address.
QUrl webAddress(const std::string& text) {
    QUrl url(QString::fromStdString(text));
    const QString scheme = url.scheme();
    if (!url.isValid() || url.host().isEmpty() || (scheme != "http" && scheme != "https")) return {};
    return url;
}

// One request in flight. It owns its reply, delivers its result once and then deletes
// itself; `silence` stops the delivery when the adapter goes away first.
class Exchange : public QObject {
public:
    Exchange(QObject* parent, ports::ErrorGuard& guard) : QObject(parent), guard_(guard) {
        deadline_.setSingleShot(true);
    }
    ~Exchange() override {
        if (reply_) reply_->disconnect(this);
    }

    void expectText(ports::Http::ResponseHandler handler) {
        expect_ = Expect::Text;
        onAnswer_ = std::move(handler);
    }
    void expectFile(const std::string& path, ports::Http::DownloadHandler handler) {
        expect_ = Expect::File;
        path_ = QString::fromStdString(path);
        onDone_ = std::move(handler);
    }

    void start(QNetworkReply* reply, int timeoutMs) {
        reply_ = reply;
        reply->setParent(this);
        connect(reply, &QNetworkReply::readyRead, this, [this] { takeAvailable(); });
        connect(reply, &QNetworkReply::finished, this, [this] { complete(); });
        if (timeoutMs > 0) {
            connect(&deadline_, &QTimer::timeout, this, [this] {
                timedOut_ = true;
                if (reply_) reply_->abort();
            });
            deadline_.start(timeoutMs);
        }
    }

    // Ends a request that never reached the network.
    void failLater(const std::string& error) {
        failure_ = error;
        deliverLater(ports::HttpOutcome::Failed, 0);
    }

    void silence() { silenced_ = true; }

private:
    int status() const {
        const QVariant code = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        return code.isValid() ? code.toInt() : 0;
    }

    void takeAvailable() {
        // An aborted reply is closed, and reading it would only raise Qt's warning.
        if (!reply_ || !reply_->isOpen()) return;
        const QByteArray chunk = reply_->readAll();
        if (expect_ == Expect::Text) {
            body_ += chunk;
            return;
        }
        // Only a 200 answer is kept; the bytes of any other answer are thrown away.
        if (status() != 200 || chunk.isEmpty() || !failure_.empty()) return;
        if (!file_) {
            file_ = std::make_unique<QSaveFile>(path_);
            if (!file_->open(QIODevice::WriteOnly)) {
                failure_ = file_->errorString().toStdString();
                return;
            }
        }
        if (file_->write(chunk) != chunk.size()) failure_ = file_->errorString().toStdString();
    }

    void complete() {
        if (completed_ || !reply_) return;
        completed_ = true;
        deadline_.stop();
        takeAvailable();
        const int code = status();
        if (timedOut_) {
            failure_ = "timed out";
            deliverLater(ports::HttpOutcome::TimedOut, code);
        } else if (isServerAnswer(reply_->error()) && code != 0) {
            deliverLater(ports::HttpOutcome::Answered, code);
        } else {
            failure_ = reply_->errorString().toStdString();
            deliverLater(ports::HttpOutcome::Failed, code);
        }
    }

    // The handler runs from the event loop, never inside a Qt signal of the reply and
    // never inside the call that made the request.
    void deliverLater(ports::HttpOutcome outcome, int code) {
        QTimer::singleShot(0, this, [this, outcome, code] {
            if (expect_ == Expect::Text) {
                deliverText(outcome, code);
            } else {
                deliverFile(outcome, code);
            }
            deleteLater();
        });
    }

    void deliverText(ports::HttpOutcome outcome, int code) {
        ports::HttpResponse response;
        response.outcome = outcome;
        response.status = code;
        if (outcome == ports::HttpOutcome::Answered) {
            response.body = body_.toStdString();
        } else {
            response.error = failure_;
        }
        if (!silenced_ && onAnswer_) guard_.run([&] { onAnswer_(response); });
    }

    void deliverFile(ports::HttpOutcome outcome, int code) {
        ports::DownloadResult result;
        result.outcome = outcome;
        result.status = code;
        result.error = failure_;
        if (outcome == ports::HttpOutcome::Answered && code == 200 && failure_.empty()) {
            // A 200 answer with an empty body still makes an empty file.
            if (!file_) {
                file_ = std::make_unique<QSaveFile>(path_);
                if (!file_->open(QIODevice::WriteOnly)) result.error = file_->errorString().toStdString();
            }
            if (result.error.empty()) {
                result.saved = file_->commit();
                if (!result.saved) result.error = file_->errorString().toStdString();
            }
        } else if (file_) {
            file_->cancelWriting();
        }
        file_.reset();
        if (!silenced_ && onDone_) guard_.run([&] { onDone_(result); });
    }

    enum class Expect { Text, File };

    ports::ErrorGuard& guard_;
    Expect expect_ = Expect::Text;
    QPointer<QNetworkReply> reply_;
    QTimer deadline_;
    ports::Http::ResponseHandler onAnswer_;
    ports::Http::DownloadHandler onDone_;
    QString path_;
    QByteArray body_;
    std::unique_ptr<QSaveFile> file_;
    std::string failure_;
    bool timedOut_ = false;
    bool completed_ = false;
    bool silenced_ = false;
};

}  // namespace

QtHttp::QtHttp(ports::ErrorGuard& guard) : guard_(guard) {}

QtHttp::~QtHttp() {
    // The replies must go while their manager still exists, and without calling anyone.
    // Exchanges are the only children of `exchanges_`.
    const QObjectList pending = exchanges_.children();
    for (QObject* child : pending) static_cast<Exchange*>(child)->silence();
    qDeleteAll(pending);
}

void QtHttp::send(const ports::HttpRequest& request, ResponseHandler onAnswer) {
    auto* exchange = new Exchange(&exchanges_, guard_);
    exchange->expectText(std::move(onAnswer));
    const QUrl url = webAddress(request.url);
    if (url.isEmpty()) {
        exchange->failLater("not an http or https address");
        return;
    }
    QNetworkRequest outgoing(url);
    for (const auto& [name, value] : request.headers) {
        outgoing.setRawHeader(QByteArray::fromStdString(name), QByteArray::fromStdString(value));
    }
    QNetworkReply* reply = nullptr;
    if (request.method == ports::HttpMethod::Post) {
        // Qt would otherwise guess the type and warn about it on every request.
        if (!hasHeader(request.headers, "Content-Type")) {
            outgoing.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-www-form-urlencoded");
        }
        reply = manager_.post(outgoing, QByteArray::fromStdString(request.body));
    } else {
        reply = manager_.get(outgoing);
    }
    exchange->start(reply, request.timeoutMs);
}

void QtHttp::download(const std::string& url, const std::string& destinationPath, int timeoutMs,
                      DownloadHandler onDone) {
    auto* exchange = new Exchange(&exchanges_, guard_);
    exchange->expectFile(destinationPath, std::move(onDone));
    const QUrl address = webAddress(url);
    if (address.isEmpty()) {
        exchange->failLater("not an http or https address");
        return;
    }
    exchange->start(manager_.get(QNetworkRequest(address)), timeoutMs);
}

}  // namespace pacelink::desktop
