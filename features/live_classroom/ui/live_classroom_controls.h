#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QPointer>
#include <QWidget>
#include <memory>

class QLabel;
class LiveVideoView;
class RtcVideoView;

// The classroom's fixed colours.
namespace classroomcolors {
inline const QColor navy = QColor::fromRgba(0xFF0B2545);
inline const QColor red = QColor::fromRgba(0xFFD32F2F);
inline const QColor green = QColor::fromRgba(0xFF2E7D32);
inline const QColor teal = QColor::fromRgba(0xFF0F7C82);
inline const QColor gold = QColor::fromRgba(0xFFC9A44C);
inline const QColor darkOrange = QColor::fromRgba(0xFFE65100);
inline const QColor stageGrey = QColor::fromRgba(0xFF1E1E1E);
} // namespace classroomcolors

// A round button 48 across with a white icon: red when `danger`, teal when active, faint white otherwise; the
// optional label stands under it in small faint white type. Takes the keyboard (Space and Enter press it).
class ControlButton : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr int kDiameter = 48;

    ControlButton(const QString& icon, bool danger, QWidget* parent = nullptr);

    void setIcon(const QString& icon);
    QString iconName() const { return _icon; }
    void setActive(bool active);
    bool isActive() const { return _active; }
    void setLabel(const QString& label);
    QString label() const { return _label; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QString _icon;
    QString _label;
    bool _danger;
    bool _active = false;
};

// A coloured strip across the page: white text on the given colour.
class ClassroomBanner : public QWidget {
    Q_OBJECT

public:
    ClassroomBanner(const QColor& colour, bool centred, QWidget* parent = nullptr);
    // Empty text hides the banner.
    void setText(const QString& text);
    QString text() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor _colour;
    QLabel* _label;
};

// A rounded tile (radius 14) on a faint white ground, with a gold border when highlighted: the video when a
// view is given and the camera is on, else a large faint icon (a person, or a crossed-out camera when the
// camera is off); the label at the lower right, and a red crossed-out microphone at the upper left when the
// microphone is off.
class VideoTile : public QWidget {
    Q_OBJECT

public:
    VideoTile(QWidget* parent = nullptr);

    void setContent(const QString& label, std::shared_ptr<RtcVideoView> view, bool camOn = true, bool highlight = false,
                    bool micOff = false);
    QString label() const;
    bool showsVideoArea() const;
    bool micOffShown() const;
    bool highlighted() const { return _highlight; }
    LiveVideoView* video() const { return _video; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void _place();

    LiveVideoView* _video;
    QLabel* _icon;
    QLabel* _label;
    QLabel* _micOff;
    QString _labelText; // whole; the label shows it cut to the tile's width
    bool _highlight = false;
};

// A pen colour swatch: a circle 26 across with a 2-wide border, white when current, faint otherwise.
class ColourSwatch : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr int kDiameter = 26;

    ColourSwatch(const QString& hexColor, QWidget* parent = nullptr);
    QString hexColor() const { return _hex; }
    void setCurrent(bool current);
    bool isCurrent() const { return _current; }
    QSize sizeHint() const override { return {kDiameter + 8, kDiameter + 8}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString _hex;
    bool _current = false;
};

// A small red circle with a white count, laid over the corner of a button.
class CountBadge : public QWidget {
    Q_OBJECT

public:
    static constexpr int kDiameter = 18;

    explicit CountBadge(QWidget* parent = nullptr);
    // Hidden at 0.
    void setCount(int count);
    int count() const { return _count; }
    QString text() const { return QString::number(_count); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int _count = 0;
};
