/*
 * Converts whiteboard strokes between their JSON form and the value that is drawn, and board modes
 * to and from their wire names. Reading one stroke bounds the id, colour text, width and point
 * count before they are stored, and throws on what it can't accept. Both list readers share one
 * loop that turns such a throw into a skipped element. The colour stays as text in the stroke and
 * is parsed only when asked for.
 */
#include "features/live_classroom/models/board_stroke.h"

#include "core/network/api_exception.h"
#include "core/utils/json_fields.h"
#include "core/utils/json_text.h"

#include <QJsonArray>
#include <algorithm>
#include <cmath>

namespace {

const QString kCamera = QStringLiteral("camera");
const QString kPdf = QStringLiteral("pdf");
const QString kWhiteboard = QStringLiteral("whiteboard");

// A hexadecimal number of up to 16 digits (64 bits), nothing else around it.
std::optional<quint64> hexNumber(QStringView text) {
    // Sixteen digits of four bits fill the 64-bit value exactly, so the shifts below never push a
    // digit out.
    if (text.isEmpty() || text.size() > 16)
        return std::nullopt;
    quint64 value = 0;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        int digit = -1;
        if (u >= u'0' && u <= u'9')
            digit = u - u'0';
        else if (u >= u'a' && u <= u'f')
            digit = u - u'a' + 10;
        else if (u >= u'A' && u <= u'F')
            digit = u - u'A' + 10;
        if (digit < 0)
            return std::nullopt;
        // Each digit moves the earlier ones up four bits: "1F" gives 1, then 1 * 16 + 15 = 31.
        value = value << 4 | static_cast<quint64>(digit);
    }
    return value;
}

} // namespace

QString BoardModeWire::wireName(BoardMode mode) {
    switch (mode) {
    case BoardMode::camera:
        return kCamera;
    case BoardMode::pdf:
        return kPdf;
    case BoardMode::whiteboard:
        return kWhiteboard;
    }
    return kCamera;
}

BoardMode BoardModeWire::fromWire(const QString& text) {
    if (text == kPdf)
        return BoardMode::pdf;
    if (text == kWhiteboard)
        return BoardMode::whiteboard;
    return BoardMode::camera;
}

BoardStroke BoardStroke::fromJson(const QJsonObject& json) {
    BoardStroke stroke;
    const QJsonValue id = jsonfield::member(json, "id");
    // The id may be any JSON kind, since it is stored in its text form. Two ids that differ only
    // after the 64th character become equal here.
    stroke.id = jsonfield::isAbsent(id) ? QStringLiteral("null") : jsonTextForm(id).left(kMaxIdLength);
    if (const auto color = jsonfield::optionalString(json, "color"))
        stroke.hexColor = color->size() > kMaxColorLength ? QStringLiteral("#000000") : *color;
    if (const auto width = jsonfield::optionalNumber(json, "width")) {
        // This has to come before the clamp, which would pass NaN through because every comparison
        // with it is false.
        if (!std::isfinite(*width))
            jsonfield::fail("width", "a finite number");
        stroke.width = std::clamp(*width, kMinWidth, kMaxWidth);
    }
    stroke.erase = jsonfield::isTrue(json, "erase");
    if (const auto points = jsonfield::optionalArray(json, "points")) {
        // The length is tested before reserving, so an oversized list costs neither the allocation
        // nor the walk over its elements.
        if (points->size() > maxPointNumbers)
            jsonfield::fail("points", "a list of at most 4000 numbers");
        stroke.points.reserve(points->size());
        for (const QJsonValue& value : *points) {
            if (!value.isDouble() || !std::isfinite(value.toDouble()))
                jsonfield::fail("points", "a list of finite numbers");
            stroke.points.append(value.toDouble());
        }
    }
    return stroke;
}

namespace {

// Only ApiFormatError counts as a skipped element; any other exception leaves the loop and
// discards the strokes read so far. The count is written once at the end, so it is also set to 0
// when nothing was skipped.
template <typename Elements, typename Read>
QList<BoardStroke> readEach(const Elements& elements, qsizetype* skipped, Read read) {
    QList<BoardStroke> strokes;
    strokes.reserve(elements.size());
    qsizetype left = 0;
    for (const auto& element : elements) {
        try {
            strokes.append(read(element));
        } catch (const ApiFormatError&) {
            ++left;
        }
    }
    if (skipped)
        *skipped = left;
    return strokes;
}

} // namespace

QList<BoardStroke> BoardStroke::readAll(const QJsonArray& array, qsizetype* skipped) {
    return readEach(array, skipped, [](const QJsonValue& value) {
        // Throwing the same type as fromJson lets the shared loop count a non-object like any
        // other unreadable stroke.
        if (!value.isObject())
            throw ApiFormatError("a stroke is not an object");
        return fromJson(value.toObject());
    });
}

QList<BoardStroke> BoardStroke::readAll(const QList<QJsonObject>& objects, qsizetype* skipped) {
    return readEach(objects, skipped, [](const QJsonObject& object) { return fromJson(object); });
}

QJsonObject BoardStroke::toJson() const {
    QJsonArray flat;
    for (const double number : points)
        flat.append(number);
    QJsonObject json;
    json.insert(QStringLiteral("id"), id);
    json.insert(QStringLiteral("color"), hexColor);
    json.insert(QStringLiteral("width"), width);
    json.insert(QStringLiteral("erase"), erase);
    json.insert(QStringLiteral("points"), flat);
    return json;
}

QColor BoardStroke::color() const {
    QString digits = hexColor;
    const qsizetype hash = digits.indexOf(u'#');
    if (hash >= 0)
        digits.remove(hash, 1);
    const auto value = hexNumber(digits);
    if (!value)
        return QColor(0, 0, 0);
    // "#FF8000" becomes 0xFF8000 and gives 255, 128, 0. Short forms are not expanded: "#FFF" is
    // 0x000FFF and gives 0, 15, 255.
    return QColor(static_cast<int>(*value >> 16 & 0xFF), static_cast<int>(*value >> 8 & 0xFF),
                  static_cast<int>(*value & 0xFF));
}
