#pragma once

#include <QColor>
#include <QJsonArray>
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

    // The widest pen the drawing tools make (the width slider's top); an eraser draws three times as wide. A
    // received width is held between the narrowest and the widest pen, so a peer cannot make one stroke cover
    // and repaint the whole board at every point.
    static constexpr double kMinWidth = 2;
    static constexpr double kMaxWidth = 16;
    // The most points one stroke holds: a board draws it in pieces of bounded cost, and a pen held down past it
    // goes on as a new stroke (BoardCanvas), so only a peer that ignores the bound sends more. Such a stroke is
    // refused whole rather than cut: every board either shows the stroke as drawn or not at all.
    static constexpr qsizetype kMaxPoints = 2'000;
    static constexpr qsizetype maxPointNumbers = 2 * kMaxPoints;
    // Longer ids are cut, and longer colour texts draw black as any other text that is not a colour does.
    static constexpr qsizetype kMaxIdLength = 64;
    static constexpr qsizetype kMaxColorLength = 16;

    // Reads a stroke as the event channel carries it. Absent members take their defaults (`id` "null", colour
    // "#000000", width 4, no erase, no points). Throws ApiFormatError when `color` is not a text, `width` not a
    // finite number, `points` not a list, an element of `points` not a finite number, or `points` holds more
    // than maxPointNumbers numbers. A colour text that is not hexadecimal is kept and draws black (color()); a
    // width outside kMinWidth to kMaxWidth is held at the nearer end.
    static BoardStroke fromJson(const QJsonObject& json);

    // The strokes of an event or a snapshot that can be read, in order. An element that is not an object, or
    // that fromJson refuses, is left out alone; `skipped` (when given) receives how many were.
    static QList<BoardStroke> readAll(const QJsonArray& array, qsizetype* skipped = nullptr);
    static QList<BoardStroke> readAll(const QList<QJsonObject>& objects, qsizetype* skipped = nullptr);

    QJsonObject toJson() const;

    // The colour `hexColor` names: the first "#" removed, the rest read as a hexadecimal number whose bits 16–23,
    // 8–15 and 0–7 are red, green and blue (alpha digits of an eight-digit value are ignored); opaque black when
    // the text is not a hexadecimal number.
    QColor color() const;

    bool operator==(const BoardStroke&) const = default;
};
Q_DECLARE_METATYPE(BoardStroke)
Q_DECLARE_METATYPE(BoardMode)
