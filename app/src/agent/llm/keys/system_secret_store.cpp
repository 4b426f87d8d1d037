/*
 * Runs each read, write and delete as one keychain job and turns the way it ended into a value, a
 * plain return or a KeyringError. The three operations share one wait, which tells them whether
 * the job finished in time but not whether it worked, so they look at the job's error afterwards.
 * That answer also decides who frees the job: the caller after a finish, the job's own finished
 * signal after a time-out.
 */
#include "agent/llm/keys/system_secret_store.h"

#include <memory>
#include <qcoro/qcorosignal.h>
#include <qt6keychain/keychain.h>

#include "agent/llm/keys/keyring_error.h"

namespace pelto::llm {

namespace {

// Deletion goes through the event loop because the job may still be emitting finished when the
// waiting coroutine resumes and lets go of it.
struct DeleteLater {
    void operator()(QObject *object) const { object->deleteLater(); }
};
using JobPtr = std::unique_ptr<QKeychain::Job, DeleteLater>;

KeyringError timedOut() {
    return KeyringError(QStringLiteral("The keyring did not answer in time."), KeyringError::Kind::unreachable);
}

KeyringError errorOf(const QKeychain::Job &job) {
    const QString detail = job.errorString().trimmed();
    switch (job.error()) {
    case QKeychain::NoBackendAvailable:
    case QKeychain::NotImplemented:
        return KeyringError(QStringLiteral("No keyring service is available (%1).").arg(detail),
                            KeyringError::Kind::unreachable);
    case QKeychain::OtherError:
        // Without a session bus, or with a bus that has no Secret Service on it, the library
        // reports the bus's own failure here.
        return KeyringError(QStringLiteral("The keyring could not be reached (%1).").arg(detail),
                            KeyringError::Kind::unreachable);
    case QKeychain::AccessDenied:
    case QKeychain::AccessDeniedByUser:
        return KeyringError(QStringLiteral("The keyring refused access (%1).").arg(detail),
                            KeyringError::Kind::refused);
    // Codes without a case of their own count as refused, so a failed delete reads as a keyring
    // that answered, not as one out of reach.
    default:
        return KeyringError(QStringLiteral("The keyring failed (%1).").arg(detail), KeyringError::Kind::refused);
    }
}

}  // namespace

SystemSecretStore::SystemSecretStore(QString service, std::chrono::milliseconds timeout)
    : service_(std::move(service)), timeout_(timeout) {}

QCoro::Task<bool> SystemSecretStore::finished(QKeychain::Job *job) {
    // The callers read the error and the text after the finish, so the library must not delete the
    // job by itself.
    job->setAutoDelete(false);
    job->setInsecureFallback(false);
    // The wait is set up before the start, so a job that finishes straight away is not missed.
    auto done = qCoro(job, &QKeychain::Job::finished, timeout_);
    job->start();
    const std::optional<QKeychain::Job *> result = co_await done;
    if (!result) {
        // The library still holds the job; it goes once the library is done with it.
        QObject::connect(job, &QKeychain::Job::finished, job, &QObject::deleteLater);
        co_return false;
    }
    co_return true;
}

QCoro::Task<std::optional<QString>> SystemSecretStore::read(QString name) {
    auto *job = new QKeychain::ReadPasswordJob(service_);
    job->setKey(name);
    if (!co_await finished(job))
        throw timedOut();
    // Ownership starts only after an in-time finish; taken earlier, a time-out would delete a job
    // the library is still running. From here the throw below frees it too.
    const JobPtr owned(job);
    if (job->error() == QKeychain::EntryNotFound)
        co_return std::nullopt;
    if (job->error() != QKeychain::NoError)
        throw errorOf(*job);
    co_return job->textData();
}

QCoro::Task<void> SystemSecretStore::write(QString name, QString value) {
    auto *job = new QKeychain::WritePasswordJob(service_);
    job->setKey(name);
    job->setTextData(value);
    if (!co_await finished(job))
        throw timedOut();
    const JobPtr owned(job);
    if (job->error() != QKeychain::NoError)
        throw errorOf(*job);
}

QCoro::Task<void> SystemSecretStore::remove(QString name) {
    auto *job = new QKeychain::DeletePasswordJob(service_);
    job->setKey(name);
    if (!co_await finished(job))
        throw timedOut();
    const JobPtr owned(job);
    if (job->error() != QKeychain::NoError && job->error() != QKeychain::EntryNotFound)
        throw errorOf(*job);
}

}  // namespace pelto::llm
