#pragma once

#include "features/live_classroom/models/agora_token_result.h"

#include <QCoro/QCoroTask>
#include <QString>

// Media tokens for a class's media room.
class AgoraTokenService {
public:
    virtual ~AgoraTokenService() = default;

    // A token for `channelName` (the session's media room), with publish rights when `publisher` is set and
    // the server grants them. Fails with ApiException, or ApiFormatError for an incomplete answer.
    virtual QCoro::Task<AgoraTokenResult> fetchToken(QString channelName, bool publisher) = 0;
};
