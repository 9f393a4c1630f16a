#pragma once

#include <QString>

// Why a one-time code is requested. `register` is a C++ keyword, hence the trailing underscore.
enum class OtpPurpose { login, register_ };

// "LOGIN" or "REGISTER".
QString wireName(OtpPurpose purpose);

// The answer to a code request.
struct OtpSendResult {
    bool alreadyActive = false; // the code sent earlier is still valid
    int expiresInSeconds = 300; // lifetime of the code
};
