#include "platform/secure_store.h"

#include <QTimer>
#include <memory>
#include <qcoro/qcorosignal.h>
#include <qt6keychain/keychain.h>

#ifdef TAVRIN_SECRET_SERVICE
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <qcoro/qcorodbuspendingcall.h>
#endif

namespace tavrin {

namespace {
struct LaterDelete {
    void operator()(QObject* o) const { o->deleteLater(); }
};
template <typename JobT>
using JobPtr = std::unique_ptr<JobT, LaterDelete>;

// Runs a job to its end. The job is started from the event loop once we wait for its signal, so a result
// given at once is not missed.
QCoro::Task<> run(QKeychain::Job* job) {
    job->setAutoDelete(false);
    job->setInsecureFallback(false);
    QTimer::singleShot(0, job, &QKeychain::Job::start);
    co_await qCoro(job, &QKeychain::Job::finished);
}
#ifdef TAVRIN_SECRET_SERVICE
// True when the Secret Service's default keyring exists and is locked. Unknown (no service, no default
// keyring, an odd reply) counts as not locked.
QCoro::Task<bool> defaultKeyringLocked() {
    const QString service = QStringLiteral("org.freedesktop.secrets");
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) co_return false;
    QDBusMessage alias = QDBusMessage::createMethodCall(service, QStringLiteral("/org/freedesktop/secrets"),
                                                        QStringLiteral("org.freedesktop.Secret.Service"),
                                                        QStringLiteral("ReadAlias"));
    alias << QStringLiteral("default");
    alias.setAutoStartService(false);  // only a running service is asked; none is started for this
    const QDBusMessage aliasReply = co_await QDBusPendingCall(bus.asyncCall(alias));
    if (aliasReply.type() != QDBusMessage::ReplyMessage || aliasReply.arguments().isEmpty()) co_return false;
    const QString path = aliasReply.arguments().first().value<QDBusObjectPath>().path();
    if (path.isEmpty() || path == QStringLiteral("/")) co_return false;
    QDBusMessage property = QDBusMessage::createMethodCall(service, path, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                           QStringLiteral("Get"));
    property << QStringLiteral("org.freedesktop.Secret.Collection") << QStringLiteral("Locked");
    property.setAutoStartService(false);
    const QDBusMessage lockedReply = co_await QDBusPendingCall(bus.asyncCall(property));
    if (lockedReply.type() != QDBusMessage::ReplyMessage || lockedReply.arguments().isEmpty()) co_return false;
    co_return lockedReply.arguments().first().value<QDBusVariant>().variant().toBool();
}
#endif

}  // namespace

KeychainSecureStore::KeychainSecureStore(QString service) : m_service(std::move(service)) {}

QCoro::Task<SecureReadResult> KeychainSecureStore::read(QString key) {
    JobPtr<QKeychain::ReadPasswordJob> job(new QKeychain::ReadPasswordJob(m_service));
    job->setKey(key);
    auto t = run(job.get());
    co_await std::move(t);
    switch (job->error()) {
    case QKeychain::NoError: co_return SecureReadResult::found(job->textData());
    case QKeychain::EntryNotFound: {
#ifdef TAVRIN_SECRET_SERVICE
        // A locked keyring hides its entries: QtKeychain reports them as absent. Read as a failure, so that
        // nobody rewrites an entry (the remembered accounts) from what only looked empty.
        auto checking = defaultKeyringLocked();
        if (co_await std::move(checking)) co_return SecureReadResult::failed();
#endif
        co_return SecureReadResult::notFound();
    }
    default: co_return SecureReadResult::failed();
    }
}

QCoro::Task<> KeychainSecureStore::write(QString key, QString value) {
    JobPtr<QKeychain::WritePasswordJob> job(new QKeychain::WritePasswordJob(m_service));
    job->setKey(key);
    job->setTextData(value);
    auto t = run(job.get());
    co_await std::move(t);
    if (job->error() != QKeychain::NoError)
        throw SecureStoreError(("secure store: cannot write \"" + key + "\": " + job->errorString()).toStdString());
}

QCoro::Task<> KeychainSecureStore::remove(QString key) {
    JobPtr<QKeychain::DeletePasswordJob> job(new QKeychain::DeletePasswordJob(m_service));
    job->setKey(key);
    auto t = run(job.get());
    co_await std::move(t);
    const auto err = job->error();
    if (err != QKeychain::NoError && err != QKeychain::EntryNotFound)
        throw SecureStoreError(("secure store: cannot delete \"" + key + "\": " + job->errorString()).toStdString());
}

}  // namespace tavrin
