#pragma once

#include "core/components/ui/page_task.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

class ApiClient;
class AuthProvider;
class PageScaffold;

// What the gates in front of the application share: their own page (title bar over a body with the faint
// logo) shown while they block, the page area (`content`, which becomes their child) once they let the user
// through, one piece of work at a time with its error, and signing out from the page. One gate serves one user.
class GatePage : public QWidget {
    Q_OBJECT

public:
    bool isBusy() const { return _busy.isBusy(); }
    QString error() const { return _error; }

    QWidget* content() const { return _content; }
    // Hands the page area back (no longer a child).
    QWidget* takeContent();

Q_SIGNALS:
    // The gate redrew after a change of its state.
    void changed();

protected:
    GatePage(ApiClient& api, AuthProvider& auth, QWidget* content, QWidget* parent);

    // The gate's own page, named `pageName`, above the page area; call once, with the body built.
    void setPage(const QString& pageName, QWidget* body);
    // The title of the gate's own page.
    void setTitle(const QString& title);
    // The page while the gate blocks, the page area once it lets the user through.
    void showContentOnly(bool open);

    // Starts a piece of work unless one is running (false then): busy, no error, redrawn. When the task ends the
    // gate is no longer busy; `done` gets its value and the gate is redrawn after it, and a failure (of the task or
    // of `done`) becomes the error.
    template <typename MakeTask, typename Done> bool startWork(MakeTask makeTask, Done done) {
        if (_busy)
            return false;
        _error.clear();
        return startTask(
            this, _busy, std::move(makeTask),
            [this, done = std::move(done)](auto&&... value) mutable {
                done(std::forward<decltype(value)>(value)...);
                _render();
            },
            [this](const QString& error) {
                _error = error;
                _render();
            });
    }

    // Redraws the page from the state and emits changed().
    virtual void _render() = 0;
    // Sets the texts of the interface language; the gate outlives a change of language, its pages do not.
    virtual void _retranslate() = 0;
    void changeEvent(QEvent* event) override;
    void _signOut();

    ApiClient& _api;
    AuthProvider& _auth;
    QPointer<QWidget> _content;
    PageScaffold* _page = nullptr;
    QString _error;
    BusyFlag _busy;
    BusyFlag _signingOut;
};
