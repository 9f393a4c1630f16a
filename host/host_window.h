#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>

namespace engine {
class Engine;
}

namespace host {

// The one top-level window: titled "quorvane", 1280 × 720 at (10, 10), resizable, hidden until the
// application's root view has painted its first frame, quitting the process when closed.
class HostWindow : public QWidget {
    Q_OBJECT

public:
    static constexpr int kX = 10;
    static constexpr int kY = 10;
    static constexpr int kWidth = 1280;
    static constexpr int kHeight = 720;

    explicit HostWindow(engine::Engine& engine);
    ~HostWindow() override;

    // Embeds the application's root view and shows the window once it has painted.
    void embed(QWidget* view);
    QWidget* view() const { return _view; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    engine::Engine& _engine;
    QPointer<QWidget> _view;
    bool _framePresented = false;
};

// Registers the native plug-ins, in their fixed order, each under its own name.
void registerPlugins(engine::Engine& engine);

} // namespace host
