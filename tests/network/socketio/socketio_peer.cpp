/*
 * Runs a Node server as a child process and turns its standard output into a list of JSON reports
 * that tests query or wait for. start() launches it and takes the port from its "listening"
 * report. _read() fills the list from the event loop, and waitFor() searches it while running that
 * loop; command() and waitForEvent() build on waitFor(). Reports stay until start() or
 * clearReports(), so a wait can be met by one that arrived earlier.
 */
#include "tests/network/socketio/socketio_peer.h"

#include <QJsonDocument>
#include <QStandardPaths>
#include <QTest>
#include <csignal>

SocketIoPeer::SocketIoPeer(QStringList options, QObject* parent)
    : QObject(parent)
    , _options(std::move(options)) {
    // Only standard output carries reports; the child's error output goes straight to the test's
    // own.
    _process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QObject::connect(&_process, &QProcess::readyReadStandardOutput, this, &SocketIoPeer::_read);
}

SocketIoPeer::~SocketIoPeer() {
    kill();
}

bool SocketIoPeer::start(int port) {
    const QString node = QStandardPaths::findExecutable(QStringLiteral("node"));
    if (node.isEmpty()) {
        qWarning("node is not installed");
        return false;
    }
    // A "listening" report left from an earlier run would end the wait below at once, with the old
    // port.
    _reports.clear();
    _buffer.clear();
    _port = 0;
    QStringList arguments{QStringLiteral(QUORVANE_SOCKETIO_PEER_DIR "/server.js"), QStringLiteral("--port"),
                          QString::number(port), QStringLiteral("--exit-on-eof")};
    arguments += _options;
    _process.start(node, arguments);
    if (!_process.waitForStarted())
        return false;
    const auto listening =
        waitFor([](const QJsonObject& r) { return r.value(u"type").toString() == u"listening"; }, kStartTimeoutMs);
    if (!listening)
        return false;
    _port = listening->value(u"port").toInt();
    return _port > 0;
}

void SocketIoPeer::kill() {
    if (_process.state() == QProcess::NotRunning)
        return;
    resume();
    _process.kill();
    // Waiting leaves the process NotRunning, so start() can use the same QProcess again.
    _process.waitForFinished();
}

void SocketIoPeer::pause() {
    ::kill(pid_t(_process.processId()), SIGSTOP);
}

void SocketIoPeer::resume() {
    // Without a running process processId() is 0, and a signal to pid 0 goes to the caller's whole
    // process group.
    if (_process.state() != QProcess::NotRunning)
        ::kill(pid_t(_process.processId()), SIGCONT);
}

QUrl SocketIoPeer::url(const QString& nsp, const QString& scheme) const {
    QUrl url;
    url.setScheme(scheme);
    url.setHost(QStringLiteral("127.0.0.1"));
    url.setPort(_port);
    if (nsp != u"/")
        url.setPath(nsp);
    return url;
}

bool SocketIoPeer::command(QJsonObject command) {
    // The number ties the "done" report to this command, since those of earlier commands may still
    // be in the list.
    const int seq = ++_seq;
    command.insert(QStringLiteral("seq"), seq);
    _process.write(QJsonDocument(command).toJson(QJsonDocument::Compact) + '\n');
    const auto done = waitFor([seq](const QJsonObject& r) {
        return r.value(u"type").toString() == u"done" && r.value(u"seq").toInt() == seq;
    });
    if (done && done->contains(u"error"))
        qWarning() << "peer command failed:" << done->value(u"error").toString();
    return done && !done->contains(u"error");
}

QList<QJsonObject> SocketIoPeer::reports(const QString& type) const {
    QList<QJsonObject> matching;
    for (const auto& r : _reports) {
        if (r.value(u"type").toString() == type)
            matching.append(r);
    }
    return matching;
}

QList<QJsonObject> SocketIoPeer::events(const QString& name) const {
    QList<QJsonObject> matching;
    for (const auto& r : reports(QStringLiteral("event"))) {
        if (r.value(u"event").toString() == name)
            matching.append(r);
    }
    return matching;
}

// The list is searched from the oldest report before any waiting, so a report already there
// returns immediately. The result is a copy and outlives later changes to the list.
std::optional<QJsonObject> SocketIoPeer::waitFor(const std::function<bool(const QJsonObject&)>& match, int timeoutMs) {
    std::optional<QJsonObject> found;
    (void)QTest::qWaitFor(
        [&] {
            for (const auto& r : _reports) {
                if (match(r)) {
                    found = r;
                    return true;
                }
            }
            return false;
        },
        timeoutMs);
    return found;
}

std::optional<QJsonObject> SocketIoPeer::waitForEvent(const QString& name, int timeoutMs) {
    return waitFor(
        [&name](const QJsonObject& r) {
            return r.value(u"type").toString() == u"event" && r.value(u"event").toString() == name;
        },
        timeoutMs);
}

void SocketIoPeer::_read() {
    _buffer += _process.readAllStandardOutput();
    qsizetype newline;
    // Output arrives in arbitrary pieces. One full line followed by half of another adds one
    // report and leaves the half in the buffer for the next read.
    while ((newline = _buffer.indexOf('\n')) >= 0) {
        const QByteArray line = _buffer.left(newline);
        _buffer.remove(0, newline + 1);
        const auto doc = QJsonDocument::fromJson(line);
        if (doc.isObject())
            _reports.append(doc.object());
    }
}
