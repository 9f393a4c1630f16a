/*
 * Turns the text of the page list into TourStop values, line by line. Each line is split into its
 * columns and an optional JSON object; the account column is checked through tourAccount, and the
 * JSON goes through tourJsonValue so that its numbers get the types pages expect. Reading stops at
 * the first bad line, with the reason in the caller's error string. Nothing is kept between calls
 * apart from constant tables and patterns.
 */
#include "tests/tour/tour_pages.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStringList>
#include <cmath>
#include <limits>

// Five is the length of "open:", so "open:MyExamsScreen" gives "MyExamsScreen". An empty result
// means that the stop stays on its route.
QString TourStop::openedPage() const {
    return action.startsWith(QLatin1String("open:")) ? action.mid(5) : QString();
}

QVariant tourJsonValue(const QVariant& value) {
    switch (value.typeId()) {
    case QMetaType::LongLong: {
        const qlonglong number = value.toLongLong();
        // A larger number, such as 3000000000, stays a 64-bit value instead of being cut.
        if (number >= std::numeric_limits<int>::min() && number <= std::numeric_limits<int>::max())
            return int(number);
        return value;
    }
    case QMetaType::Double: {
        const double number = value.toDouble();
        // 7.0 becomes the int 7, while 9.5 stays a double.
        if (std::trunc(number) == number && std::abs(number) <= std::numeric_limits<int>::max())
            return int(number);
        return value;
    }
    case QMetaType::QVariantMap: {
        QVariantMap map = value.toMap();
        for (auto it = map.begin(); it != map.end(); ++it)
            *it = tourJsonValue(*it);
        return map;
    }
    case QMetaType::QVariantList: {
        QVariantList list = value.toList();
        for (QVariant& item : list)
            item = tourJsonValue(item);
        return list;
    }
    default:
        return value;
    }
}

std::optional<TourAccount> tourAccount(const QString& account) {
    static const QMap<QString, QString> roles{
        {QStringLiteral("parent"), QStringLiteral("771000001")},
        {QStringLiteral("teacher"), QStringLiteral("772000001")},
        {QStringLiteral("supervisor"), QStringLiteral("773000001")},
    };
    if (account == QLatin1String("public"))
        return TourAccount{TourAccount::Kind::signedOut, {}};
    if (account == QLatin1String("student"))
        return TourAccount{TourAccount::Kind::academicId, QStringLiteral("QRV-100001")};
    if (roles.contains(account))
        return TourAccount{TourAccount::Kind::phone, roles.value(account)};
    // The patterns are anchored, so the whole column must fit: nine digits are a phone number,
    // eight or ten are refused.
    if (QRegularExpression(QStringLiteral("^\\d{9}$")).match(account).hasMatch())
        return TourAccount{TourAccount::Kind::phone, account};
    if (QRegularExpression(QStringLiteral("^QRV-\\d+$")).match(account).hasMatch())
        return TourAccount{TourAccount::Kind::academicId, account};
    // Drops the five characters of "code:", so "code:615204" carries the id "615204".
    if (QRegularExpression(QStringLiteral("^code:\\d+$")).match(account).hasMatch())
        return TourAccount{TourAccount::Kind::accessCode, account.mid(5)};
    return std::nullopt;
}

QList<TourStop> parseTourPages(const QString& text, QString* error) {
    QList<TourStop> stops;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // Reports the line counted from 1 and hands back the stops read so far. `error` may be
        // null.
        const auto fail = [&](const QString& why) {
            if (error)
                *error = QStringLiteral("line %1: %2").arg(i + 1).arg(why);
            return stops;
        };
        QString line = lines.at(i);
        // Tested before the search for a brace, so "# a note {x}" is not taken for a line with
        // JSON.
        if (line.trimmed().startsWith(QLatin1Char('#')))
            continue;
        // Before the JSON, "#" after a space starts a comment; the JSON runs to the end of the line.
        static const QRegularExpression comment(QStringLiteral("\\s#.*$"));
        // The JSON is cut off before comments are removed, so the hash in {"subject": "C# 1"}
        // survives.
        const qsizetype brace = line.indexOf(QLatin1Char('{'));
        QString json;
        if (brace >= 0) {
            json = line.mid(brace).trimmed();
            line = line.left(brace);
        }
        line = line.remove(comment).trimmed();
        if (line.isEmpty() && json.isEmpty())
            continue;
        const QStringList parts = line.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
        if (parts.size() < 2 || parts.size() > 3)
            return fail(QStringLiteral("expected ACCOUNT PATH [ACTION] [JSON]"));
        // value(2) gives an empty string when there is no third column, which is the plain page
        // action.
        TourStop stop{parts.at(0), parts.at(1), parts.value(2), {}, int(i + 1)};
        if (!tourAccount(stop.account))
            return fail(QStringLiteral("unknown account \"%1\"").arg(stop.account));
        if (!stop.path.startsWith(QLatin1Char('/')))
            return fail(QStringLiteral("the path must begin with /"));
        if (!json.isEmpty()) {
            QJsonParseError parseError;
            const QJsonDocument document = QJsonDocument::fromJson(json.toUtf8(), &parseError);
            // A syntax error leaves a null document, so this one test refuses both broken JSON and
            // valid JSON that is an array.
            if (!document.isObject())
                return fail(QStringLiteral("the extra is not a JSON object (%1)").arg(parseError.errorString()));
            stop.extra = tourJsonValue(document.object().toVariantMap()).toMap();
        }
        stops << stop;
    }
    // An empty string is the sign of success, so text left from an earlier call must go.
    if (error)
        error->clear();
    return stops;
}
