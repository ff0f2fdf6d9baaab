#pragma once
// The client of the hosted backend: remote procedures, the one table read, signing out of its authentication
// service and plain HTTP exchanges (the sign-in function, signed storage addresses). One network manager for
// the whole app. Every exchange has a total time limit raced with the reply (the app clock's time), follows no
// redirect (a 3xx reply is a transport failure) and reads at most kMaxReplyBytes of body; a large body is
// decoded off the interface thread.
#include "core/json.h"

#include <QByteArray>
#include <QList>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QPair>
#include <QString>
#include <QUrl>
#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

namespace tavrin {

// The backend client's own errors. Text form (see errorText):
//   backend error:   "BackendError(CODE): message"  ("BackendError: message" without a code)
//   transport error: "TransportError: message"
class BackendClientError : public std::exception {
public:
    enum class Kind { Backend, Transport };

    Kind kind() const { return m_kind; }
    // The backend's error code ("42501", "PGRST116", ...); empty for transport errors or when the reply has none.
    const QString& code() const { return m_code; }
    // The backend's message, or our own French description of a transport failure.
    const QString& message() const { return m_message; }
    // The HTTP status of the reply; 0 when no reply came.
    int httpStatus() const { return m_status; }
    QString toString() const;
    const char* what() const noexcept override { return m_what.c_str(); }

protected:
    BackendClientError(Kind kind, QString code, QString message, int status);

private:
    Kind m_kind;
    QString m_code;
    QString m_message;
    int m_status;
    std::string m_what;
};

// A non-2xx reply whose body is a JSON object with a text "message": an error of the backend.
class BackendError : public BackendClientError {
public:
    BackendError(QString code, QString message, int status, Json details = nullptr, Json hint = nullptr)
        : BackendClientError(Kind::Backend, std::move(code), std::move(message), status),
          m_details(std::move(details)), m_hint(std::move(hint)) {}
    const Json& details() const { return m_details; }
    const Json& hint() const { return m_hint; }

private:
    Json m_details;
    Json m_hint;
};

// No reply, a time-out, a redirect, a reply past the size limit, a reply that is not the JSON it should be (an
// HTML page, a truncated body), or a client that was never initialised.
class TransportError : public BackendClientError {
public:
    // What stands out among transport failures: a redirect (never followed) and a reply cut off at its limit.
    enum class Reason { Other, Redirect, TooLarge };
    explicit TransportError(QString message, int status = 0, Reason reason = Reason::Other)
        : BackendClientError(Kind::Transport, QString(), std::move(message), status), m_reason(reason) {}
    Reason reason() const { return m_reason; }

private:
    Reason m_reason;
};

// The largest reply body read from the backend, far above any real one: a longer body (announced or sent) is
// cut off there and fails with TransportError (Reason::TooLarge, replyTooLargeMessage()).
inline constexpr qint64 kMaxReplyBytes = qint64(32) << 20;
QString replyTooLargeMessage();
// The text of a redirect reply (any 3xx), which no exchange follows.
QString redirectRefusedMessage();

using HttpHeaders = QList<QPair<QByteArray, QByteArray>>;

// One plain HTTP exchange.
struct HttpRequest {
    QByteArray method = "GET";   // GET, POST, PUT, DELETE...
    QUrl url;
    HttpHeaders headers;
    QByteArray body;
};

struct HttpResult {
    int status = 0;            // the HTTP status code
    QByteArray body;           // the whole body, whatever the status
    HttpHeaders headers;       // reply headers
    bool ok() const { return status >= 200 && status < 300; }
};

// The TLS settings of every request to the backend and its file stores: an https request verifies its peer;
// a plain http one is left without TLS settings (reading them would load the TLS backend for nothing).
void applyTlsSettings(QNetworkRequest& request);

// The one classification of what the backend answered (`status` its HTTP status, `body` the whole body): the
// decoded JSON of a 2xx reply (an empty body gives null); a BackendError for any other status whose body is a
// JSON object with a text "message"; a TransportError for everything else.
Json classifyBackendReply(int status, const QByteArray& body);

class BackendClient {
public:
    static constexpr std::chrono::milliseconds kDefaultTimeout{30000};

    static BackendClient& instance();

    // Sets the backend project's address (a trailing "/" is dropped) and public key. Called once at start-up;
    // tests call it again to point at another server.
    void initialize(const QString& url, const QString& anonKey);
    bool isInitialized() const { return m_initialized; }
    const QString& url() const { return m_url; }

    // POST {url}/rest/v1/rpc/{name}, the parameters as a JSON object (key order kept). Gives the decoded JSON
    // reply (an empty body gives null). Throws BackendError or TransportError.
    QCoro::Task<Json> rpc(QString name, Json params = Json::object(),
                          std::chrono::milliseconds timeout = kDefaultTimeout);

    // GET {url}/rest/v1/{table}?select={columns}&{column}=eq.{value}&limit=2: the matching row, or nothing
    // when none matches. Two rows are asked for so that a second match shows: more than one row, or a reply
    // that is not a list of rows, throws TransportError.
    QCoro::Task<std::optional<Json>> selectSingle(QString table, QString columns, QString column, QString value);

    // POST {url}/auth/v1/logout. Throws like rpc.
    QCoro::Task<> signOut();

    // POST {url}{path} with the JSON body and only the given headers (the sign-in function takes
    // "Content-Type: application/json; charset=utf-8" and nothing else). Gives the status and the whole body
    // whatever the status; throws TransportError when no reply came (or the time ran out), on a redirect and
    // past kMaxReplyBytes.
    QCoro::Task<HttpResult> postJson(QString path, Json body, HttpHeaders headers = defaultJsonHeaders());
    static HttpHeaders defaultJsonHeaders();

    // Any HTTP exchange: same time limit and same network manager; gives the reply whatever the status;
    // throws TransportError when no reply came, on a redirect and past kMaxReplyBytes.
    QCoro::Task<HttpResult> send(HttpRequest request, std::chrono::milliseconds timeout = kDefaultTimeout);

    // The app's one network manager (created on first use, on the thread that first asks: the UI thread).
    QNetworkAccessManager& network();

private:
    BackendClient() = default;
    QCoro::Task<Json> restCall(QByteArray method, QUrl url, Json body, std::chrono::milliseconds timeout);
    QUrl endpoint(const QString& path) const;
    QNetworkRequest keyedRequest(const QUrl& url) const;

    bool m_initialized = false;
    QString m_url;
    HttpHeaders m_keyHeaders;  // the public key's headers, sent with every request of the backend's interface
    std::unique_ptr<QNetworkAccessManager> m_network;
};

}  // namespace tavrin
