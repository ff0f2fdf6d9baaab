#include "platform/secure_store.h"

#include <QTimer>
#include <memory>
#include <qcoro/qcorosignal.h>
#include <qt6keychain/keychain.h>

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
}  // namespace

KeychainSecureStore::KeychainSecureStore(QString service) : m_service(std::move(service)) {}

QCoro::Task<SecureReadResult> KeychainSecureStore::read(QString key) {
    JobPtr<QKeychain::ReadPasswordJob> job(new QKeychain::ReadPasswordJob(m_service));
    job->setKey(key);
    auto t = run(job.get());
    co_await std::move(t);
    switch (job->error()) {
    case QKeychain::NoError: co_return SecureReadResult::found(job->textData());
    case QKeychain::EntryNotFound: co_return SecureReadResult::notFound();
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
