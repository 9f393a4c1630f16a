#pragma once

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QProcess>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <optional>

// The Node socket.io server of tools/socketio-peer, run as a child process. It reports connections,
// events and disconnections as JSON lines; commands script its acknowledgements and make it emit.
class SocketIoPeer : public QObject {
    Q_OBJECT

public:
    static constexpr int kStartTimeoutMs = 15000;
    static constexpr int kWaitTimeoutMs = 10000;

    explicit SocketIoPeer(QStringList options = {}, QObject* parent = nullptr);
    ~SocketIoPeer() override;

    // Starts the server (port 0: any free port) and waits until it listens.
    bool start(int port = 0);
    // Server options for the next start(), e.g. {"--tokens", "access-2"}.
    void setOptions(QStringList options) { _options = std::move(options); }
    // SIGKILL, then wait for the process to end.
    void kill();
    // SIGSTOP / SIGCONT: a frozen server keeps its connections open but sends nothing.
    void pause();
    void resume();

    int port() const { return _port; }
    QUrl url(const QString& nsp = QStringLiteral("/"), const QString& scheme = QStringLiteral("http")) const;

    // Sends a command and waits for the server to have carried it out.
    bool command(QJsonObject command);

    QList<QJsonObject> reports(const QString& type) const;
    QList<QJsonObject> events(const QString& name) const;
    // Waits until a report matches; returns it.
    std::optional<QJsonObject> waitFor(const std::function<bool(const QJsonObject&)>& match,
                                       int timeoutMs = kWaitTimeoutMs);
    std::optional<QJsonObject> waitForEvent(const QString& name, int timeoutMs = kWaitTimeoutMs);
    void clearReports() { _reports.clear(); }

private:
    void _read();

    QStringList _options;
    QProcess _process;
    QByteArray _buffer;
    QList<QJsonObject> _reports;
    int _port = 0;
    int _seq = 0;
};
