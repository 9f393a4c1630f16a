#pragma once

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QString>
#include <QTimer>
#include <chrono>
#include <memory>
#include <optional>

class ApiClient;
class AuthProvider;
class QJsonObject;
class SecureStorageService;
template <typename T> class SharedTask;

// Durations of ViolationOutbox; tests shorten them.
struct ViolationOutboxTiming {
    static constexpr std::chrono::milliseconds kFirstRetry{2000};
    static constexpr std::chrono::milliseconds kLongestRetry{5 * 60 * 1000};

    // The wait after a failed send, doubled after each further failure up to the longest.
    std::chrono::milliseconds firstRetry = kFirstRetry;
    std::chrono::milliseconds longestRetry = kLongestRetry;
};

// Lesson violations on their way to the server (POST /monitoring/violations). A violation is kept in the
// keychain, under the user who made it, until the server accepts it (2xx) or refuses it for good (a 4xx other
// than 401, 408 and 429), so a student who cuts the network before leaving the window is still reported: a
// failed send is tried again with a growing wait, and whatever is left is sent after the next start or sign-in.
// A user's violations go out only while the stored session is that user's, so they are never sent with someone
// else's token. At most kMaxEntries are kept per user; a new one then drops the oldest (logged).
//
// One send at a time, oldest first. Everything that waits checks afterwards that the outbox still serves the
// same user (a generation number) before it touches the list.
class ViolationOutbox : public QObject {
    Q_OBJECT

public:
    static constexpr int kMaxEntries = 50;
    // Longer subjects are cut: the text comes from the server and is stored on the machine.
    static constexpr int kMaxSubjectLength = 500;

    ViolationOutbox(ApiClient& api, SecureStorageService& storage, ViolationOutboxTiming timing = {},
                    QObject* parent = nullptr);
    ~ViolationOutbox() override;

    // Keeps the violation for the user of the stored session and tries to send everything pending now.
    // Finishes once that attempt is over, whatever its outcome; never fails.
    QCoro::Task<> report(std::optional<QString> sessionId, QString subject);

    // The signed-in user (none: nobody). A different user loads that user's kept violations and sends them;
    // the previous user's stay stored for their next sign-in.
    void setUser(std::optional<QString> userId);
    // Follows the signed-in user from now on.
    void followAuth(AuthProvider& auth);

    // Sends what is pending for the current user now (a waiting retry is brought forward). Never fails.
    QCoro::Task<> sendPending();

    const std::optional<QString>& user() const { return _userId; }
    // The current user's violations not yet accepted, oldest first (in memory; loaded with the first send).
    int pendingCount() const { return int(_entries.size()); }
    bool retryScheduled() const { return _retry.isActive(); }

Q_SIGNALS:
    // A send pass has ended: everything went, or the rest waits for a retry or for its user.
    void settled();

private:
    struct Entry {
        QString id;
        std::optional<QString> sessionId;
        QString subject;
        QDateTime madeAt;
    };
    enum class Outcome { accepted, refused, retryLater, waitForSession };

    static QJsonObject _toJson(const Entry& entry);
    static std::optional<Entry> _fromJson(const QJsonObject& json);
    void _append(Entry entry);
    QCoro::Task<bool> _pass();
    QCoro::Task<> _load(QString userId, quint64 generation);
    QCoro::Task<> _save();
    QCoro::Task<> _forget(QString userId, QString id);
    QCoro::Task<Outcome> _send(Entry entry);
    void _scheduleRetry();

    ApiClient& _api;
    SecureStorageService& _storage;
    ViolationOutboxTiming _timing;
    std::optional<QString> _userId;
    quint64 _generation = 0;
    bool _loaded = false;
    QList<Entry> _entries;
    std::shared_ptr<SharedTask<bool>> _running;
    bool _saving = false;
    bool _saveWanted = false;
    QTimer _retry;
    std::chrono::milliseconds _nextWait;
    QMetaObject::Connection _authConnection;
};
