#pragma once

#include <QColor>
#include <QJsonObject>
#include <QList>
#include <QMetaType>
#include <QString>

// The stage of a live class: the teacher's camera, a PDF page or the whiteboard.
enum class BoardMode { camera, pdf, whiteboard };

// The wire form of a mode is its name.
namespace BoardModeWire {
QString wireName(BoardMode mode);
// The mode whose name equals `text` exactly; `camera` for any other text ("Whiteboard" included).
BoardMode fromWire(const QString& text);
} // namespace BoardModeWire

// One finished pen or eraser stroke. Coordinates are fractions of the board's size, stored flat: x0, y0, x1, y1, …;
// the width is in the board's logical pixels.
struct BoardStroke {
    QString id;
    QString hexColor = QStringLiteral("#000000"); // "#RRGGBB"
    double width = 4;
    bool erase = false;
    QList<double> points;

    // More numbers than this in `points` fail the record: a pen held down for minutes makes far fewer, and a
    // stroke of a million points would stall every board that draws it.
    static constexpr qsizetype maxPointNumbers = 200'000;

    // Reads a stroke as the event channel carries it. Absent members take their defaults (`id` "null", colour
    // "#000000", width 4, no erase, no points). Throws ApiFormatError when `color` is not a text, `width` not a
    // finite number, `points` not a list, an element of `points` not a finite number, or `points` holds more
    // than maxPointNumbers numbers. A colour text that is not hexadecimal is kept and draws black (color()).
    static BoardStroke fromJson(const QJsonObject& json);
    QJsonObject toJson() const;

    // The colour `hexColor` names: the first "#" removed, the rest read as a hexadecimal number whose bits 16–23,
    // 8–15 and 0–7 are red, green and blue (alpha digits of an eight-digit value are ignored); opaque black when
    // the text is not a hexadecimal number.
    QColor color() const;

    bool operator==(const BoardStroke&) const = default;
};
Q_DECLARE_METATYPE(BoardStroke)
Q_DECLARE_METATYPE(BoardMode)
