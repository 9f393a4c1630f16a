#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <functional>

class PullRefreshArea;
class QWidget;

// The body the role homes share: the page's column, centred and at most kColumnWidth wide so it stays readable on
// a wide window, in an area that a pull (drag or wheel at the top) or F5 anywhere on the page refreshes, under the
// faint brand watermark of full pages. And the home's load, once per signed-in user: whenever the page is shown
// and whenever it asks (after each redraw), at most once per turn of the event loop, the frame hands the
// signed-in user to `ensureLoaded`, which loads only what it has not loaded for that user yet (the sessions hub's
// ensureLoaded, a paged list's ensureLoadedFor). Another user signing in is thus a load of their own data.
class DashboardFrame : public QObject {
    Q_OBJECT

public:
    static constexpr int kColumnWidth = 820;

    // `column` goes into the frame; its scrolling content is named `contentName`. The frame is the page's child.
    DashboardFrame(QWidget* page, QWidget* column, const QString& contentName);

    // The page's body (pull-refresh area under the watermark), to put in the page.
    QWidget* body() const { return _body; }
    PullRefreshArea* refreshArea() const { return _area; }
    // What a pull runs.
    void setRefreshAction(std::function<QCoro::Task<>()> action);
    // `signedInUser` gives the signed-in user's id (empty while nobody is); `ensureLoaded` is given it.
    void setLoader(std::function<QString()> signedInUser, std::function<void(const QString& userId)> ensureLoaded);
    // Asks for the load check after the current event (a redraw calls it).
    void requestLoad();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void _ensureLoaded();

    QWidget* _page;
    PullRefreshArea* _area;
    QWidget* _body;
    std::function<QString()> _signedInUser;
    std::function<void(const QString&)> _ensureLoadedFor;
    bool _queued = false;
};
