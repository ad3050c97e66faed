/*
 * Assembles the desktop program: the constructor builds the log, the adapters, the window and the
 * console sources, bundles them as ports and creates the app on top. Later parts are handed
 * earlier ones, so the order of construction matters, and the destructor takes the app down before
 * the things it was given. Requests and alerts pass through two wrappers that tell the shell's
 * observers first and then do the work. Once the shell is built, start shows the window and starts
 * the app, connectConfigured joins the console chosen in the settings, and quit leaves through the
 * system port.
 */
#include "desktop/shell/DesktopShell.h"

#include <QDir>
#include <QGuiApplication>

#include "app/plugins/PlayDelegate.h"
#include "desktop/adapters/QtAlerts.h"
#include "desktop/adapters/QtAudio.h"
#include "desktop/adapters/QtClock.h"
#include "desktop/adapters/QtHttp.h"
#include "desktop/adapters/QtLocation.h"
#include "desktop/adapters/QtScheduler.h"
#include "desktop/adapters/QtSystem.h"
#include "desktop/adapters/QtTextFields.h"
#include "desktop/bridges/CompositeBridge.h"
#include "desktop/bridges/SimBridge.h"
#include "desktop/canvas/Canvas.h"
#include "desktop/devices/DeviceListDialog.h"
#include "desktop/shell/DesktopLog.h"
#include "desktop/shell/Paths.h"
#include "desktop/tcp/TcpBridge.h"
#include "desktop/workouts/WorkoutActions.h"
#include "engine/headless/DiskFiles.h"

#ifdef PACELINK_HAVE_WEB
#include "desktop/shell/LazyWebView.h"
#include "headless/CommandLine.h"
#endif
#ifdef PACELINK_HAVE_BLUETOOTH
#include "desktop/bluetooth/BluetoothBridge.h"
#include "desktop/bluetooth/BluetoothSource.h"
#endif

namespace pacelink::desktop {

namespace {

// Long enough for the last of the stop frames that leaving a workout sends.
constexpr int kQuitGraceMs =
    static_cast<int>(plugins::PlayDelegate::kStopFrames * plugins::PlayDelegate::kStopFrameMs + 500);

}  // namespace

// The alerts of the window, told to the scripted window as they open.
class DesktopShell::ObservedAlerts : public ports::NativeAlert {
public:
    // Only stores the reference to the shell, so it can be made while the shell is still under
    // construction. onAlert is looked up at each show and may therefore be set later.
    ObservedAlerts(DesktopShell& shell, ports::ErrorGuard& guard, QWidget* parent)
        : shell_(shell), alerts_(guard, parent) {}
    void show(const std::string& title, const std::string& message, const std::vector<std::string>& buttons,
              ButtonHandler onButton) override {
        // The observer is told before the alert opens and gets its texts, but not the button
        // handler.
        if (shell_.onAlert) shell_.onAlert(title, message, buttons);
        alerts_.show(title, message, buttons, std::move(onButton));
    }

private:
    DesktopShell& shell_;
    QtAlerts alerts_;
};

// The network, with each request told to the scripted window as it goes out.
class DesktopShell::ObservedHttp : public ports::Http {
public:
    ObservedHttp(DesktopShell& shell, ports::ErrorGuard& guard) : shell_(shell), http_(guard) {}
    void send(const ports::HttpRequest& request, ResponseHandler onAnswer) override {
        if (shell_.onRequest) shell_.onRequest(request);
        http_.send(request, std::move(onAnswer));
    }
    void download(const std::string& url, const std::string& destinationPath, int timeoutMs,
                  DownloadHandler onDone) override {
        // A download comes as a bare address, so a GET request is made up for the observer, with
        // the same timeout and two empty members. The destination path is not passed on.
        if (shell_.onRequest)
            shell_.onRequest(ports::HttpRequest{ports::HttpMethod::Get, url, {}, {}, timeoutMs});
        http_.download(url, destinationPath, timeoutMs, std::move(onDone));
    }

private:
    DesktopShell& shell_;
    QtHttp http_;
};

namespace {

#ifndef PACELINK_HAVE_WEB
// A build without Qt WebEngine has no route planning pages; asking for one says so.
class NoWebView : public ports::WebView {
public:
    explicit NoWebView(ports::Log& log) : log_(log) {}
    // The navigation handler is dropped and will not be called; the log line is the only trace of
    // the request.
    void show(const std::string& filePath, const std::string&, NavigationHandler) override {
        log_.write("this build has no web view (Qt WebEngine); not shown: " + filePath);
    }
    void close() override {}

private:
    ports::Log& log_;
};
#endif

}  // namespace

// Each step uses what earlier ones made: the guard takes the log, many adapters take the guard,
// alerts and text fields take the canvas, and the app takes the ports. Before moving a step, check
// which pointers it dereferences.
DesktopShell::DesktopShell(ShellOptions options) : options_(std::move(options)) {
    log_ = std::make_unique<DesktopLog>("pacelink", options_.logLevel);
    // Comes before the other log calls so that the lines they write can reach the file too.
    keepLogFile();
    guard_ = std::make_unique<ports::ErrorGuard>(*log_);
    scheduler_ = std::make_unique<QtScheduler>(*guard_);
    clock_ = std::make_unique<QtClock>();
    log_->write("time zone " + clock_->zone().name());

    // Read from the member, because the parameter was moved from in the initialiser list.
    const DesktopSettings& settings = options_.settings;
    log_->write(settings.describe());
    // The settings were read before this log existed, so their problems were collected and are
    // reported now.
    for (const std::string& problem : settings.problems) log_->warning(problem);
    if (!QDir(QString::fromStdString(options_.resourceDir)).exists()) {
        log_->warning("the resource folder " + options_.resourceDir +
                      " does not exist; pictures will be missing");
    }

    virtualports::Directories dirs;
    dirs.resource = options_.resourceDir;
    dirs.documents = options_.documentsDir.empty() ? defaultDocumentsDir() : options_.documentsDir;
    dirs.temporary = options_.temporaryDir.empty() ? defaultTemporaryDir() : options_.temporaryDir;
    // The temporary folder and the default folders are made private even when an earlier
    // version created them open; a documents folder named on the command line is the
    // user's to set, and is made private only when the app creates it.
    std::vector<std::string> privateDirs{dirs.temporary};
    // With a documents folder given and no temporary one, the list holds the default temporary
    // folder and the default cache folder.
    if (options_.documentsDir.empty()) privateDirs.push_back(dirs.documents);
    if (options_.temporaryDir.empty()) privateDirs.push_back(defaultCacheDir());
    for (const std::string& dir : privateDirs) {
        // A folder that cannot be made private costs a warning, and construction goes on.
        if (auto problem = makePrivateDirectory(dir)) log_->warning(*problem);
    }
    files_ = std::make_unique<virtualports::DiskFiles>(dirs);

    canvas_ = std::make_unique<Canvas>(options_.resourceDir, *log_);
    canvas_->setWindowTitle("Pacelink");
    canvas_->resize(options_.windowSize);
    http_ = std::make_unique<ObservedHttp>(*this, *guard_);
    alerts_ = std::make_unique<ObservedAlerts>(*this, *guard_, canvas_.get());
    textFields_ = std::make_unique<QtTextFields>(
        *guard_, canvas_.get(),
        [this](const ports::TextFieldSpec& fieldOptions) { return canvas_->placeField(fieldOptions); });
#ifdef PACELINK_HAVE_WEB
    webView_ = std::make_unique<LazyWebView>(*guard_, *log_, canvas_.get(),
                                             options_.webModulePaths.empty()
                                                 ? webModuleCandidates(driver::executableDir())
                                                 : options_.webModulePaths);
#else
    webView_ = std::make_unique<NoWebView>(*log_);
#endif
    location_ = std::make_unique<QtLocation>(*guard_);
    audio_ = std::make_unique<QtAudio>(options_.resourceDir);
    system_ = std::make_unique<QtSystem>(*guard_);
    // The window is the desktop's screen: its shape picks the content area, and the
    // backgrounds that reach into the letterbox bands are sized for it.
    const double ratio = canvas_->devicePixelRatioF();
    // The window size is in device-independent pixels: 800 by 600 at a ratio of 1.5 becomes 1200
    // by 900. A fraction of a pixel is cut off.
    system_->setPixelSize({static_cast<int>(options_.windowSize.width() * ratio),
                           static_cast<int>(options_.windowSize.height() * ratio)});

    deviceList_ = std::make_unique<DeviceListDialog>(canvas_.get());
    bridge_ = std::make_unique<CompositeBridge>(*guard_, *log_, *deviceList_);
    // Made and added as a source whatever the console setting is, None included; connectConfigured
    // decides whether it is joined.
    simulated_ = std::make_unique<SimBridge>(*scheduler_, *guard_, *log_, options_.simulatedUnits);
    bridge_->addSource(*simulated_);
    if (settings.console.kind == ConsoleKind::Simulated) {
        // parseConsoleTransport accepts any name after "sim:", so the name is looked up here, and
        // a known one is stored as its commandName. An unknown one leaves simulatedKind_ at its
        // initial value.
        if (const auto kind = sim::parseKind(settings.console.simulatedKind)) {
            simulatedKind_ = std::string(sim::traits(*kind).commandName);
        } else {
            log_->write("no simulated machine called " + settings.console.simulatedKind +
                        "; the treadmill is used");
        }
    }
    // For the other kinds tcp_ stays null, which connectConfigured allows for.
    if (settings.console.kind == ConsoleKind::Tcp) {
        tcp_ = std::make_unique<TcpBridge>(*scheduler_, *guard_, *log_, settings.console.host,
                                           settings.console.port);
        bridge_->addSource(*tcp_);
    }
#ifdef PACELINK_HAVE_BLUETOOTH
    auto bluetooth = std::make_unique<BluetoothBridge>(
        *scheduler_, *guard_, *log_,
        ConsoleUuids{settings.bluetoothService, settings.bluetoothNotify, settings.bluetoothWrite});
    // The source is made from the local pointer, before ownership moves to bluetooth_. The move
    // does not relocate the bridge itself, so a reference to it stays valid.
    bluetoothSource_ = std::make_unique<BluetoothSource>(*bluetooth);
    bluetooth_ = std::move(bluetooth);
    bridge_->addSource(*bluetoothSource_);
#endif

    // Filled by position, so the order here has to match the members of ports::Ports. Every
    // pointer is dereferenced at this point, so all the adapters must have been built by now.
    ports_ = std::make_unique<ports::Ports>(ports::Ports{*scheduler_, *clock_, *log_, *bridge_, *http_,
                                                         *files_, *alerts_, *textFields_, *webView_,
                                                         *location_, *audio_, *system_, *guard_});
    const app::MapServices maps{settings.mapScheme, settings.googleHost, settings.googleKey,
                                settings.baiduHost, settings.baiduKey};
    app_ = std::make_unique<app::App>(*ports_, app::Deployment{settings.site, maps});
    // The canvas is given a pointer into app_, which the destructor clears before app_ goes.
    canvas_->setStage(&app_->stage);
    canvas_->setKeyHandler([this](const ports::KeyEvent& key) { return system_->raiseKey(key); });
    workouts_ = std::make_unique<WorkoutActions>(*app_, *canvas_);
    canvas_->setBeforeDraw([this] { return scheduler_->runDue(); });
}

// Either failure leaves the log without a file and the program running, with the reason as a
// warning. Nothing is returned, so the constructor goes on in the same way.
void DesktopShell::keepLogFile() {
    const std::string dir = options_.logDir.empty() ? defaultStateDir() : options_.logDir;
    if (auto problem = makePrivateDirectory(dir)) {
        log_->warning(*problem + "; the log goes to standard error only");
        return;
    }
    auto file = std::make_unique<LogFile>(dir);
    if (file->problem()) {
        log_->warning(*file->problem() + "; the log goes to standard error only");
        return;
    }
    // Copied out first, because `file` is null after the move below.
    const std::string path = file->path();
    log_->keepIn(std::move(file));
    log_->write("log file " + path);
}

DesktopShell::~DesktopShell() {
    // The window must not paint a stage that is going away.
    canvas_->setStage(nullptr);
    // WorkoutActions was given the app and the canvas, so it goes first. The app follows
    // explicitly, while the ports and adapters it was given still exist.
    workouts_.reset();
    app_.reset();
}

void DesktopShell::start() {
    // Closing the window quits through the app's exit event, not straight out of the loop.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    // With the canvas as its context, the connection ends when the canvas is destroyed, so the
    // lambda is not called after that.
    QObject::connect(qGuiApp, &QGuiApplication::lastWindowClosed, canvas_.get(), [this] { quit(); });
    canvas_->show();
    app_->start();
}

void DesktopShell::quit() {
    // The grace period is kStopFrames times kStopFrameMs, the time the stop frames take, plus 500
    // ms.
    system_->quitAfterExit(kQuitGraceMs);
}

// Returns false for None, and otherwise what the bridge answers to the connect call.
bool DesktopShell::connectConfigured() {
    bridge_->setISConnectHeartWear("0");
    switch (options_.settings.console.kind) {
        case ConsoleKind::None:
            return false;
        case ConsoleKind::Tcp:
            // The null test comes first, so address() is not called when there is no TCP bridge.
            return tcp_ && bridge_->connect(*tcp_, tcp_->address());
        case ConsoleKind::Default:
        case ConsoleKind::Simulated:
            break;
    }
    // Default and Simulated both end here and differ only in simulatedKind_, which the constructor
    // sets for a known simulated name.
    return bridge_->connect(*simulated_, simulatedKind_);
}

}  // namespace pacelink::desktop
