#pragma once

// Small PDF documents made on the spot for the PDF tests: every page filled with a colour of its own, so that
// a picture tells which page is on screen.

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

// The colour of page `page` (from 1) of a sample document.
inline QColor samplePageColour(int page) {
    return QColor::fromHsv((page * 47) % 360, 200, 220);
}

// `pages` A5 pages, each filled with its colour and numbered; `pageSize` for odd sizes.
inline QByteArray samplePdf(int pages, const QPageSize& pageSize = QPageSize(QPageSize::A5)) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setPageSize(pageSize);
    writer.setPageMargins({});
    writer.setResolution(72);
    QPainter painter(&writer);
    for (int page = 1; page <= pages; ++page) {
        if (page > 1)
            writer.newPage();
        const QRect area = painter.viewport();
        painter.fillRect(area.adjusted(20, 20, -20, -20), samplePageColour(page));
        painter.drawText(area.adjusted(30, 30, -30, -30), Qt::AlignTop | Qt::AlignLeft, QString::number(page));
    }
    painter.end();
    return bytes;
}
