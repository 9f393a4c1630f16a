#include "host/plugins/secure_storage/secure_storage_plugin.h"

#include "engine/channel_names.h"
#include "engine/engine.h"

#include <QCoro/QCoroSignal>
#include <QVariantMap>
#include <qt6keychain/keychain.h>

namespace host {
namespace {

const QString kService = QStringLiteral("quorvane");

engine::PlatformException keychainFailure(const QKeychain::Job& job) {
    QString code;
    QString message;
    // On Linux a missing session bus or Secret Service surfaces as OtherError with the D-Bus reason.
    const QString reason = job.errorString();
    const bool noService = reason.contains(QLatin1String("D-Bus"), Qt::CaseInsensitive) ||
                           reason.contains(QLatin1String("Could not connect"), Qt::CaseInsensitive) ||
                           reason.contains(QLatin1String("org.freedesktop.secrets"), Qt::CaseInsensitive) ||
                           reason.contains(QLatin1String("ServiceUnknown"), Qt::CaseInsensitive);
    switch (job.error() == QKeychain::OtherError && noService ? QKeychain::NoBackendAvailable : job.error()) {
    case QKeychain::NoBackendAvailable:
        code = QStringLiteral("unavailable");
        message = QStringLiteral("The system keychain is not available (on Linux a Secret Service such as "
                                 "gnome-keyring or KWallet must be running): %1")
                      .arg(job.errorString());
        break;
    case QKeychain::AccessDenied:
    case QKeychain::AccessDeniedByUser:
        code = QStringLiteral("access-denied");
        message = QStringLiteral("The system keychain refused access: %1").arg(job.errorString());
        break;
    default:
        code = QStringLiteral("keychain-error");
        message = QStringLiteral("The system keychain failed: %1").arg(job.errorString());
        break;
    }
    return engine::PlatformException(code, message);
}

// Runs a started job to its end. Jobs delete themselves after finishing.
QCoro::Task<> finish(QKeychain::Job* job) {
    job->setAutoDelete(false);
    std::unique_ptr<QKeychain::Job> owner(job);
    job->start();
    co_await qCoro(job, &QKeychain::Job::finished);
    if (job->error() != QKeychain::NoError && job->error() != QKeychain::EntryNotFound)
        throw keychainFailure(*job);
}

QCoro::Task<QVariant> readKey(QString key) {
    auto* job = new QKeychain::ReadPasswordJob(kService);
    job->setKey(key);
    job->setInsecureFallback(false);
    // The job outlives this frame only through `finish`, which owns it; read its result before it goes.
    job->setAutoDelete(false);
    std::unique_ptr<QKeychain::ReadPasswordJob> owner(job);
    job->start();
    co_await qCoro(job, &QKeychain::Job::finished);
    if (job->error() == QKeychain::EntryNotFound)
        co_return QVariant();
    if (job->error() != QKeychain::NoError)
        throw keychainFailure(*job);
    co_return job->textData();
}

QCoro::Task<QVariant> writeKey(QString key, QString value) {
    auto* job = new QKeychain::WritePasswordJob(kService);
    job->setKey(key);
    job->setInsecureFallback(false);
    job->setTextData(value);
    co_await finish(job);
    co_return QVariant();
}

QCoro::Task<QVariant> deleteKey(QString key) {
    auto* job = new QKeychain::DeletePasswordJob(kService);
    job->setKey(key);
    job->setInsecureFallback(false);
    co_await finish(job); // deleting a missing key is not a failure
    co_return QVariant();
}

QCoro::Task<QVariant> handle(QString method, QVariant arguments) {
    const QVariantMap args = arguments.toMap();
    const QString key = args.value(QStringLiteral("key")).toString();
    if (key.isEmpty())
        throw engine::PlatformException(QStringLiteral("bad-arguments"), QStringLiteral("A key is required"));
    if (method == QLatin1String("read"))
        co_return co_await readKey(key);
    if (method == QLatin1String("write"))
        co_return co_await writeKey(key, args.value(QStringLiteral("value")).toString());
    if (method == QLatin1String("delete"))
        co_return co_await deleteKey(key);
    throw engine::MissingPluginException(engine::channels::secureStorage, method);
}

} // namespace

void registerSecureStoragePlugin(engine::PluginRegistrar& registrar) {
    registrar.setMethodHandler(engine::channels::secureStorage, &handle);
}

} // namespace host
