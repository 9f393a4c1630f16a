#pragma once

#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QPoint>
#include <QScrollArea>
#include <functional>

class Spinner;

// A scrolling page that reloads when pulled down: a drag downwards or the wheel turned further up while the
// page is at its top, or F5 anywhere on it. Each pull runs the refresh action; the indicator at the top shows
// until the action of the latest pull has ended.
class PullRefreshArea : public QScrollArea {
    Q_OBJECT

public:
    // How far a drag must go, and how much wheel turn (in eighths of a degree) must gather, to count as a pull.
    static constexpr int kDragThreshold = 80;
    static constexpr int kWheelThreshold = 240;
    // Wheel turns further apart than this start gathering afresh.
    static constexpr int kWheelGapMs = 600;

    explicit PullRefreshArea(QWidget* parent = nullptr);

    // The action a pull runs. A page's loads record their own failures; should the action fail all the same, the
    // indicator stops and refreshFailed() reports it.
    void setRefreshAction(std::function<QCoro::Task<>()> action) { _action = std::move(action); }
    // Pulls so far, and whether the indicator shows.
    int pulls() const { return _pulls; }
    bool isRefreshing() const { return _refreshing; }
    // What a pull does, for F5 and tests.
    void pull();

    // Puts `content` in the area; drags that start on any of its widgets count.
    void setContent(QWidget* content);

    // A home page's body: `column` centred, at most `maxWidth` wide so it stays readable on a wide window, in an
    // area that F5 anywhere on `page` pulls. The content widget is named `contentName`.
    static PullRefreshArea* aroundColumn(QWidget* page, QWidget* column, int maxWidth, const QString& contentName);

Q_SIGNALS:
    void refreshingChanged(bool refreshing);
    // The refresh action failed (its display text).
    void refreshFailed(const QString& error);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void _pullEnded(int pull);
    void _pullFailed(int pull, const QString& error);
    void _watch(QObject* object);
    bool _atTop() const;
    void _setRefreshing(bool refreshing);
    void _placeIndicator();

    std::function<QCoro::Task<>()> _action;
    Spinner* _indicator;
    int _pulls = 0;
    bool _refreshing = false;
    bool _pressed = false;
    bool _pulledThisPress = false;
    QPoint _pressPos;
    int _wheelGathered = 0;
    QElapsedTimer _lastWheel;
};
