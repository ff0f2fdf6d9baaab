#include "platform/backend_client.h"

#include "core/app_exception.h"
#include "core/off_thread.h"
#include "core/time_limit.h"
#include "core/clock.h"
#include "platform/reply_reader.h"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <qcoro/qcoronetworkreply.h>
#if QT_CONFIG(ssl)
#include <QSslConfiguration>
#include <QSslSocket>
#include <stdexcept>
#endif

namespace tavrin {

// ---- errors ----

BackendClientError::BackendClientError(Kind kind, QString code, QString message, int status)
    : m_kind(kind), m_code(std::move(code)), m_message(std::move(message)), m_status(status) {
    m_what = toString().toStdString();
}

QString BackendClientError::toString() const {
    if (m_kind == Kind::Transport) return QStringLiteral("TransportError: ") + m_message;
    if (m_code.isEmpty()) return QStringLiteral("BackendError: ") + m_message;
    return QStringLiteral("BackendError(") + m_code + QStringLiteral("): ") + m_message;
}

QString replyTooLargeMessage() { return AppException::tooLarge().message(); }
QString redirectRefusedMessage() { return QStringLiteral("Le serveur a renvoyé vers une autre adresse."); }

namespace {

const QString kNoReply = QStringLiteral("Pas de réponse du serveur.");
const QString kTimedOut = QStringLiteral("Le serveur n'a pas répondu à temps.");
const QString kInterrupted = QStringLiteral("Réponse du serveur interrompue.");
const QString kUnreadable = QStringLiteral("Réponse illisible du serveur.");
const QString kNotInitialized = QStringLiteral("Client du serveur non initialisé.");

struct ReplyDeleter {
    void operator()(QNetworkReply* r) const {
        if (r) r->deleteLater();
    }
};
using ReplyPtr = std::unique_ptr<QNetworkReply, ReplyDeleter>;

// What came back from one exchange, before it is read as the backend's JSON.
struct RawReply {
    bool timedOut = false;
    bool tooLarge = false;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    int status = 0;
    QByteArray body;
    HttpHeaders headers;
};

void prepare(QNetworkRequest& request) {
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    // A redirect is never followed: it would carry the key, the session's token and the body elsewhere.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    applyTlsSettings(request);
}

QCoro::Task<RawReply> exchange(QNetworkAccessManager& network, QNetworkRequest request, QByteArray method,
                               QByteArray body, std::chrono::milliseconds limit) {
    prepare(request);
    // The manager's own calls for the common verbs: a custom verb takes a longer way through it.
    ReplyPtr reply(method == "GET" && body.isEmpty() ? network.get(request)
                   : method == "POST"                ? network.post(request, body)
                                                     : network.sendCustomRequest(request, method, body));
    // The body is read as it arrives, up to the size limit; the total time limit of the exchange runs on the
    // app clock. Whichever ends it first, a reply still running is aborted (and so ends at once, leaving
    // nothing behind).
    const std::shared_ptr<ReplyReader> reader = ReplyReader::start(reply.get(), kMaxReplyBytes);
    auto waiting = ReplyReader::ended(reader);
    auto raced = raceTimeLimit(std::move(waiting), limit);
    const TimeLimited<Done> ended = co_await std::move(raced);

    RawReply out;
    out.tooLarge = reader->end() == ReplyReader::End::TooLarge;
    out.timedOut = !out.tooLarge && ended.timedOut() && reply->isRunning();
    if ((out.timedOut || out.tooLarge) && reply->isRunning()) reply->abort();
    out.error = reply->error();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    out.status = status.isValid() ? status.toInt() : 0;
    out.body = reader->takeBody();
    out.headers = reply->rawHeaderPairs();
    co_return out;
}

// Errors of the connection itself (refused, closed, host not found, time-out, TLS...), as opposed to an HTTP
// error status.
bool isConnectionError(QNetworkReply::NetworkError e) { return e >= 1 && e < 200; }

void throwIfNoReply(const RawReply& r) {
    if (r.timedOut) throw TransportError(kTimedOut);
    if (r.tooLarge) throw TransportError(replyTooLargeMessage(), r.status, TransportError::Reason::TooLarge);
    if (r.status == 0) throw TransportError(kNoReply);
    if (r.status >= 300 && r.status < 400)
        throw TransportError(redirectRefusedMessage(), r.status, TransportError::Reason::Redirect);
    if (isConnectionError(r.error)) throw TransportError(kInterrupted, r.status);
}

std::optional<Json> parseJson(const QByteArray& body) {
    if (body.trimmed().isEmpty()) return Json(nullptr);
    Json parsed = parseUntrustedJson(body.constData(), body.constData() + body.size());
    if (parsed.is_discarded()) return std::nullopt;
    return parsed;
}

QString jsonText(const Json& v) {
    if (v.is_string()) return toQString(v.get<std::string>());
    if (v.is_null()) return QString();
    return dumpCompact(v);
}

}  // namespace

void applyTlsSettings(QNetworkRequest& request) {
#if QT_CONFIG(ssl)
    // Reading a request's TLS settings loads the TLS backend and its libraries: a plain http request, which has
    // no use for them, leaves them alone. (Were it redirected to https, that hop would take the default
    // settings, whose client check is this same peer verification.)
    if (request.url().scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0) return;
    // Made once, on the first https request (on the UI thread, which sends every exchange): the default
    // configuration is never changed by the app, and copying and changing it for each request cost more than
    // the rest of preparing it.
    static const QSslConfiguration verifying = [] {
        QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
        ssl.setPeerVerifyMode(QSslSocket::VerifyPeer);
        return ssl;
    }();
    request.setSslConfiguration(verifying);
#else
    Q_UNUSED(request);
#endif
}

Json classifyBackendReply(int status, const QByteArray& body) {
    std::optional<Json> parsed = parseJson(body);
    if (status >= 200 && status < 300) {
        if (!parsed) throw TransportError(kUnreadable, status);
        return std::move(*parsed);
    }
    if (parsed && parsed->is_object()) {
        const auto message = parsed->find("message");
        if (message != parsed->end() && message->is_string()) {
            const auto code = parsed->find("code");
            const auto details = parsed->find("details");
            const auto hint = parsed->find("hint");
            throw BackendError(code != parsed->end() ? jsonText(*code) : QString(), toQString(message->get<std::string>()),
                               status, details != parsed->end() ? *details : Json(nullptr),
                               hint != parsed->end() ? *hint : Json(nullptr));
        }
    }
    throw TransportError(QStringLiteral("Réponse inattendue du serveur (HTTP %1).").arg(status), status);
}


namespace {

// Bodies up to this size are decoded at once; a larger one is decoded on the thread pool, so that the window
// keeps drawing while it is read (30 MiB take several hundred milliseconds).
constexpr qsizetype kInlineDecodeBytes = qsizetype(256) << 10;

Json readBackendReply(const RawReply& r) {
    throwIfNoReply(r);
    return classifyBackendReply(r.status, r.body);
}

bool decodedOffThread(const RawReply& r) { return r.body.size() > kInlineDecodeBytes; }

QCoro::Task<Json> readLargeBackendReply(const RawReply& r) {
    throwIfNoReply(r);
    auto decoding = runOffThread([status = r.status, body = r.body] { return classifyBackendReply(status, body); });
    co_return co_await std::move(decoding);
}

QByteArray jsonBytes(const Json& j) {
    return QByteArray::fromStdString(j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

}  // namespace

// ---- client ----

BackendClient& BackendClient::instance() {
    static BackendClient* client = new BackendClient();
    return *client;
}

void BackendClient::initialize(const QString& url, const QString& anonKey) {
    QString base = url.trimmed();
    while (base.endsWith(QLatin1Char('/'))) base.chop(1);
    const QUrl parsed(base, QUrl::StrictMode);
    if (!parsed.isValid() || parsed.host().isEmpty() ||
        (parsed.scheme() != QLatin1String("https") && parsed.scheme() != QLatin1String("http")))
        throw std::invalid_argument("the backend address is not an http(s) address");
    m_url = base;
    const QByteArray key = anonKey.toUtf8();
    m_keyHeaders = {{"apikey", key}, {"Authorization", "Bearer " + key}, {"Content-Type", "application/json"}};
    m_initialized = true;
}

QNetworkAccessManager& BackendClient::network() {
    if (!m_network) m_network = std::make_unique<QNetworkAccessManager>();
    return *m_network;
}

QUrl BackendClient::endpoint(const QString& path) const {
    if (!m_initialized) throw TransportError(kNotInitialized);
    return QUrl(m_url + path);
}

HttpHeaders BackendClient::defaultJsonHeaders() { return {{"Content-Type", "application/json; charset=utf-8"}}; }

QNetworkRequest BackendClient::keyedRequest(const QUrl& url) const {
    QNetworkRequest request(url);
    for (const auto& [name, value] : m_keyHeaders) request.setRawHeader(name, value);
    return request;
}

QCoro::Task<Json> BackendClient::restCall(QByteArray method, QUrl url, Json body, std::chrono::milliseconds timeout) {
    QByteArray bytes = body.is_discarded() ? QByteArray() : jsonBytes(body);
    auto task = exchange(network(), keyedRequest(url), method, bytes, timeout);
    const RawReply reply = co_await std::move(task);
    if (!decodedOffThread(reply)) co_return readBackendReply(reply);
    auto reading = readLargeBackendReply(reply);
    co_return co_await std::move(reading);
}

// The same exchange as restCall, in one coroutine less: every screen's request goes through here.
QCoro::Task<Json> BackendClient::rpc(QString name, Json params, std::chrono::milliseconds timeout) {
    const QUrl url = endpoint(QStringLiteral("/rest/v1/rpc/") + QString::fromLatin1(QUrl::toPercentEncoding(name)));
    const QByteArray bytes = params.is_discarded() ? QByteArray()
                             : params.is_null()    ? QByteArrayLiteral("{}")
                                                   : jsonBytes(params);
    auto task = exchange(network(), keyedRequest(url), "POST", bytes, timeout);
    const RawReply reply = co_await std::move(task);
    if (!decodedOffThread(reply)) co_return readBackendReply(reply);
    auto reading = readLargeBackendReply(reply);
    co_return co_await std::move(reading);
}

QCoro::Task<std::optional<Json>> BackendClient::selectSingle(QString table, QString columns, QString column,
                                                             QString value) {
    QUrl url = endpoint(QStringLiteral("/rest/v1/") + QString::fromLatin1(QUrl::toPercentEncoding(table)));
    const QByteArray query = "select=" + QUrl::toPercentEncoding(columns, ",") + "&" + QUrl::toPercentEncoding(column) +
                             "=eq." + QUrl::toPercentEncoding(value) + "&limit=2";
    url.setQuery(QString::fromLatin1(query), QUrl::StrictMode);
    auto task = restCall("GET", url, Json(Json::value_t::discarded), kDefaultTimeout);
    const Json rows = co_await std::move(task);
    if (!rows.is_array() || rows.size() > 1) throw TransportError(kUnreadable, 200);
    if (rows.empty()) co_return std::nullopt;
    if (!rows.front().is_object()) throw TransportError(kUnreadable, 200);
    co_return rows.front();
}

QCoro::Task<> BackendClient::signOut() {
    const QUrl url = endpoint(QStringLiteral("/auth/v1/logout"));
    auto task = restCall("POST", url, Json(Json::value_t::discarded), kDefaultTimeout);
    co_await std::move(task);
}

QCoro::Task<HttpResult> BackendClient::postJson(QString path, Json body, HttpHeaders headers) {
    HttpRequest request;
    request.method = "POST";
    request.url = endpoint(path);
    request.headers = std::move(headers);
    request.body = jsonBytes(body);
    auto task = send(std::move(request));
    co_return co_await std::move(task);
}

QCoro::Task<HttpResult> BackendClient::send(HttpRequest request, std::chrono::milliseconds timeout) {
    QNetworkRequest req(request.url);
    for (const auto& [name, value] : request.headers) req.setRawHeader(name, value);
    auto task = exchange(network(), req, request.method, request.body, timeout);
    const RawReply reply = co_await std::move(task);
    throwIfNoReply(reply);
    HttpResult result;
    result.status = reply.status;
    result.body = reply.body;
    result.headers = reply.headers;
    co_return result;
}

}  // namespace tavrin
