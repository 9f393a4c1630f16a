#include "core/network/socket_service.h"

#include "core/network/api_config.h"
#include "core/network/socketio/one_shot.h"
#include "core/services/secure_storage_service.h"

#include <QJsonDocument>
#include <QLoggingCategory>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <limits>

Q_LOGGING_CATEGORY(lcSocketService, "quorvane.socket_service")

namespace {

const QString kNamespace = QStringLiteral("/sessions");

QJsonObject refusal(const char* reason) {
    return QJsonObject{{QStringLiteral("joined"), false}, {QStringLiteral("reason"), QString::fromLatin1(reason)}};
}

QJsonObject speakerFailure(const QString& reason) {
    return QJsonObject{{QStringLiteral("ok"), false}, {QStringLiteral("reason"), reason}};
}

const QString kSpeakerNotConnected = QStringLiteral("الاتصال بالحصة غير متاح");
const QString kSpeakerBadResponse = QStringLiteral("استجابة غير صالحة");
const QString kSpeakerTimedOut = QStringLiteral("انتهت مهلة تأكيد صلاحيات البث");

// The same auth object at every attempt of one socket: the token is read once, when connect() runs.
QCoro::Task<QJsonObject> fixedAuth(QJsonObject auth) {
    co_return auth;
}

QCoro::Task<std::optional<QString>> storedToken(SecureStorageService* storage) {
    auto token = storage->authToken();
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
    for (const auto& item : array) {
        if (!item.isObject())
            return std::nullopt;
        objects.append(item.toObject());
    }
    return objects;
}

} // namespace

SocketService::SocketService(SecureStorageService& storage, const ApiConfig& config, Timing timing, QObject* parent)
    : SocketService([storage = &storage] { return storedToken(storage); }, config.socketUrl, config.sslConfiguration(),
                    std::move(timing), parent) {}

SocketService::SocketService(TokenReader readToken, QUrl socketUrl, QSslConfiguration ssl, Timing timing,
                             QObject* parent)
    : QObject(parent)
    , _readToken(std::move(readToken))
    , _url(std::move(socketUrl))
    , _ssl(std::move(ssl))
    , _timing(std::move(timing)) {
    _url.setPath(kNamespace);
}

SocketService::~SocketService() {
    _discardSocket();
}

QCoro::Task<> SocketService::connect(std::function<void()> onReconnect) {
    if (_socket && _socket->isConnected())
        co_return;
    QPointer self(this);
    std::optional<QString> token;
    try {
        auto reading = _readToken();
        token = co_await std::move(reading);
    } catch (const std::exception& e) {
        // Connect without a token; the server refuses and the classroom reports it.
        qCDebug(lcSocketService) << "could not read the access token:" << e.what();
    }
    if (!self)
        co_return;

    _connectedOnce = false;
    _discardSocket();

    const QJsonObject auth{{QStringLiteral("token"), token ? QJsonValue(*token) : QJsonValue(QJsonValue::Null)}};
    socketio::ClientOptions options = _timing.client;
    options.sslConfiguration = _ssl;
    options.auth = [auth] { return fixedAuth(auth); };
    auto* socket = new socketio::Client(_url, std::move(options), this);
    _socket = socket;
    QObject::connect(socket, &socketio::Client::connected, this, [this, socket, onReconnect] {
        if (_socket != socket)
            return;
        if (_connectedOnce && onReconnect) {
            onReconnect();
            if (_socket != socket)
                return;
        }
        _connectedOnce = true;
    });
    socket->open();
}

void SocketService::disconnect() {
    _discardSocket();
    _connectedOnce = false;
}

void SocketService::_discardSocket() {
    if (!_socket)
        return;
    socketio::Client* socket = _socket;
    _socket = nullptr;
    socket->QObject::disconnect(this);
    socket->close();
    // We may be inside one of its signals.
    socket->deleteLater();
}

// GCC 12 miscompiles temporaries inside co_await expressions: the arguments are built as locals first.
QCoro::Task<QJsonObject> SocketService::joinSession(QString sessionId) {
    if (!_socket)
        co_return refusal("NOT_CONNECTED");
    QString event = QStringLiteral("session:join");
    QJsonObject payload{{QStringLiteral("sessionId"), sessionId}};
    auto answer = _awaitAnswer(std::move(event), std::move(payload), _timing.joinTimeout, refusal("BAD_RESPONSE"),
                               refusal("TIMEOUT"));
    co_return co_await std::move(answer);
}

QCoro::Task<QJsonObject> SocketService::grantSpeaker(QString sessionId, QString studentUserId, bool cam, bool mic) {
    if (!isConnected())
        co_return speakerFailure(kSpeakerNotConnected);
    QString event = QStringLiteral("speaker:grant");
    QJsonObject payload{{QStringLiteral("sessionId"), sessionId},
                        {QStringLiteral("studentUserId"), studentUserId},
                        {QStringLiteral("mic"), mic},
                        {QStringLiteral("cam"), cam}};
    auto answer = _awaitAnswer(std::move(event), std::move(payload), _timing.speakerTimeout,
                               speakerFailure(kSpeakerBadResponse), speakerFailure(kSpeakerTimedOut));
    co_return co_await std::move(answer);
}

QCoro::Task<QJsonObject> SocketService::revokeSpeaker(QString sessionId, QString studentUserId) {
    if (!isConnected())
        co_return speakerFailure(kSpeakerNotConnected);
    QString event = QStringLiteral("speaker:revoke");
    QJsonObject payload{{QStringLiteral("sessionId"), sessionId}, {QStringLiteral("studentUserId"), studentUserId}};
    auto answer = _awaitAnswer(std::move(event), std::move(payload), _timing.speakerTimeout,
                               speakerFailure(kSpeakerBadResponse), speakerFailure(kSpeakerTimedOut));
    co_return co_await std::move(answer);
}

QCoro::Task<QJsonObject> SocketService::_awaitAnswer(QString event, QJsonObject payload,
                                                     std::chrono::milliseconds timeout, QJsonObject badResponse,
                                                     QJsonObject timedOut) {
    socketio::OneShot<QJsonObject> answer;
    _socket->emitEvent(
        event, QJsonArray{payload},
        [answer, badResponse, timedOut](socketio::AckResult result) {
            switch (result.status) {
            case socketio::AckStatus::Answered: {
                const QJsonValue first = result.args.isEmpty() ? QJsonValue() : result.args.first();
                answer.set(first.isObject() ? first.toObject() : badResponse);
                return;
            }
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

void SocketService::_emit(const QString& event, const QJsonObject& payload) {
    if (_socket)
        _socket->emitEvent(event, QJsonArray{payload});
}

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

void SocketService::broadcastMediaState(const QString& sessionId, bool camOn, bool micOn) {
    _emit(QStringLiteral("media:state"), QJsonObject{{QStringLiteral("sessionId"), sessionId},
                                                     {QStringLiteral("micOn"), micOn},
                                                     {QStringLiteral("camOn"), camOn}});
}

void SocketService::_listen(const QString& event, std::function<void(const QJsonValue& payload)> listener) {
    if (!_socket)
        return;
    _socket->on(event, [listener = std::move(listener)](const QJsonArray& args, const socketio::AckSender&) {
        listener(args.isEmpty() ? QJsonValue(QJsonValue::Undefined) : args.first());
    });
}

void SocketService::onRoster(std::function<void(QList<QJsonObject>)> listener) {
    _listen(QStringLiteral("roster:state"), [listener = std::move(listener)](const QJsonValue& payload) {
        const auto students = objectList(payloadObject(payload).value(QLatin1String("students")));
        if (!students) {
            qCDebug(lcSocketService) << "dropped roster:state: students is not a list of objects";
            return;
        }
        listener(*students);
    });
}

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
        const auto strokes = objectList(payloadObject(payload).value(QLatin1String("strokes")));
        if (!strokes) {
            qCDebug(lcSocketService) << "dropped board:stroke: strokes is not a list of objects";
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
        listener(textForm(payloadObject(payload).value(QLatin1String("mode"))));
    });
}

void SocketService::onBoardPdf(std::function<void(QString, QString, int)> listener) {
    _listen(QStringLiteral("board:pdf"), [listener = std::move(listener)](const QJsonValue& payload) {
        const QJsonObject data = payloadObject(payload);
        const QJsonValue pdf = data.value(QLatin1String("pdf"));
        if (!pdf.isObject()) {
            qCDebug(lcSocketService) << "dropped board:pdf without a pdf object";
            return;
        }
        const QJsonObject file = pdf.toObject();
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
        listener(payload.isUndefined() ? QJsonValue(QJsonValue::Null) : payload);
    });
}

void SocketService::onViolation(std::function<void(QJsonObject)> listener) {
    _listen(QStringLiteral("session:violation"),
            [listener = std::move(listener)](const QJsonValue& payload) { listener(payloadObject(payload)); });
}

QString SocketService::textForm(const QJsonValue& value) {
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Double: {
        const double d = value.toDouble();
        if (std::trunc(d) == d && std::abs(d) < 1e15)
            return QString::number(qint64(d));
        return QString::number(d, 'g', QLocale::FloatingPointShortest);
    }
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        break;
    }
    return QStringLiteral("null");
}

int SocketService::integerForm(const QJsonValue& value, int fallback) {
    double number = 0;
    if (value.isDouble()) {
        number = value.toDouble();
    } else if (value.isString()) {
        bool ok = false;
        number = value.toString().trimmed().toDouble(&ok);
        if (!ok)
            return fallback;
    } else {
        return fallback;
    }
    if (!std::isfinite(number))
        return fallback;
    constexpr double lowest = std::numeric_limits<int>::min();
    constexpr double highest = std::numeric_limits<int>::max();
    return int(std::trunc(std::clamp(number, lowest, highest)));
}
