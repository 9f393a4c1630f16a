#pragma once

#include "engine/event_channel.h"
#include "engine/method_channel.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <string>
#include <vector>

class QWidget;

namespace engine {

class Engine;

// What a plug-in gets when the host registers it: its own name and access to the engine's channels.
class PluginRegistrar {
public:
    PluginRegistrar(Engine& engine, QString pluginName)
        : _engine(engine)
        , _name(std::move(pluginName)) {}

    const QString& pluginName() const { return _name; }
    Engine& engine() const { return _engine; }
    void setMethodHandler(const QString& channel, MethodHandler handler);
    void setStreamHandler(const QString& channel, StreamHandler handler);

private:
    Engine& _engine;
    QString _name;
};

// The embedding interface shared by the host program and the application library. The host owns the one
// Engine; the application receives a pointer to it in its entry point. Nothing but this object crosses
// between the two sides.
//
// Plain C++ on purpose: both sides link their own copy of this code, so it carries no QObject meta data
// and no static state; everything lives in the instance.
class Engine {
public:
    struct Project {
        QString assetsPath;            // the engine's assets folder inside data/
        QString applicationLibrary;    // data/app.so
        std::vector<std::string> args; // entry-point arguments, UTF-8, the program's path dropped
    };

    explicit Engine(Project project);
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    const Project& project() const { return _project; }
    // The folder of the application library (data/ beside the program when none is set): the modules the
    // plug-ins and the application load on demand are found from here.
    QString dataDirectory() const;
    const std::vector<std::string>& arguments() const { return _project.args; }
    const QString& assetsPath() const { return _project.assetsPath; }

    // Plug-ins: the registrar for a name; the names in the order they were first asked for.
    PluginRegistrar& registrarFor(const QString& pluginName);
    QStringList pluginNames() const;

    MethodChannel methodChannel(const QString& name) { return MethodChannel(_messenger, name); }
    EventChannel eventChannel(const QString& name) { return EventChannel(_messenger, name); }
    Messenger& messenger() { return *_messenger; }

    // The application hands its root view to the host once its first frame is ready. Built as a child of
    // `rootViewParent()` (the host's window), it is not re-parented when handed over, which would style it anew.
    void setRootViewHandler(std::function<void(QWidget*)> handler) { _rootViewHandler = std::move(handler); }
    void setRootViewParent(QWidget* parent) { _rootViewParent = parent; }
    QWidget* rootViewParent() const { return _rootViewParent; }
    void presentRootView(QWidget* view);
    QWidget* rootView() const { return _rootView; }

    // Called once by the host after the first frame of the root view has been painted.
    void setFirstFrameCallback(std::function<void()> callback) { _firstFrameCallback = std::move(callback); }
    void notifyFrame();
    // For the application: `callback` runs once the first frame has been painted (at once if it has been),
    // after the host's own callback.
    void whenFramePresented(std::function<void()> callback);

    // The bundled fonts, which the host may register with the toolkit on a worker thread while the application
    // starts. The application waits for them before it first lays out text; when the host prepared none
    // (`fontsPrepared()` is false) the application registers the fonts itself.
    void setFontPreparation(std::shared_future<void> prepared) { _fonts = std::move(prepared); }
    bool fontsPrepared() const { return _fonts.valid(); }
    void waitForFonts() const {
        if (_fonts.valid())
            _fonts.wait();
    }

    // Shutdown: hooks run in reverse order of registration, before plug-ins and the library go away.
    void addShutdownHook(std::function<void()> hook) { _shutdownHooks.push_back(std::move(hook)); }
    void shutdown();

private:
    Project _project;
    std::shared_ptr<Messenger> _messenger;
    std::vector<std::unique_ptr<PluginRegistrar>> _registrars;
    std::function<void(QWidget*)> _rootViewHandler;
    std::function<void()> _firstFrameCallback;
    std::vector<std::function<void()>> _frameListeners;
    bool _framePresented = false;
    std::vector<std::function<void()>> _shutdownHooks;
    std::shared_future<void> _fonts;
    QWidget* _rootView = nullptr;
    QWidget* _rootViewParent = nullptr;
    bool _shutDown = false;
};

} // namespace engine
