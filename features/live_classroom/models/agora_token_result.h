#pragma once

#include <QJsonObject>
#include <QMetaType>
#include <QString>
#include <optional>

// The answer of /rtc/token: where the media room is and the token that admits this participant to it.
struct AgoraTokenResult {
    QString appId; // the media server's address, the URL the room client connects to
    QString token;
    int uid = 0; // the participant's own media user id
    std::optional<int> teacherUid;
    bool canPublish = true;
    bool mic = true; // may publish audio
    bool cam = true; // may publish video

    // Reads the `data` of the answer. Throws ApiFormatError when `appId`, `token` or `uid` is missing or
    // mistyped, or when `teacherUid` is present but not a number. The three flags are true unless they are
    // exactly the JSON value false.
    static AgoraTokenResult fromJson(const QJsonObject& json);

    bool operator==(const AgoraTokenResult&) const = default;
};
Q_DECLARE_METATYPE(AgoraTokenResult)
