#pragma once

#include "core/network/socketio/client.h"

#include <QCoro/QCoroTask>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <chrono>
#include <functional>
#include <optional>

class ApiClient;
class SecureStorageService;

// Durations of SocketService; tests shorten them.
struct SocketServiceTiming {
    static constexpr std::chrono::milliseconds kJoinTimeout{15000};
    static constexpr std::chrono::milliseconds kSpeakerTimeout{65000};

    std::chrono::milliseconds joinTimeout = kJoinTimeout;
    std::chrono::milliseconds speakerTimeout = kSpeakerTimeout;
    // Reconnection delays and connect time-out of the Socket.IO client.
    socketio::ClientOptions client;
};

// The client end of the classroom's event channel: the Socket.IO namespace /sessions on the platform's
// origin. A participant joins a session's room over it and everything in a live class that is not audio or
// video travels on it.
//
// The stored access token is read at every connection attempt, so a reconnection after the token was renewed
// signs in with the new one. When the server refuses the sign-in, the token pair is renewed once through the
// REST client's shared renewal and the connection tried again; when that is refused too (or the session has
// ended), channelDown() tells the listeners that the channel stays closed.
//
// No operation fails: joining and the speaker commands turn every failure into an answer object, and
// fire-and-forget emits never report. Emits and listener registrations without a socket are skipped.
class SocketService : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kJoinTimeout = SocketServiceTiming::kJoinTimeout;
    static constexpr std::chrono::milliseconds kSpeakerTimeout = SocketServiceTiming::kSpeakerTimeout;

    using Timing = SocketServiceTiming;

    // Reads the access token at each connection attempt; none when no session is stored.
    using TokenReader = std::function<QCoro::Task<std::optional<QString>>()>;
    // Renews the stored token pair: the new access token, or none when the session has ended.
    using TokenRenewer = std::function<QCoro::Task<std::optional<QString>>()>;

    // The application's channel: the token from the stored session, renewal through `api`, the origin and
    // certificates of its configuration.
    SocketService(SecureStorageService& storage, ApiClient& api, Timing timing = {}, QObject* parent = nullptr);
    // `socketUrl`: the platform's origin (scheme, host, port). Without `renew`, a refused sign-in is final.
    SocketService(TokenReader readToken, TokenRenewer renew, QUrl socketUrl, net::TlsSettings tls, Timing timing = {},
                  QObject* parent = nullptr);
    ~SocketService() override;

    // Opens the connection unless a connected socket exists; completes once the connection is started.
    // Every connection of the new socket after its first one calls `onReconnect` (the room re-join).
    QCoro::Task<> connect(std::function<void()> onReconnect);
    // Disconnects and discards the socket; its listeners go with it. Work still under way for an earlier
    // connect() (a renewal) ends without effect.
    void disconnect();

    bool connectedOnce() const { return _connectedOnce; }
    bool isConnected() const { return _socket && _socket->isConnected(); }
    // A socket exists (connecting, connected or waiting to reconnect).
    bool hasSocket() const { return _socket != nullptr; }

    // {joined: true, board: {...}} or a refusal with `reason`: the server's code, or "NOT_CONNECTED",
    // "TIMEOUT", "BAD_RESPONSE".
    QCoro::Task<QJsonObject> joinSession(QString sessionId);
    // {ok: true} or {ok: false, reason: display text}.
    QCoro::Task<QJsonObject> grantSpeaker(QString sessionId, QString studentUserId, bool cam, bool mic);
    QCoro::Task<QJsonObject> revokeSpeaker(QString sessionId, QString studentUserId);

    void sendBoardStrokes(const QString& sessionId, const QList<QJsonObject>& strokes);
    void sendBoardClear(const QString& sessionId);
    void sendBoardMode(const QString& sessionId, const QString& mode);
    void sendBoardPdf(const QString& sessionId, const QString& fileId, const QString& name);
    void sendBoardPage(const QString& sessionId, int page);
    void raiseHand(const QString& sessionId);
    void lowerHand(const QString& sessionId);
    void broadcastMediaState(const QString& sessionId, bool camOn, bool micOn);

    // Each attaches one listener to the current socket (skipped without one); it lives as long as the socket.
    void onRoster(std::function<void(QList<QJsonObject> students)> listener);
    void onSpeakerGranted(std::function<void(bool mic, bool cam)> listener);
    void onSpeakerRevoked(std::function<void()> listener);
    void onBoardSnapshot(std::function<void(QJsonObject board)> listener);
    void onBoardStrokes(std::function<void(QList<QJsonObject> strokes)> listener);
    void onBoardClear(std::function<void()> listener);
    void onBoardMode(std::function<void(QString mode)> listener);
    void onBoardPdf(std::function<void(QString fileId, QString name, int page)> listener);
    void onBoardPage(std::function<void(int page)> listener);
    void onSessionEnded(std::function<void(QJsonValue payload)> listener);
    void onViolation(std::function<void(QJsonObject payload)> listener);

    // While set, an event whose payload names another session (a text `sessionId` that differs) is dropped
    // before any listener sees it; payloads without a session id pass. None lets everything through.
    void setSessionFilter(std::optional<QString> sessionId) { _sessionFilter = std::move(sessionId); }

    // A JSON value as text: texts unchanged, numbers in decimal, an absent value or null as "null".
    static QString textForm(const QJsonValue& value);
    // A number cut to an integer (texts parsed leniently); `fallback` when absent or not a number.
    static int integerForm(const QJsonValue& value, int fallback);

Q_SIGNALS:
    // The server refused the channel's sign-in, also after a renewal (or the session has ended): the channel
    // stays closed until the next connect().
    void channelDown();

private:
    QCoro::Task<QJsonObject> _awaitAnswer(QString event, QJsonObject payload, std::chrono::milliseconds timeout,
                                          QJsonObject badResponse, QJsonObject timedOut);
    void _emit(const QString& event, const QJsonObject& payload);
    void _listen(const QString& event, std::function<void(const QJsonValue& payload)> listener);
    void _discardSocket();
    QCoro::Task<> _renewAndRetry(quint64 generation);

    TokenReader _readToken;
    TokenRenewer _renew;
    QUrl _url;
    net::TlsSettings _tls;
    Timing _timing;
    QPointer<socketio::Client> _socket;
    std::function<void()> _onReconnect;
    std::optional<QString> _sessionFilter;
    // Counts connect() and disconnect() calls: work begun for one connection is dropped after the next.
    quint64 _generation = 0;
    bool _connectedOnce = false;
    // The sign-in was refused once since the last connection: the renewal has been tried.
    bool _renewalTried = false;
};
