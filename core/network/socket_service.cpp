/*
 * Keeps one socketio::Client for the classroom channel and turns its JSON events into typed calls
 * and back. connect() replaces the socket, and work begun for an earlier one is recognised as
 * stale by comparing the socket pointer or _generation. A refused sign-in goes through
 * _renewAndRetry, which reopens the same socket at most once before channelDown(). Outgoing calls
 * end in _emit (no answer) or _awaitAnswer (an answer object in every case), and incoming events
 * pass the session filter in _listen before they are decoded. Listeners belong to the current
 * socket, so they are registered after connect() and again after each replacement.
 */
#include "core/network/socket_service.h"

#include "core/network/api_client.h"
#include "core/network/socketio/one_shot.h"
#include "core/services/secure_storage_service.h"
#include "core/utils/json_numbers.h"
#include "core/utils/json_text.h"
#include "core/utils/logging.h"

#include <QCoreApplication>
#include <QTimer>

namespace {

// socketio::Client takes its namespace from the path of the URL it is given, so this value is set
// as a path in the constructor.
const QString kNamespace = QStringLiteral("/sessions");
const QString kTokenKey = QStringLiteral("token");

// A join answer made on this side has the same keys as the server's: refusal("TIMEOUT") gives
// {"joined": false, "reason": "TIMEOUT"}, so callers read one shape.
QJsonObject refusal(const char* reason) {
    return QJsonObject{{QStringLiteral("joined"), false}, {QStringLiteral("reason"), QString::fromLatin1(reason)}};
}

// Speaker answers are judged by "ok", not "joined", and their reason is text for display rather
// than a code.
QJsonObject speakerFailure(const QString& reason) {
    return QJsonObject{{QStringLiteral("ok"), false}, {QStringLiteral("reason"), reason}};
}

// The speaker texts are functions, not constants, so each call looks the translation up with the
// translator installed at that moment.
QString speakerNotConnected() {
    return QCoreApplication::translate("SocketService", "الاتصال بالحصة غير متاح");
}
QString speakerBadResponse() {
    return QCoreApplication::translate("SocketService", "استجابة غير صالحة");
}
QString speakerTimedOut() {
    return QCoreApplication::translate("SocketService", "انتهت مهلة تأكيد صلاحيات البث");
}

// The handshake's auth object, with the token stored at the moment of the attempt (null when none is).
QCoro::Task<QJsonObject> authObject(SocketService::TokenReader read) {
    // Declared outside the try block: a failed read leaves it empty and the sign-in goes on with a
    // null token.
    std::optional<QString> token;
    try {
        auto reading = read();
        token = co_await std::move(reading);
    } catch (...) {
        // Attempted without a token; the server refuses it and the refusal is handled as any other.
        qCWarning(lcSocket) << "the access token could not be read for the channel's sign-in";
    }
    QJsonObject auth;
    // The key is present even without a token; the server then gets {"token": null} rather than an
    // empty object.
    auth.insert(kTokenKey, token ? QJsonValue(*token) : QJsonValue(QJsonValue::Null));
    co_return auth;
}

// A free coroutine instead of a coroutine lambda: the pointer parameter is copied into the
// coroutine's own frame, while a lambda's captures would die with the lambda during the await. The
// storage must still outlive the read.
QCoro::Task<std::optional<QString>> storedToken(SecureStorageService* storage) {
    auto token = storage->authToken();
    co_return co_await std::move(token);
}

// Built like storedToken for the same lifetime reason; `api` must stay alive until the renewal
// ends.
QCoro::Task<std::optional<QString>> renewedToken(ApiClient* api) {
    auto token = api->renewAccessToken();
    co_return co_await std::move(token);
}

// The payload of an event: its first argument when that is an object, else an empty object.
QJsonObject payloadObject(const QJsonValue& payload) {
    return payload.isObject() ? payload.toObject() : QJsonObject{};
}

// A list of objects; absent or null counts as empty, anything else fails the delivery.
std::optional<QList<QJsonObject>> objectList(const QJsonValue& value) {
    QList<QJsonObject> objects;
    if (value.isUndefined() || value.isNull())
        return objects;
    if (!value.isArray())
        return std::nullopt;
    const QJsonArray array = value.toArray();
    objects.reserve(array.size());
    // One wrong item rejects the whole list: [{}, 5] gives no list, while [] gives an empty one.
    // Callers thus never act on part of a delivery.
    for (const auto& item : array) {
        if (!item.isObject())
            return std::nullopt;
        objects.append(item.toObject());
    }
    return objects;
}

} // namespace

// The lambdas keep plain pointers, so `storage` and `api` must outlive this service. The socket
// URL and TLS settings are taken from the configuration once, here.
SocketService::SocketService(SecureStorageService& storage, ApiClient& api, Timing timing, QObject* parent)
    : SocketService([storage = &storage] { return storedToken(storage); }, [api = &api] { return renewedToken(api); },
                    api.config().socketUrl, api.config().tls, std::move(timing), parent) {}

SocketService::SocketService(TokenReader readToken, TokenRenewer renew, QUrl socketUrl, net::TlsSettings tls,
                             Timing timing, QObject* parent)
    : QObject(parent)
    , _readToken(std::move(readToken))
    , _renew(std::move(renew))
    , _url(std::move(socketUrl))
    , _tls(std::move(tls))
    , _timing(std::move(timing)) {
    // Replaces whatever path the given URL had; the Client will read it back as the namespace.
    _url.setPath(kNamespace);
}

// Closing here, while the members still exist, says goodbye to the server and cuts the socket's
// signals before this object is taken apart.
SocketService::~SocketService() {
    _discardSocket();
}

QCoro::Task<> SocketService::connect(std::function<void()> onReconnect) {
    // With a connected socket the call changes nothing: the socket, its listeners and the earlier
    // `onReconnect` stay. A socket that is still connecting or waiting to reconnect is replaced,
    // and its listeners are lost.
    if (_socket && _socket->isConnected())
        co_return;
    // Raised before anything else, so a renewal awaited for the previous socket finds a different
    // number when it resumes and stops.
    ++_generation;
    _connectedOnce = false;
    _renewalTried = false;
    _discardSocket();
    _onReconnect = std::move(onReconnect);

    // A copy, so that the configured options stay untouched for the next connect().
    socketio::ClientOptions options = _timing.client;
    options.tls = _tls;
    // The Client calls this at every attempt, which is how a reconnection picks up a renewed
    // token. It captures a copy of the reader, not this object.
    options.auth = [read = _readToken] { return authObject(read); };
    auto* socket = new socketio::Client(_url, std::move(options), this);
    _socket = socket;
    // The first connection only sets _connectedOnce, since the caller does its own first join.
    // After a drop the same socket connects again, the flag is already true, and the room is
    // re-joined.
    QObject::connect(socket, &socketio::Client::connected, this, [this, socket] {
        if (_socket != socket)
            return;
        // A successful sign-in earns a new renewal: a token that expires hours later is renewed
        // again instead of closing the channel.
        _renewalTried = false;
        if (_connectedOnce && _onReconnect) {
            // Called through a copy, because the callback may call connect() or disconnect(),
            // which overwrite _onReconnect while it is still running. The same possibility is why
            // the socket is compared again afterwards.
            const auto rejoin = _onReconnect;
            rejoin();
            if (_socket != socket)
                return;
        }
        _connectedOnce = true;
    });
    // This signal means that the server answered and said no. A failed or dropped link does not
    // come here; the Client retries those itself.
    QObject::connect(socket, &socketio::Client::refused, this, [this, socket] {
        if (_socket == socket)
            (void)_renewAndRetry(_generation);
    });
    // Opened last, so the handlers above are in place before the first attempt can report
    // anything.
    socket->open();
}

// The server refused the sign-in: most likely the access token expired while the link was down. One renewal,
// then one more try; a second refusal in a row means the channel is down.
QCoro::Task<> SocketService::_renewAndRetry(quint64 generation) {
    // Reached on the second refusal in a row, or at once when no renewer was given. Sequence:
    // refused, flag set, renewed, reopened, refused again, channelDown().
    if (_renewalTried || !_renew) {
        qCWarning(lcSocket) << "the classroom channel's sign-in was refused; the channel is down";
        Q_EMIT channelDown();
        co_return;
    }
    // Set before the await and cleared by a successful connection, connect() or disconnect();
    // without it a server that keeps refusing would cause endless renewals.
    _renewalTried = true;
    qCInfo(lcSocket) << "the classroom channel's sign-in was refused; renewing the token";
    // The service can be destroyed while the renewal runs, and the coroutine would then resume
    // with a dangling `this`.
    QPointer self(this);
    std::optional<QString> token;
    try {
        auto renewing = _renew();
        token = co_await std::move(renewing);
    } catch (...) {
        // Logged where it failed; the channel cannot sign in without a new token.
    }
    // `self` has to be tested first, since the other two conditions read members. A changed
    // generation means connect() or disconnect() was called meanwhile, and that call now decides
    // what happens to the channel.
    if (!self || generation != _generation || !_socket)
        co_return;
    // Only the presence of a token counts here; its value is not passed on.
    if (!token) {
        qCWarning(lcSocket) << "no renewed token for the classroom channel; the channel is down";
        Q_EMIT channelDown();
        co_return;
    }
    // The next attempt reads the renewed token from the stored session.
    _socket->open();
}

// Raising the generation stops a pending renewal from reopening the channel. The session filter is
// not reset; it stays until setSessionFilter() changes it.
void SocketService::disconnect() {
    ++_generation;
    _discardSocket();
    _connectedOnce = false;
    _renewalTried = false;
    _onReconnect = nullptr;
}

void SocketService::_discardSocket() {
    if (!_socket)
        return;
    socketio::Client* socket = _socket;
    // Cleared before close(), which runs the callbacks of awaited answers: code reached from there
    // already sees a service without a socket.
    _socket = nullptr;
    // Cut before close(), so nothing the old socket emits from now on reaches this service.
    socket->QObject::disconnect(this);
    socket->close();
    // We may be inside one of its signals.
    socket->deleteLater();
}

// GCC 12 miscompiles temporaries inside co_await expressions: the arguments are built as locals first.
QCoro::Task<QJsonObject> SocketService::joinSession(QString sessionId) {
    // A socket is enough, it need not be connected: the Client buffers the packet and sends it
    // after the sign-in. A join may therefore follow connect() directly.
    if (!_socket)
        co_return refusal("NOT_CONNECTED");
    QString event = QStringLiteral("session:join");
    QJsonObject payload{{QStringLiteral("sessionId"), sessionId}};
    // The last two arguments keep the cases apart: an answer that is not an object becomes
    // BAD_RESPONSE, silence becomes TIMEOUT.
    auto answer = _awaitAnswer(std::move(event), std::move(payload), _timing.joinTimeout, refusal("BAD_RESPONSE"),
                               refusal("TIMEOUT"));
    co_return co_await std::move(answer);
}

QCoro::Task<QJsonObject> SocketService::grantSpeaker(QString sessionId, QString studentUserId, bool cam, bool mic) {
    // Stricter than joinSession: without a live link the command fails at once instead of waiting
    // in the Client's buffer and taking effect after some later reconnection.
    if (!isConnected())
        co_return speakerFailure(speakerNotConnected());
    QString event = QStringLiteral("speaker:grant");
    QJsonObject payload{{QStringLiteral("sessionId"), sessionId},
                        {QStringLiteral("studentUserId"), studentUserId},
                        {QStringLiteral("mic"), mic},
                        {QStringLiteral("cam"), cam}};
    // By default this waits up to 65 seconds, against 15 for a join.
    auto answer = _awaitAnswer(std::move(event), std::move(payload), _timing.speakerTimeout,
                               speakerFailure(speakerBadResponse()), speakerFailure(speakerTimedOut()));
    co_return co_await std::move(answer);
}

QCoro::Task<QJsonObject> SocketService::revokeSpeaker(QString sessionId, QString studentUserId) {
    // Same rule as for granting: a revocation is not queued for a later connection.
    if (!isConnected())
        co_return speakerFailure(speakerNotConnected());
    QString event = QStringLiteral("speaker:revoke");
    QJsonObject payload{{QStringLiteral("sessionId"), sessionId}, {QStringLiteral("studentUserId"), studentUserId}};
    auto answer = _awaitAnswer(std::move(event), std::move(payload), _timing.speakerTimeout,
                               speakerFailure(speakerBadResponse()), speakerFailure(speakerTimedOut()));
    co_return co_await std::move(answer);
}

// Callers check _socket directly before the call, and nothing suspends in between, so it is used
// here without a test. The parameters are taken by value because they must survive the suspension
// at the end.
QCoro::Task<QJsonObject> SocketService::_awaitAnswer(QString event, QJsonObject payload,
                                                     std::chrono::milliseconds timeout, QJsonObject badResponse,
                                                     QJsonObject timedOut) {
    socketio::OneShot<QJsonObject> answer;
    _socket->emitEvent(
        event, QJsonArray{payload},
        [answer, badResponse, timedOut](socketio::AckResult result) {
            switch (result.status) {
            case socketio::AckStatus::Answered: {
                // An acknowledgement without arguments becomes JSON null, which is not an object
                // and so ends as `badResponse`.
                const QJsonValue first = result.args.isEmpty() ? QJsonValue() : result.args.first();
                answer.set(first.isObject() ? first.toObject() : badResponse);
                return;
            }
            // The Client's own timer has the same length and also removes a packet still in its
            // buffer, so a join reported as timed out is not sent afterwards.
            case socketio::AckStatus::TimedOut:
                answer.set(timedOut);
                return;
            case socketio::AckStatus::Disconnected:
                // The link dropped or the socket was discarded; the answer stays open until the time-out.
                return;
            }
        },
        timeout);
    // Not tied to this object: the caller gets its answer even if the service or its socket is gone.
    QTimer::singleShot(timeout, [answer, timedOut] { answer.set(timedOut); });
    co_return co_await answer;
}

// With a socket that is not connected the event is buffered by the Client and goes out after the
// next sign-in; without a socket it is dropped silently.
void SocketService::_emit(const QString& event, const QJsonObject& payload) {
    if (_socket)
        _socket->emitEvent(event, QJsonArray{payload});
}

// All strokes travel in one packet. Client::_send drops a packet above the server's maxPayload
// whole, with only a log line, so the batch size matters to the caller.
void SocketService::sendBoardStrokes(const QString& sessionId, const QList<QJsonObject>& strokes) {
    QJsonArray list;
    for (const auto& stroke : strokes)
        list.append(stroke);
    _emit(QStringLiteral("board:stroke"),
          QJsonObject{{QStringLiteral("sessionId"), sessionId}, {QStringLiteral("strokes"), list}});
}

void SocketService::sendBoardClear(const QString& sessionId) {
    _emit(QStringLiteral("board:clear"), QJsonObject{{QStringLiteral("sessionId"), sessionId}});
}

void SocketService::sendBoardMode(const QString& sessionId, const QString& mode) {
    _emit(QStringLiteral("board:mode"),
          QJsonObject{{QStringLiteral("sessionId"), sessionId}, {QStringLiteral("mode"), mode}});
}

// Sent flat, with fileId and name at the top level; the event that arrives under the same name
// nests them in a "pdf" object (see onBoardPdf).
void SocketService::sendBoardPdf(const QString& sessionId, const QString& fileId, const QString& name) {
    _emit(QStringLiteral("board:pdf"), QJsonObject{{QStringLiteral("sessionId"), sessionId},
                                                   {QStringLiteral("fileId"), fileId},
                                                   {QStringLiteral("name"), name}});
}

void SocketService::sendBoardPage(const QString& sessionId, int page) {
    _emit(QStringLiteral("board:page"),
          QJsonObject{{QStringLiteral("sessionId"), sessionId}, {QStringLiteral("page"), page}});
}

void SocketService::raiseHand(const QString& sessionId) {
    _emit(QStringLiteral("hand:raise"), QJsonObject{{QStringLiteral("sessionId"), sessionId}});
}

void SocketService::lowerHand(const QString& sessionId) {
    _emit(QStringLiteral("hand:lower"), QJsonObject{{QStringLiteral("sessionId"), sessionId}});
}

// The parameters are camera first, microphone second. Both are bool, so swapped arguments would
// compile unnoticed.
void SocketService::broadcastMediaState(const QString& sessionId, bool camOn, bool micOn) {
    _emit(QStringLiteral("media:state"), QJsonObject{{QStringLiteral("sessionId"), sessionId},
                                                     {QStringLiteral("micOn"), micOn},
                                                     {QStringLiteral("camOn"), camOn}});
}

void SocketService::_listen(const QString& event, std::function<void(const QJsonValue& payload)> listener) {
    if (!_socket)
        return;
    // The listener is stored in the Client, not here, which is why it vanishes with the socket and
    // has to be registered again after connect() made a new one.
    _socket->on(event, [this, listener = std::move(listener)](const QJsonArray& args, const socketio::AckSender&) {
        // Undefined rather than null marks an event without arguments; onSessionEnded tells the
        // two apart.
        const QJsonValue payload = args.isEmpty() ? QJsonValue(QJsonValue::Undefined) : args.first();
        // Read at delivery, so a filter set later also applies to listeners already attached.
        if (_sessionFilter) {
            // A payload that is not an object converts to an empty one and passes. With the filter
            // "a", a sessionId of "b" is dropped, while the number 7 or no sessionId at all is let
            // through.
            const QJsonValue named = payload.toObject().value(QLatin1String("sessionId"));
            if (named.isString() && named.toString() != *_sessionFilter)
                return;
        }
        listener(payload);
    });
}

void SocketService::onRoster(std::function<void(QList<QJsonObject>)> listener) {
    _listen(QStringLiteral("roster:state"), [listener = std::move(listener)](const QJsonValue& payload) {
        // A missing "students" reports an empty roster; a malformed one is dropped, so the
        // listener keeps what it had.
        const auto students = objectList(payloadObject(payload).value(QLatin1String("students")));
        if (!students) {
            qCDebug(lcSocket) << "dropped roster:state: students is not a list of objects";
            return;
        }
        listener(*students);
    });
}

// The listener gets microphone first, then camera, the reverse of grantSpeaker's parameters.
void SocketService::onSpeakerGranted(std::function<void(bool, bool)> listener) {
    _listen(QStringLiteral("speaker:granted"), [listener = std::move(listener)](const QJsonValue& payload) {
        const QJsonObject data = payloadObject(payload);
        // Only the JSON value true grants; "true" as text does not.
        listener(data.value(QLatin1String("mic")) == QJsonValue(true),
                 data.value(QLatin1String("cam")) == QJsonValue(true));
    });
}

void SocketService::onSpeakerRevoked(std::function<void()> listener) {
    _listen(QStringLiteral("speaker:revoked"), [listener = std::move(listener)](const QJsonValue&) { listener(); });
}

void SocketService::onBoardSnapshot(std::function<void(QJsonObject)> listener) {
    _listen(QStringLiteral("board:snapshot"),
            [listener = std::move(listener)](const QJsonValue& payload) { listener(payloadObject(payload)); });
}

void SocketService::onBoardStrokes(std::function<void(QList<QJsonObject>)> listener) {
    _listen(QStringLiteral("board:stroke"), [listener = std::move(listener)](const QJsonValue& payload) {
        // One stroke that is not an object drops the whole batch; a missing list is delivered as
        // an empty one.
        const auto strokes = objectList(payloadObject(payload).value(QLatin1String("strokes")));
        if (!strokes) {
            qCDebug(lcSocket) << "dropped board:stroke: strokes is not a list of objects";
            return;
        }
        listener(*strokes);
    });
}

void SocketService::onBoardClear(std::function<void()> listener) {
    _listen(QStringLiteral("board:clear"), [listener = std::move(listener)](const QJsonValue&) { listener(); });
}

void SocketService::onBoardMode(std::function<void(QString)> listener) {
    _listen(QStringLiteral("board:mode"), [listener = std::move(listener)](const QJsonValue& payload) {
        // A missing mode reaches the listener as the text "null", not as an empty string.
        listener(textForm(payloadObject(payload).value(QLatin1String("mode"))));
    });
}

void SocketService::onBoardPdf(std::function<void(QString, QString, int)> listener) {
    _listen(QStringLiteral("board:pdf"), [listener = std::move(listener)](const QJsonValue& payload) {
        const QJsonObject data = payloadObject(payload);
        const QJsonValue pdf = data.value(QLatin1String("pdf"));
        if (!pdf.isObject()) {
            qCDebug(lcSocket) << "dropped board:pdf without a pdf object";
            return;
        }
        const QJsonObject file = pdf.toObject();
        // The page is read beside the "pdf" object, not inside it, and falls back to 1. A numeric
        // fileId arrives as text.
        listener(textForm(file.value(QLatin1String("fileId"))), textForm(file.value(QLatin1String("name"))),
                 integerForm(data.value(QLatin1String("page")), 1));
    });
}

void SocketService::onBoardPage(std::function<void(int)> listener) {
    _listen(QStringLiteral("board:page"), [listener = std::move(listener)](const QJsonValue& payload) {
        listener(integerForm(payloadObject(payload).value(QLatin1String("page")), 1));
    });
}

void SocketService::onSessionEnded(std::function<void(QJsonValue)> listener) {
    _listen(QStringLiteral("session:ended"), [listener = std::move(listener)](const QJsonValue& payload) {
        // The listener gets JSON null for an event without a payload, so it need not handle
        // undefined.
        listener(payload.isUndefined() ? QJsonValue(QJsonValue::Null) : payload);
    });
}

void SocketService::onViolation(std::function<void(QJsonObject)> listener) {
    _listen(QStringLiteral("session:violation"),
            [listener = std::move(listener)](const QJsonValue& payload) { listener(payloadObject(payload)); });
}

// Absent and null are settled here, before the general conversion, so both give the same text.
QString SocketService::textForm(const QJsonValue& value) {
    if (value.isNull() || value.isUndefined())
        return QStringLiteral("null");
    return jsonTextForm(value);
}

// When no integer can be taken from the value, `fallback` is returned; the page events pass 1.
int SocketService::integerForm(const QJsonValue& value, int fallback) {
    return jsonnumber::truncatedInt(value, true).value_or(fallback);
}
