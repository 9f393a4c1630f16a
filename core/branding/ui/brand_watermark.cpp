#include "core/branding/ui/brand_watermark.h"

#include "core/branding/ui/brand_logo.h"

#include <QGridLayout>
#include <QPainter>
#include <QResizeEvent>
#include <algorithm>

// The transparent sheet above the content; pointer input passes through it to the content.
class BrandWatermarkLayer : public QWidget {
public:
    explicit BrandWatermarkLayer(BrandWatermark* owner)
        : QWidget(owner)
        , _owner(owner) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        _owner->_paintLogo(painter);
    }

private:
    BrandWatermark* _owner;
};

BrandWatermark::BrandWatermark(QWidget* content, Settings settings, QWidget* parent)
    : QWidget(parent)
    , _content(content)
    , _settings(settings) {
    // Content and layer share the one cell; the layer, added last and raised, lies on top.
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (_content)
        layout->addWidget(_content, 0, 0);
    if (_settings.inFront) {
        _layer = new BrandWatermarkLayer(this);
        _layer->setObjectName(QStringLiteral("brandWatermarkLayer"));
        layout->addWidget(_layer, 0, 0);
        _layer->raise();
    }
}

QRect BrandWatermark::logoRect() const {
    const QRect area = rect();
    const int side = std::min(qRound(area.width() * _settings.widthFactor), area.height());
    if (side <= 0)
        return {};
    int x = area.left() + (area.width() - side) / 2;
    if (_settings.alignment & Qt::AlignLeft)
        x = area.left();
    else if (_settings.alignment & Qt::AlignRight)
        x = area.right() + 1 - side;
    int y = area.top() + (area.height() - side) / 2;
    if (_settings.alignment & Qt::AlignTop)
        y = area.top();
    else if (_settings.alignment & Qt::AlignBottom)
        y = area.bottom() + 1 - side;
    return {x, y, side, side};
}

void BrandWatermark::_paintLogo(QPainter& painter) {
    const QRect target = logoRect();
    if (target.isEmpty())
        return;
    const QImage& source = brandlogo::image();
    if (source.isNull())
        return;
    const qreal ratio = devicePixelRatioF();
    const int physical = qRound(target.width() * ratio);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setOpacity(_settings.opacity);
    if (physical >= std::max(source.width(), source.height())) {
        // Enlarged: filtering while drawing gives the picture a smooth scaling would, without a scaled copy
        // made before the first frame (the start page's logo follows the window and is larger than the file).
        _scaled = QPixmap();
        const QSizeF shown = QSizeF(source.size()).scaled(QSizeF(target.size()), Qt::KeepAspectRatio);
        const QPointF topLeft(target.x() + (target.width() - shown.width()) / 2.0,
                              target.y() + (target.height() - shown.height()) / 2.0);
        painter.drawImage(QRectF(topLeft, shown), source);
        return;
    }
    // Reduced: a smoothly scaled copy, kept while the size holds, so that no detail is lost to filtering.
    if (_scaled.isNull() || std::max(_scaled.width(), _scaled.height()) != physical ||
        !qFuzzyCompare(_scaled.devicePixelRatio(), ratio))
        _scaled = brandlogo::pixmap(target.width(), ratio);
    if (_scaled.isNull())
        return;
    const QSizeF shown = QSizeF(_scaled.size()) / ratio;
    painter.drawPixmap(QPointF(target.x() + (target.width() - shown.width()) / 2.0,
                               target.y() + (target.height() - shown.height()) / 2.0),
                       _scaled);
}

void BrandWatermark::paintEvent(QPaintEvent*) {
    if (_settings.inFront)
        return;
    // Behind: drawn before the content, which shows the logo wherever it paints no background of its own.
    QPainter painter(this);
    _paintLogo(painter);
}

void BrandWatermark::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    update(); // the logo scales with the width
}
