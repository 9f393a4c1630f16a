/*
 * Builds the whole PDF in memory and returns its bytes. One painter stays open across the pages
 * and places everything at fixed coordinates, so the amount of text, lines and curves hardly
 * changes from page to page. The page number goes into the heading, the exercise numbers, the
 * curves' phase and colour and the table's figures, so no two pages are alike. There is no
 * randomness in the layout.
 */
#pragma once

// The benchmark's document: lesson-like pages (a heading, paragraphs of text, a diagram and a table), made on
// the spot and the same on every run.

#include <QBuffer>
#include <QByteArray>
#include <QPageSize>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <cmath>

inline QByteArray benchDocument(int pages) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageMargins({});
    // At 72 dots per inch and without margins, one painter unit is one PDF point, so the
    // coordinates below are positions on an A4 page of about 595 × 842.
    writer.setResolution(72);
    writer.setCreator(QStringLiteral("quorvane bench"));
    QPainter painter(&writer);
    QFont heading(QStringLiteral("DejaVu Sans"));
    heading.setPixelSize(22);
    heading.setBold(true);
    QFont body(QStringLiteral("DejaVu Serif"));
    body.setPixelSize(11);
    const QString sentence =
        QStringLiteral("The quick brown fox jumps over the lazy dog while the students work through "
                       "exercise %1, checking every step against the worked example. ");
    for (int page = 1; page <= pages; ++page) {
        // The painter starts on a page of its own; a break before page 1 would leave a blank sheet
        // in front.
        if (page > 1)
            writer.newPage();
        painter.setPen(Qt::black);
        painter.setFont(heading);
        painter.drawText(QRectF(48, 40, 500, 30), QStringLiteral("Lesson %1: Functions and their graphs").arg(page));
        painter.setFont(body);
        QString paragraph;
        // Page 3 gets exercises 30 to 36. Seven sentences stay below the step of ten, so pages
        // share no exercise number.
        for (int s = 0; s < 7; ++s)
            paragraph += sentence.arg(page * 10 + s);
        for (int p = 0; p < 4; ++p)
            painter.drawText(QRectF(48, 84 + p * 96, 500, 92), Qt::TextWordWrap, paragraph);
        // A diagram: axes, a grid and a few curves.
        const QRectF plot(70, 480, 220, 180);
        painter.setPen(QPen(QColor(200, 200, 200), 0.5));
        for (int i = 0; i <= 10; ++i) {
            painter.drawLine(QPointF(plot.left() + i * plot.width() / 10, plot.top()),
                             QPointF(plot.left() + i * plot.width() / 10, plot.bottom()));
            painter.drawLine(QPointF(plot.left(), plot.top() + i * plot.height() / 10),
                             QPointF(plot.right(), plot.top() + i * plot.height() / 10));
        }
        for (int c = 0; c < 3; ++c) {
            QPainterPath curve;
            for (int x = 0; x <= 100; ++x) {
                const double t = x / 100.0;
                // Curve c makes about c + 1 waves. The swing is 0.4 × 180 = 72 either side of the
                // middle at 570, so it stays inside the plot.
                const QPointF point(plot.left() + t * plot.width(),
                                    plot.center().y() - std::sin(t * 6.28 * (c + 1) + page) * plot.height() * 0.4);
                x == 0 ? curve.moveTo(point) : curve.lineTo(point);
            }
            // The remainder keeps the hue within 0 to 359: page 10 gives 10, 100 and 190.
            painter.setPen(QPen(QColor::fromHsv((page * 37 + c * 90) % 360, 200, 200), 1.5));
            painter.drawPath(curve);
        }
        // A table.
        painter.setPen(QPen(Qt::black, 0.5));
        for (int row = 0; row < 8; ++row)
            for (int col = 0; col < 3; ++col) {
                const QRectF cell(320 + col * 75, 480 + row * 22, 75, 22);
                // Filled before the outline is drawn, or the header's colour would cover its
                // border.
                if (row == 0)
                    painter.fillRect(cell, QColor(230, 236, 245));
                painter.drawRect(cell);
                painter.drawText(cell, Qt::AlignCenter, QString::number(page * 100 + row * 3 + col));
            }
        painter.drawText(QRectF(48, 790, 500, 20), Qt::AlignCenter, QStringLiteral("— %1 —").arg(page));
    }
    // Ending the painter completes the PDF in the buffer, so it must come before the bytes are
    // returned.
    painter.end();
    return bytes;
}
