#pragma once

#include <QByteArray>
#include <QHttpServer>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QUrlQuery>
#include <chrono>
#include <functional>
#include <memory>

class QHttpServerResponder;

// A scripted HTTP server on loopback for tests of the REST client. Routes are matched by method and
// path below /api/v1; a handler returns the reply, which may be delayed or held back for good.
// Every request is recorded.
class HttpFake : public QObject {
public:
    struct Request {
        QByteArray method;
        QString path;       // without the /api/v1 prefix, decoded
        QByteArray rawPath; // the same as it came over the wire, percent-encoded
        QUrlQuery query;
        QMap<QByteArray, QByteArray> headers; // names in lower case
        QByteArray body;
        QJsonValue json() const;
    };
    struct Reply {
        int status = 200;
        QByteArray body;
        QByteArray contentType = "application/json";
        std::chrono::milliseconds delay{0};
        bool never = false; // keep the client waiting
    };
    using Handler = std::function<Reply(const Request&)>;

    HttpFake();
    ~HttpFake() override;

    // Serve https with this certificate and key (PEM) instead of plain http; call before start().
    void useTls(const QByteArray& certificatePem, const QByteArray& keyPem);
    quint16 start();
    quint16 port() const { return _port; }
    // "http://127.0.0.1:<port>/api/v1" (https with TLS)
    QString baseUrl() const;

    void on(const QByteArray& method, const QString& path, Handler handler);
    void onJson(const QByteArray& method, const QString& path, int status, const QJsonValue& body);

    static Reply json(int status, const QJsonValue& body);
    static Reply data(const QJsonValue& payload) {
        return json(200, QJsonValue(QJsonObject{{QStringLiteral("data"), payload}}));
    }

    QList<Request> requests;
    int count(const QByteArray& method, const QString& path) const;
    QList<Request> requestsTo(const QByteArray& method, const QString& path) const;

private:
    void _serve(const class QHttpServerRequest& request, QHttpServerResponder&& responder);

    QHttpServer _server;
    QMap<QString, Handler> _handlers; // "METHOD path"
    quint16 _port = 0;
    bool _tls = false;
    QList<std::shared_ptr<QHttpServerResponder>> _held;
};
