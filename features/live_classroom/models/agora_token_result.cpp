/*
 * Builds a token record from a JSON object, checking members in order and stopping at the first
 * that fails. Failure leaves through jsonfield::fail, so a caller gets a fully read record or
 * none. Both user ids go through the same integer reader, while the permission flags can't fail
 * the record.
 */
#include "features/live_classroom/models/agora_token_result.h"

#include "core/utils/json_fields.h"
#include "core/utils/json_text.h"

#include <cmath>
#include <limits>

namespace {

// A number cut to an integer; a number sent as text is read leniently. Anything else, or a value outside
// the range of a media user id, fails the record.
int integerOf(const QJsonValue& value, const char* key) {
    double number = 0;
    if (value.isDouble()) {
        number = value.toDouble();
    } else if (value.isString()) {
        bool ok = false;
        number = value.toString().trimmed().toDouble(&ok);
        if (!ok)
            jsonfield::fail(key, "a number");
    } else {
        jsonfield::fail(key, "a number");
    }
    // Cutting comes before the range check, so 12.9 gives 12 and 2147483647.9 still fits. The
    // check must precede the cast, because casting a non-finite or out-of-range double to int is
    // undefined.
    const double cut = std::trunc(number);
    if (!std::isfinite(cut) || cut < std::numeric_limits<int>::min() || cut > std::numeric_limits<int>::max())
        jsonfield::fail(key, "a media user id");
    return static_cast<int>(cut);
}

} // namespace

AgoraTokenResult AgoraTokenResult::fromJson(const QJsonObject& json) {
    AgoraTokenResult result;
    result.appId = jsonfield::requireString(json, "appId");
    result.token = jsonfield::requireString(json, "token");
    const QJsonValue uid = jsonfield::member(json, "uid");
    if (jsonfield::isAbsent(uid))
        jsonfield::fail("uid", "a number");
    result.uid = integerOf(uid, "uid");
    const QJsonValue teacherUid = jsonfield::member(json, "teacherUid");
    // An absent teacher id leaves the optional empty, which stays distinct from an id of 0.
    if (!jsonfield::isAbsent(teacherUid))
        result.teacherUid = integerOf(teacherUid, "teacherUid");
    result.canPublish = !isExactlyFalse(jsonfield::member(json, "canPublish"));
    result.mic = !isExactlyFalse(jsonfield::member(json, "mic"));
    result.cam = !isExactlyFalse(jsonfield::member(json, "cam"));
    return result;
}
