#pragma once
// The network of the app's QML engine (the images a view loads from an address, such as a report card's
// picture): the same rules as the backend client's requests, no redirect followed, no HTTP/2, TLS
// verification, and no body past kMaxReplyBytes (a longer one is aborted and the image shows as broken).
#include <QQmlNetworkAccessManagerFactory>

namespace tavrin {

class QmlNetworkFactory : public QQmlNetworkAccessManagerFactory {
public:
    // Called by the engine on any of its threads; the manager belongs to the caller.
    QNetworkAccessManager* create(QObject* parent) override;
};

}  // namespace tavrin
