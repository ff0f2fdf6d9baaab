/*
 * Hands the QML engine a network manager that rewrites each request before sending it and then
 * watches the size of its reply. The rules sit in createRequest, which QNetworkAccessManager calls
 * for its get, post and other operations, so no caller can skip them.
 */
#include "platform/qml_network.h"

#include "platform/backend_client.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace tavrin {

namespace {

class LimitedNetworkAccessManager : public QNetworkAccessManager {
public:
    using QNetworkAccessManager::QNetworkAccessManager;

protected:
    QNetworkReply* createRequest(Operation op, const QNetworkRequest& original, QIODevice* data) override {
        QNetworkRequest request(original);
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
        applyTlsSettings(request);
        QNetworkReply* reply = QNetworkAccessManager::createRequest(op, request, data);
        // The abort waits for the event loop: never from inside the reply's own signal.
        QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64 total) {
            // A body of exactly kMaxReplyBytes passes. An announced length over the limit aborts
            // at the first progress signal; with no announced length total is -1, and only the
            // received count can trip the test.
            if (received > kMaxReplyBytes || total > kMaxReplyBytes)
                QMetaObject::invokeMethod(reply, &QNetworkReply::abort, Qt::QueuedConnection);
        });
        return reply;
    }
};

}  // namespace

QNetworkAccessManager* QmlNetworkFactory::create(QObject* parent) {
    auto* network = new LimitedNetworkAccessManager(parent);
    network->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    return network;
}

}  // namespace tavrin
