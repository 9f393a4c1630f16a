#include "host/plugins/secure_storage/keychain_store.h"

#include <qt6keychain/keychain.h>

namespace host::keychain {
namespace {

const QString kService = QStringLiteral("quorvane");

Answer failureOf(const QKeychain::Job& job) {
    // On Linux a missing session bus or Secret Service surfaces as OtherError with the D-Bus reason.
    const QString reason = job.errorString();
    const bool noService = reason.contains(QLatin1String("D-Bus"), Qt::CaseInsensitive) ||
                           reason.contains(QLatin1String("Could not connect"), Qt::CaseInsensitive) ||
                           reason.contains(QLatin1String("org.freedesktop.secrets"), Qt::CaseInsensitive) ||
                           reason.contains(QLatin1String("ServiceUnknown"), Qt::CaseInsensitive);
    Answer answer;
    switch (job.error() == QKeychain::OtherError && noService ? QKeychain::NoBackendAvailable : job.error()) {
    case QKeychain::NoBackendAvailable:
        answer.failure = QStringLiteral("unavailable");
        answer.message = QStringLiteral("The system keychain is not available (on Linux a Secret Service such as "
                                        "gnome-keyring or KWallet must be running): %1")
                             .arg(reason);
        break;
    case QKeychain::AccessDenied:
    case QKeychain::AccessDeniedByUser:
        answer.failure = QStringLiteral("access-denied");
        answer.message = QStringLiteral("The system keychain refused access: %1").arg(reason);
        break;
    default:
        answer.failure = QStringLiteral("keychain-error");
        answer.message = QStringLiteral("The system keychain failed: %1").arg(reason);
        break;
    }
    return answer;
}

template <typename Job> Job* newJob(const QString& key) {
    auto* job = new Job(kService);
    job->setKey(key);
    job->setInsecureFallback(false);
    job->setAutoDelete(true); // after `finished`
    return job;
}

class QtKeychainStore final : public Store {
public:
    void read(const QString& key, Done done) override {
        auto* job = newJob<QKeychain::ReadPasswordJob>(key);
        QObject::connect(job, &QKeychain::Job::finished, job, [job, done = std::move(done)] {
            if (job->error() == QKeychain::EntryNotFound)
                done({});
            else if (job->error() != QKeychain::NoError)
                done(failureOf(*job));
            else
                done({{}, {}, job->textData()});
        });
        job->start();
    }

    void write(const QString& key, const QString& value, Done done) override {
        auto* job = newJob<QKeychain::WritePasswordJob>(key);
        job->setTextData(value);
        finish(job, std::move(done));
    }

    void remove(const QString& key, Done done) override {
        finish(newJob<QKeychain::DeletePasswordJob>(key), std::move(done));
    }

private:
    static void finish(QKeychain::Job* job, Done done) {
        QObject::connect(job, &QKeychain::Job::finished, job, [job, done = std::move(done)] {
            if (job->error() != QKeychain::NoError && job->error() != QKeychain::EntryNotFound)
                done(failureOf(*job));
            else
                done({});
        });
        job->start();
    }
};

} // namespace
} // namespace host::keychain

extern "C" Q_DECL_EXPORT host::keychain::Store* quorvane_keychain_store() {
    static host::keychain::QtKeychainStore store;
    return &store;
}
