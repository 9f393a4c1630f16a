#pragma once

#include <QFrame>
#include <functional>

class BrandImage;
class QLabel;

// One account type to choose: a white card with a tinted square holding the branded picture (or the
// fallback icon), the title above the subtitle, and an arrow towards the end edge. The whole card is the tap
// target; with focus, Enter or Space taps it too.
class RoleTile : public QFrame {
    Q_OBJECT

public:
    static constexpr int kSquareSize = 50;
    static constexpr int kImageSize = 30;

    // The branding colour the tile is tinted with (its square, icon, hover and focus border); the theme's
    // stylesheet follows the branding.
    enum class Tint { primary, navy };

    RoleTile(QString imageSource, QString fallbackIcon, QString title, QString subtitle, Tint tint,
             std::function<void()> onTap, QWidget* parent = nullptr);

    // The branding may change while the tile is shown.
    void setImageSource(const QString& source);

    BrandImage* image() const { return _image; }
    QLabel* fallbackIcon() const { return _fallback; }
    QLabel* arrow() const { return _arrow; }
    QString title() const;
    QString subtitle() const;
    Tint tint() const { return _tint; }

Q_SIGNALS:
    void tapped();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void _tap();
    void _updateArrow();

    Tint _tint;
    std::function<void()> _onTap;
    QFrame* _square;
    BrandImage* _image;
    QLabel* _fallback;
    QLabel* _title;
    QLabel* _subtitle;
    QLabel* _arrow;
    bool _pressed = false;
};
