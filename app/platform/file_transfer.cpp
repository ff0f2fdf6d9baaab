#include "platform/file_transfer.h"

#include "core/clock.h"
#include "core/time_limit.h"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <memory>
#include <qcoro/qcoronetworkreply.h>

namespace tavrin {

using namespace Qt::StringLiterals;

QString stalledTransferMessage() { return u"Le transfert du fichier est resté bloqué trop longtemps."_s; }

namespace {

QCoro::Task<Done> replyFinished(QPointer<QNetworkReply> reply) {
    if (reply && !reply->isFinished()) co_await reply.get();
    co_return Done{};
}

}  // namespace

QCoro::Task<HttpResult> transferFile(HttpRequest request, QIODevice* body, std::chrono::milliseconds stallLimit) {
    QNetworkRequest req(request.url);
    for (const auto& [name, value] : request.headers) req.setRawHeader(name, value);
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, request.followRedirects
                                                                   ? QNetworkRequest::NoLessSafeRedirectPolicy
                                                                   : QNetworkRequest::ManualRedirectPolicy);
    req.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    applyTlsSettings(req);
    QNetworkAccessManager& network = BackendClient::instance().network();
    QNetworkReply* raw = nullptr;
    if (body)
        raw = network.sendCustomRequest(req, request.method, body);
    else if (request.method == "GET" && request.body.isEmpty())
        raw = network.get(req);
    else
        raw = network.sendCustomRequest(req, request.method, request.body);
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> reply(raw, [](QNetworkReply* r) { r->deleteLater(); });

    // The last time anything moved, on the app clock.
    auto lastProgress = std::make_shared<qint64>(Clock::instance().nowMs());
    const auto moved = [lastProgress](qint64, qint64) { *lastProgress = Clock::instance().nowMs(); };
    QObject::connect(raw, &QNetworkReply::uploadProgress, raw, moved);
    QObject::connect(raw, &QNetworkReply::downloadProgress, raw, moved);

    bool stalled = false;
    while (!raw->isFinished()) {
        const qint64 left = *lastProgress + stallLimit.count() - Clock::instance().nowMs();
        if (left <= 0) {
            stalled = true;
            raw->abort();
            break;
        }
        auto waiting = replyFinished(QPointer<QNetworkReply>(raw));
        auto raced = raceTimeLimit(std::move(waiting), std::chrono::milliseconds(left));
        co_await std::move(raced);
    }
    if (stalled) throw TransportError(stalledTransferMessage());
    const QVariant status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    HttpResult result;
    result.status = status.isValid() ? status.toInt() : 0;
    const QNetworkReply::NetworkError error = raw->error();
    if (result.status == 0) throw TransportError(u"Pas de réponse du serveur."_s);
    if (error >= 1 && error < 200) throw TransportError(u"Réponse du serveur interrompue."_s, result.status);
    if (raw->isOpen()) result.body = raw->readAll();
    for (const auto& pair : raw->rawHeaderPairs()) result.headers.append(pair);
    co_return result;
}

}  // namespace tavrin
