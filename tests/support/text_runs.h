#pragma once

// What text a painter draws and in which order it shows, without comparing pixels: a paint device that keeps each
// run of glyphs the text layout hands to the paint engine (one run per direction, script and font), with its
// place on the device. The order of words on screen follows from where their runs sit.

#include <QAbstractItemView>
#include <QList>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QString>
#include <QStringList>
#include <QTextItem>
#include <QTransform>
#include <memory>
#include <optional>

struct TextRun {
    QString text; // the run's characters in logical order
    qreal left = 0;
    qreal width = 0;
    qreal baseline = 0;
    bool rightToLeft = false;
};

class TextRunRecorder : public QPaintDevice {
public:
    explicit TextRunRecorder(QSize size = QSize(1280, 720))
        : _size(size)
        , _engine(std::make_unique<Engine>(&_runs)) {}
    ~TextRunRecorder() override = default;

    QPaintEngine* paintEngine() const override { return _engine.get(); }
    const QList<TextRun>& runs() const { return _runs; }
    void clear() { _runs.clear(); }

    // Where `piece` shows across the device (its left edge, estimated inside its run from its share of the
    // characters), or nothing when no single run holds it. Pieces are searched in drawing order.
    std::optional<qreal> leftOf(const QString& piece) const {
        for (const TextRun& run : _runs) {
            const qsizetype at = run.text.indexOf(piece);
            if (at < 0 || run.text.isEmpty())
                continue;
            const qreal share = run.width / run.text.size();
            return run.rightToLeft ? run.left + run.width - (at + piece.size()) * share : run.left + at * share;
        }
        return std::nullopt;
    }

    // The pieces sorted by where they show, from left to right; a piece no run holds is reported as "?piece".
    QStringList leftToRight(const QStringList& pieces) const {
        QList<std::pair<qreal, QString>> placed;
        QStringList missing;
        for (const QString& piece : pieces) {
            if (const auto left = leftOf(piece))
                placed.append({*left, piece});
            else
                missing.append(QLatin1Char('?') + piece);
        }
        std::stable_sort(placed.begin(), placed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        QStringList order;
        for (const auto& [left, piece] : placed)
            order.append(piece);
        return order + missing;
    }

    // The left edge of the leftmost run and the right edge of the rightmost one (nothing drawn: an empty pair).
    std::pair<qreal, qreal> extent() const {
        if (_runs.isEmpty())
            return {0, 0};
        qreal left = _runs.first().left;
        qreal right = left + _runs.first().width;
        for (const TextRun& run : _runs) {
            left = std::min(left, run.left);
            right = std::max(right, run.left + run.width);
        }
        return {left, right};
    }

protected:
    int metric(PaintDeviceMetric metric) const override {
        switch (metric) {
        case PdmWidth:
            return _size.width();
        case PdmHeight:
            return _size.height();
        case PdmWidthMM:
            return qRound(_size.width() * 25.4 / 96);
        case PdmHeightMM:
            return qRound(_size.height() * 25.4 / 96);
        case PdmNumColors:
            return INT_MAX;
        case PdmDepth:
            return 32;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 96;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return int(devicePixelRatioFScale());
        }
        return 0;
    }

private:
    class Engine : public QPaintEngine {
    public:
        explicit Engine(QList<TextRun>* runs)
            : QPaintEngine(QPaintEngine::AllFeatures)
            , _runs(runs) {}
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        Type type() const override { return QPaintEngine::User; }
        void updateState(const QPaintEngineState& state) override {
            if (state.state() & QPaintEngine::DirtyTransform)
                _transform = state.transform();
        }
        void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
        void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override {}
        void drawTiledPixmap(const QRectF&, const QPixmap&, const QPointF&) override {}
        void drawPath(const QPainterPath&) override {}
        void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
        void drawPolygon(const QPoint*, int, PolygonDrawMode) override {}
        void drawRects(const QRectF*, int) override {}
        void drawRects(const QRect*, int) override {}
        void drawLines(const QLineF*, int) override {}
        void drawLines(const QLine*, int) override {}
        void drawEllipse(const QRectF&) override {}
        void drawEllipse(const QRect&) override {}
        void drawPoints(const QPointF*, int) override {}
        void drawPoints(const QPoint*, int) override {}
        void drawTextItem(const QPointF& at, const QTextItem& item) override {
            const QPointF start = _transform.map(at);
            _runs->append(
                {item.text(), start.x(), item.width(), start.y(), item.renderFlags().testFlag(QTextItem::RightToLeft)});
        }

    private:
        QList<TextRun>* _runs;
        QTransform _transform;
    };

    QSize _size;
    QList<TextRun> _runs;
    std::unique_ptr<Engine> _engine;
};

// Paints one row of `view` with its own delegate, as the view would, into `device`.
inline void paintRow(TextRunRecorder& device, QAbstractItemView* view, const QModelIndex& index) {
    QStyleOptionViewItem option;
    option.rect = view->visualRect(index);
    option.direction = view->layoutDirection();
    option.font = view->font();
    option.fontMetrics = view->fontMetrics();
    option.palette = view->palette();
    QPainter painter(&device);
    painter.setLayoutDirection(view->layoutDirection());
    view->itemDelegateForIndex(index)->paint(&painter, option, index);
}
