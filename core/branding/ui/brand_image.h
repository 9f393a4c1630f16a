#pragma once

#include <QImage>
#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QWidget>

// A branded picture, size by size, from a data URL ("data:image/png;base64,…") or a web address, with the
// caller's fallback view (usually an icon) shown when there is no picture or it cannot be had. Pictures
// from the web come through NetworkImageCache::shared(); the fallback shows while one is on its way.
class BrandImage : public QWidget {
    Q_OBJECT

public:
    enum class State { fallback, loading, image };

    // `fallback` becomes a child of this view. `fit` is how the picture fills the square: Qt::KeepAspectRatio
    // ("contain"), Qt::KeepAspectRatioByExpanding ("cover") or Qt::IgnoreAspectRatio ("fill").
    BrandImage(QString source, QWidget* fallback, int size, Qt::AspectRatioMode fit = Qt::KeepAspectRatio,
               QWidget* parent = nullptr);

    void setSource(QString source);
    QString source() const { return _source; }
    State state() const { return _state; }
    QImage image() const { return _image; }
    QWidget* fallback() const { return _fallback; }

    QSize sizeHint() const override { return {_size, _size}; }

Q_SIGNALS:
    void stateChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void _choose();
    void _show(State state, QImage image = {});

    QString _source;
    QPointer<QWidget> _fallback;
    int _size;
    Qt::AspectRatioMode _fit;
    State _state = State::fallback;
    QImage _image;
    QPixmap _scaled; // _image drawn at the current size and pixel ratio
    int _generation = 0;
};
