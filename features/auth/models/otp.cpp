/*
 * Turns an OTP purpose into its fixed upper-case text, otherwise an empty string.
 */
#include "features/auth/models/otp.h"

QString wireName(OtpPurpose purpose) {
    switch (purpose) {
    case OtpPurpose::login:
        return QStringLiteral("LOGIN");
    case OtpPurpose::register_:
        return QStringLiteral("REGISTER");
    }
    return {};
}
