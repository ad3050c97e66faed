#pragma once
// The desktop app put together: the Qt adapter of every port, the bridges behind the device
// list (the simulated machines always, a TCP console when the settings name one, Bluetooth
// when the build has it), the app itself and the window that paints it. The shell owns all
// of it and tears it down in the reverse order, the app first.
//
// Construct it after the QApplication, on the GUI thread; `start` shows the window and
// runs the app's start-up. Observers may be set before `start` for the scripted window.

#include <QSize>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/main.h"
#include "desktop/settings/DesktopSettings.h"
#include "engine/ports/Http.h"
#include "engine/ports/Log.h"
#include "sim/ConsoleConfig.h"

namespace pacelink::virtualports {
class DiskFiles;
}

namespace pacelink::desktop {

class Canvas;
class CompositeBridge;
class DeviceListDialog;
class DeviceSource;
class QtAudio;
class QtClock;
class QtLocation;
class QtScheduler;
class QtSystem;
class QtTextFields;
class SimBridge;
class DesktopLog;
class TcpBridge;
class WorkoutActions;

struct ShellOptions {
    DesktopSettings settings;
    std::string resourceDir;
    std::string documentsDir;  // empty: the XDG default
    std::string temporaryDir;  // empty: the XDG default
    std::string logDir;        // empty: the XDG default
    // Where the web engine module may lie, in order; empty: beside the executable and in
    // the installed library folder (see LazyWebView.h).
    std::vector<std::string> webModulePaths;
    ports::LogLevel logLevel = ports::LogLevel::Info;
    sim::Units simulatedUnits = sim::Units::Metric;
    QSize windowSize{1140, 640};
};

class DesktopShell {
public:
    explicit DesktopShell(ShellOptions options);
    ~DesktopShell();
    DesktopShell(const DesktopShell&) = delete;
    DesktopShell& operator=(const DesktopShell&) = delete;

    void start();
    // Quits as a closed window does: the app hears the exit event and saves a workout under
    // way, and the event loop ends once the console's stop frames have gone out.
    void quit();

    app::App& app() { return *app_; }
    Canvas& canvas() { return *canvas_; }
    CompositeBridge& bridge() { return *bridge_; }
    SimBridge& simulated() { return *simulated_; }
    DeviceListDialog& deviceList() { return *deviceList_; }
    QtSystem& system() { return *system_; }
    QtScheduler& scheduler() { return *scheduler_; }
    DesktopLog& log() { return *log_; }
    // The window's workout export and detail actions.
    WorkoutActions& workouts() { return *workouts_; }

    // Connects the console that the settings name (the simulated treadmill by default), as
    // a pick in the device list would; false when the settings say there is none.
    bool connectConfigured();

    // Observers of what the app asks of the platform, for the scripted window's events.
    std::function<void(const std::string& title, const std::string& message,
                       const std::vector<std::string>& buttons)>
        onAlert;
    std::function<void(const ports::HttpRequest& request)> onRequest;

private:
    class ObservedAlerts;
    class ObservedHttp;

    // Makes the log folder and gives the log its file; a failure leaves standard error.
    void keepLogFile();

    ShellOptions options_;
    std::unique_ptr<DesktopLog> log_;
    std::unique_ptr<ports::ErrorGuard> guard_;
    std::unique_ptr<QtScheduler> scheduler_;
    std::unique_ptr<QtClock> clock_;
    std::unique_ptr<virtualports::DiskFiles> files_;
    std::unique_ptr<Canvas> canvas_;
    std::unique_ptr<ObservedHttp> http_;
    std::unique_ptr<ObservedAlerts> alerts_;
    std::unique_ptr<QtTextFields> textFields_;
    std::unique_ptr<ports::WebView> webView_;
    std::unique_ptr<QtLocation> location_;
    std::unique_ptr<QtAudio> audio_;
    std::unique_ptr<QtSystem> system_;
    std::unique_ptr<DeviceListDialog> deviceList_;
    std::unique_ptr<SimBridge> simulated_;
    std::unique_ptr<TcpBridge> tcp_;
    std::unique_ptr<ports::Bridge> bluetooth_;
    std::unique_ptr<DeviceSource> bluetoothSource_;
    std::unique_ptr<CompositeBridge> bridge_;
    std::unique_ptr<ports::Ports> ports_;
    std::unique_ptr<app::App> app_;
    std::unique_ptr<WorkoutActions> workouts_;
    std::string simulatedKind_ = "treadmill";
};

}  // namespace pacelink::desktop
