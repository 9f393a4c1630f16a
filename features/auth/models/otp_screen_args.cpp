/*
 * Packs the code page's arguments into a QVariantMap and rebuilds them from one. toExtra() marks
 * the map with a kind value, and fromExtra() checks that mark and each member's type and range
 * before building anything. One bad member therefore refuses the whole map, not just that member.
 */
#include "features/auth/models/otp_screen_args.h"

namespace {
const QString kKind = QStringLiteral("kind");
const QString kKindValue = QStringLiteral("OtpScreenArgs");
const QString kPhone = QStringLiteral("phone");
const QString kPurpose = QStringLiteral("purpose");
const QString kRole = QStringLiteral("role");
const QString kPasswordReset = QStringLiteral("passwordReset");
const QString kExpires = QStringLiteral("expiresInSeconds");
} // namespace

QVariantMap OtpScreenArgs::toExtra() const {
    QVariantMap extra{
        {kKind, kKindValue},
        {kPhone, phone},
        {kPurpose, QVariant::fromValue(static_cast<int>(purpose))},
        {kPasswordReset, passwordReset},
        {kExpires, expiresInSeconds},
    };
    // The key is left out when there is no role, and fromExtra() reads its absence as none.
    if (role)
        extra.insert(kRole, QVariant::fromValue(static_cast<int>(*role)));
    return extra;
}

std::optional<OtpScreenArgs> OtpScreenArgs::fromExtra(const QVariantMap& extra) {
    if (extra.value(kKind).toString() != kKindValue)
        return std::nullopt;
    const QVariant phone = extra.value(kPhone);
    const QVariant purpose = extra.value(kPurpose);
    const QVariant reset = extra.value(kPasswordReset);
    const QVariant expires = extra.value(kExpires);
    // Exact types are required, with no conversion: "300" as text is refused for the lifetime. A
    // missing key yields an invalid QVariant and fails here too.
    if (phone.typeId() != QMetaType::QString || purpose.typeId() != QMetaType::Int ||
        reset.typeId() != QMetaType::Bool || expires.typeId() != QMetaType::Int)
        return std::nullopt;
    if (purpose.toInt() != static_cast<int>(OtpPurpose::login) &&
        purpose.toInt() != static_cast<int>(OtpPurpose::register_))
        return std::nullopt;
    OtpScreenArgs args;
    args.phone = phone.toString();
    args.purpose = static_cast<OtpPurpose>(purpose.toInt());
    args.passwordReset = reset.toBool();
    args.expiresInSeconds = expires.toInt();
    if (extra.contains(kRole)) {
        const QVariant role = extra.value(kRole);
        // The bounds rely on UserRole's declared order, parent 0 to student 3, so -1 and 4 are
        // refused.
        if (role.typeId() != QMetaType::Int || role.toInt() < static_cast<int>(UserRole::parent) ||
            role.toInt() > static_cast<int>(UserRole::student))
            return std::nullopt;
        args.role = static_cast<UserRole>(role.toInt());
    }
    return args;
}
