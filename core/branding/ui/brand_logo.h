#pragma once

#include <QImage>
#include <QPixmap>
#include <QString>
#include <QWidget>

// The packaged logo, data/assets/branding/logo.png beside the executable (the build puts it there).
namespace brandlogo {

QString defaultPath();
// Where the logo is read from; tests point it elsewhere. Drops the image read so far and any read started
// by preload() for another file.
void setPath(const QString& path);
// Starts reading the logo, and drawing it into a square of `side` logical pixels at `ratio` (as pixmap()
// does), on the shared thread pool, so that the first paint finds them ready. Does nothing once the logo has
// been read or a read of the same file is on its way.
void preload(int side = 0, qreal ratio = 1.0);
// The logo, read once; a null image when the file is missing or unreadable. Waits for a read that preload()
// started, if there is one.
const QImage& image();
// The logo drawn into a square of `side` logical pixels at `ratio` ("contain", centred, transparent around).
QPixmap pixmap(int side, qreal ratio);

} // namespace brandlogo

// The packaged logo, size by size. Without the file: the school icon at 0.7 of the size, in gold.
class BrandLogo : public QWidget {
    Q_OBJECT

public:
    static constexpr quint32 kFallbackColor = 0xFFD4AF37;
    static constexpr qreal kFallbackScale = 0.7;

    explicit BrandLogo(int size, QWidget* parent = nullptr);

    bool showsFallback() const { return brandlogo::image().isNull(); }
    QSize sizeHint() const override { return {_size, _size}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int _size;
    QPixmap _scaled;
};
