#pragma once

#include "features/auth/models/otp.h"
#include "features/auth/models/user_role.h"

#include <QString>
#include <QVariantMap>
#include <optional>

// What the code-verification page needs from the page that requested the code; travels as the extra
// object of the "/otp" navigation.
struct OtpScreenArgs {
    QString phone;
    OtpPurpose purpose = OtpPurpose::login;
    std::optional<UserRole> role;
    bool passwordReset = false;
    int expiresInSeconds = 0;

    QVariantMap toExtra() const;
    // None when the extra is not one made by toExtra().
    static std::optional<OtpScreenArgs> fromExtra(const QVariantMap& extra);
};
