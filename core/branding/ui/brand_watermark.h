#pragma once

#include <QPixmap>
#include <QPointer>
#include <QWidget>

// A faint packaged logo laid over or under page content. The logo is square, as wide as `widthFactor` times
// the content's width (never taller than the content), placed at `alignment` and drawn at `opacity`. It
// never takes pointer input. Alignment is physical: Qt::AlignRight is the right edge in either direction.
class BrandWatermark : public QWidget {
    Q_OBJECT

public:
    struct Settings {
        qreal opacity = 0.05;
        qreal widthFactor = 0.62;
        Qt::Alignment alignment = Qt::AlignCenter;
        bool inFront = true;
    };

    // Full pages: in front, faint, centred.
    static Settings page() { return {0.05, 0.62, Qt::AlignCenter, true}; }
    // The start screen: in front, faint, wide, at the bottom.
    static Settings startScreen() { return {0.05, 0.9, Qt::AlignBottom | Qt::AlignHCenter, true}; }
    // The live classroom's stage: behind the stage, small, top right.
    static Settings classroomStage() { return {0.35, 0.14, Qt::AlignTop | Qt::AlignRight, false}; }

    // `content` becomes a child of the watermark and fills it.
    BrandWatermark(QWidget* content, Settings settings = page(), QWidget* parent = nullptr);

    QWidget* content() const { return _content; }
    const Settings& settings() const { return _settings; }
    // Where the logo goes, in this widget's coordinates (empty when there is no room).
    QRect logoRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    friend class BrandWatermarkLayer;
    void _paintLogo(QPainter& painter);

    QPointer<QWidget> _content;
    QWidget* _layer = nullptr; // draws the logo above the content when in front
    Settings _settings;
    QPixmap _scaled;
};
