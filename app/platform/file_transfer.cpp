/*
 * Sends one HTTP request and waits for its reply under a limit that restarts at each sign of
 * progress, then turns the outcome into an HttpResult or a TransportError. A ReplyReader attached
 * to the reply collects the body or passes it to the download device, and says how the reading
 * ended. The checks after the wait run in a fixed order, because stopping a reply leaves a network
 * error of its own that would hide the real cause.
 */
#include "platform/file_transfer.h"

#include "core/time_limit.h"
#include "core/clock.h"
#include "platform/reply_reader.h"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <memory>

namespace tavrin {

using namespace Qt::StringLiterals;

QString stalledTransferMessage() { return u"Le transfert du fichier est resté bloqué trop longtemps."_s; }
QString downloadTooLargeMessage() { return u"Le fichier est trop volumineux pour être téléchargé."_s; }

QCoro::Task<HttpResult> transferFile(HttpRequest request, TransferOptions options) {
    QNetworkRequest req(request.url);
    for (const auto& [name, value] : request.headers) req.setRawHeader(name, value);
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    req.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    applyTlsSettings(req);
    QNetworkAccessManager& network = BackendClient::instance().network();
    QNetworkReply* raw = nullptr;
    if (options.upload)
        raw = network.sendCustomRequest(req, request.method, options.upload);
    else if (request.method == "GET" && request.body.isEmpty())
        raw = network.get(req);
    else
        raw = network.sendCustomRequest(req, request.method, request.body);
    // The reply is released through deleteLater() on every way out, exceptions included: Qt does
    // not allow deleting a reply inside a slot of its own signals, and this coroutine may be
    // resumed from one.
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> reply(raw, [](QNetworkReply* r) { r->deleteLater(); });

    // The last time anything moved, on the app clock.
    auto lastProgress = std::make_shared<qint64>(Clock::instance().nowMs());
    const auto moved = [lastProgress](qint64, qint64) { *lastProgress = Clock::instance().nowMs(); };
    QObject::connect(raw, &QNetworkReply::uploadProgress, raw, moved);
    QObject::connect(raw, &QNetworkReply::downloadProgress, raw, moved);
    const std::shared_ptr<ReplyReader> reader = ReplyReader::start(raw, options.maxBytes, options.download);

    bool stalled = false;
    while (reader->end() == ReplyReader::End::Running) {
        // With a limit of 30000 ms, progress at 100000 and a clock at 112000, 18000 ms are left.
        // If something moves at 125000, the wait ends at 130000 with 25000 left, and the loop
        // waits again.
        const qint64 left = *lastProgress + options.stallLimit.count() - Clock::instance().nowMs();
        if (left <= 0) {
            stalled = true;
            break;
        }
        auto waiting = ReplyReader::ended(reader);
        auto raced = raceTimeLimit(std::move(waiting), std::chrono::milliseconds(left));
        co_await std::move(raced);
    }
    // Read before abort(), which finishes the reply and could change what the reader reports.
    const ReplyReader::End end = reader->end();
    if (raw->isRunning()) raw->abort();
    if (stalled) throw TransportError(stalledTransferMessage());
    const QVariant status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    HttpResult result;
    result.status = status.isValid() ? status.toInt() : 0;
    // Tested before the network error: an aborted reply carries OperationCanceledError (5), which
    // the range test below would report as an interrupted reply.
    if (end == ReplyReader::End::TooLarge)
        throw TransportError(options.download ? downloadTooLargeMessage() : replyTooLargeMessage(), result.status,
                             TransportError::Reason::TooLarge);
    if (end == ReplyReader::End::SinkFailed) throw TransportError(u"Le fichier reçu n'a pas pu être écrit."_s, result.status);
    const QNetworkReply::NetworkError error = raw->error();
    if (result.status == 0) throw TransportError(u"Pas de réponse du serveur."_s);
    if (result.status >= 300 && result.status < 400)
        throw TransportError(redirectRefusedMessage(), result.status, TransportError::Reason::Redirect);
    // Codes 1 to 199 are Qt's network and proxy errors. Higher ones mirror HTTP statuses: a 404
    // sets error 203 and still goes back to the caller as a result.
    if (error >= 1 && error < 200) throw TransportError(u"Réponse du serveur interrompue."_s, result.status);
    result.body = reader->takeBody();
    for (const auto& pair : raw->rawHeaderPairs()) result.headers.append(pair);
    co_return result;
}

}  // namespace tavrin
