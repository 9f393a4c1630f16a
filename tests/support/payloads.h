#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <optional>

// What the platform answers, built the same way in every test.
namespace payloads {

// A success: {"data": data}.
inline QJsonObject envelope(const QJsonValue& data) {
    return QJsonObject{{QStringLiteral("data"), data}};
}

// A refusal's body: {"message": message}.
inline QJsonObject refusal(const QJsonValue& message) {
    return QJsonObject{{QStringLiteral("message"), message}};
}

// A token pair, as /auth/refresh answers it in "data".
inline QJsonObject tokenPair(const QString& access, const QString& refresh) {
    return QJsonObject{{QStringLiteral("accessToken"), access}, {QStringLiteral("refreshToken"), refresh}};
}

// The "data" of a successful sign-in. The display name is "اسم {id}", the tokens "a-{id}" and "r-{id}"; the
// optional members are sent only when set.
struct SignIn {
    QString role = QStringLiteral("PARENT"); // the server form
    QString id = QStringLiteral("u1");
    std::optional<bool> isSupervisor;
    std::optional<bool> hasChildren;
    std::optional<bool> isNewUser;

    QJsonObject data() const {
        QJsonObject user{{QStringLiteral("id"), id},
                         {QStringLiteral("displayName"), QString(QStringLiteral("اسم ") + id)},
                         {QStringLiteral("role"), role}};
        if (isSupervisor)
            user.insert(QStringLiteral("isSupervisor"), *isSupervisor);
        QJsonObject data{{QStringLiteral("user"), user},
                         {QStringLiteral("tokens"),
                          tokenPair(QString(QStringLiteral("a-") + id), QString(QStringLiteral("r-") + id))}};
        if (hasChildren)
            data.insert(QStringLiteral("hasChildren"), *hasChildren);
        if (isNewUser)
            data.insert(QStringLiteral("isNewUser"), *isNewUser);
        return data;
    }
};

// A parent's child with every member the reader requires.
inline QJsonObject child(const QString& id, const QString& code = QStringLiteral("111111")) {
    return QJsonObject{{QStringLiteral("id"), id},
                       {QStringLiteral("name"), QString(QStringLiteral("طالب ") + id)},
                       {QStringLiteral("gradeLevel"), QStringLiteral("7")},
                       {QStringLiteral("gender"), QStringLiteral("ذكر")},
                       {QStringLiteral("curriculum"), QStringLiteral("يمني")},
                       {QStringLiteral("dynamicAccessCode"), code}};
}

} // namespace payloads
