// Precompiled for the non-UI library and the tests that build on it: the Qt and QCoro headers nearly every file
// includes. Only stable third-party headers belong here, never the project's own.
#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTask>
#include <QCoro/QCoroTimer>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>
