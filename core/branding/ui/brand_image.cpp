/*
 * Shows the picture its source string leads to, or the fallback widget while there is none. The
 * constructor and setSource() go through _choose(), which decodes a data URL on the spot and takes
 * a web picture from the shared cache or starts loading it. Each outcome lands in _show(), which
 * sets state and image together and drops the scaled copy; paintEvent() builds that copy again
 * when it next needs it.
 */
#include "core/branding/ui/brand_image.h"

#include "core/branding/ui/network_image_cache.h"
#include "core/components/ui/page_task.h"

#include <QPainter>

namespace {
const QString kDataImagePrefix = QStringLiteral("data:image/");
const QString kHttpPrefix = QStringLiteral("http://");
const QString kHttpsPrefix = QStringLiteral("https://");

// The image of a data URL: Base64 after the first comma; a null image when it does not decode.
QImage decodeDataUrl(const QString& source) {
    const int comma = source.indexOf(QLatin1Char(','));
    if (comma < 0)
        return {};
    // Characters outside Latin-1 become '?', which strict decoding rejects along with other stray
    // characters instead of skipping them.
    const auto decoded =
        QByteArray::fromBase64Encoding(source.mid(comma + 1).toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.isEmpty())
        return {};
    return QImage::fromData(decoded.decoded);
}
} // namespace

BrandImage::BrandImage(QString source, QWidget* fallback, int size, Qt::AspectRatioMode fit, QWidget* parent)
    : QWidget(parent)
    , _source(std::move(source))
    , _fallback(fallback)
    , _size(size)
    , _fit(fit) {
    setFixedSize(size, size);
    if (_fallback) {
        // setParent() hides the widget; _choose() below shows it again through _show(), unless a
        // picture is at hand.
        _fallback->setParent(this);
        _fallback->setGeometry(rect());
    }
    _choose();
}

void BrandImage::setSource(QString source) {
    if (source == _source)
        return;
    _source = std::move(source);
    _choose();
}

void BrandImage::_choose() {
    // A load begun for an earlier source finds its number outdated: if the first source loads as
    // 1, setSource() makes the count 2, and the first picture, or its failure, changes nothing.
    const int generation = ++_generation;
    try {
        if (_source.startsWith(kDataImagePrefix)) {
            const QImage image = decodeDataUrl(_source);
            _show(image.isNull() ? State::fallback : State::image, image);
        } else if (_source.startsWith(kHttpPrefix) || _source.startsWith(kHttpsPrefix)) {
            const QUrl url(_source);
            const QImage cached = NetworkImageCache::shared().cached(url);
            if (!cached.isNull()) {
                _show(State::image, cached);
            } else if (!NetworkImageCache::isAllowed(url)) {
                _show(State::fallback);
            } else {
                _show(State::loading);
                // Only the latest source's picture may show.
                startTask(
                    this, NetworkImageCache::shared().load(url),
                    [this, generation](const QImage& image) {
                        if (_generation == generation)
                            _show(image.isNull() ? State::fallback : State::image, image);
                    },
                    [this, generation](const QString&) {
                        if (_generation == generation)
                            _show(State::fallback);
                    });
            }
        } else {
            _show(State::fallback);
        }
    } catch (...) {
        _show(State::fallback);
    }
}

void BrandImage::_show(State state, QImage image) {
    _image = std::move(image);
    _scaled = QPixmap();
    if (_fallback)
        _fallback->setVisible(state != State::image);
    const bool changed = state != _state;
    // Stored before the signal, so that slots read the new state. One picture replacing another
    // repaints without a signal.
    _state = state;
    update();
    if (changed)
        Q_EMIT stateChanged();
}

void BrandImage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (_fallback)
        _fallback->setGeometry(rect());
    _scaled = QPixmap();
}

void BrandImage::paintEvent(QPaintEvent*) {
    if (_state != State::image || _image.isNull())
        return;
    const qreal ratio = devicePixelRatioF();
    const QSize target = size() * ratio;
    // Sizes here are device pixels: a 200x100 picture in a 40 square at ratio 2 has target 80x80,
    // so "contain" expects 80x40 and "cover" 160x80.
    if (_scaled.isNull() || _scaled.size() != _image.size().scaled(target, _fit) ||
        !qFuzzyCompare(_scaled.devicePixelRatio(), ratio)) {
        _scaled = QPixmap::fromImage(_image.scaled(target, _fit, Qt::SmoothTransformation));
        _scaled.setDevicePixelRatio(ratio);
    }
    QPainter painter(this);
    painter.setClipRect(rect()); // "cover" overflows the square; only its middle shows
    // Back to logical units for the painter: 80x40 at ratio 2 is 40x20, placed at (0, 10).
    const QSizeF shown = QSizeF(_scaled.size()) / ratio;
    const QPointF topLeft((width() - shown.width()) / 2.0, (height() - shown.height()) / 2.0);
    painter.drawPixmap(topLeft, _scaled);
}
