/*
 * Drives the script with a single-shot timer: step() runs one line, and the wait that line left in
 * waitMs_ passes before the timer brings the next. The command object calls back into the
 * overrides here, which act on the shell's bridges, dialogs and fields, or throw CommandError to
 * refuse. Meanwhile the hooks set in the constructor turn what the app does into output events.
 * The chain begins with start() and ends in finish(), after the last line or on a system exit.
 */
#include "desktop/shell/ScriptRunner.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <algorithm>
#include <charconv>
#include <limits>

#include "desktop/adapters/QtScheduler.h"
#include "desktop/adapters/QtSystem.h"
#include "desktop/bridges/CompositeBridge.h"
#include "desktop/bridges/SimBridge.h"
#include "desktop/canvas/Canvas.h"
#include "desktop/shell/DesktopLog.h"
#include "desktop/shell/DesktopShell.h"
#include "desktop/workouts/WorkoutActions.h"

namespace pacelink::desktop {

using driver::CommandError;

namespace {

// The depth in the parent chain serves as the stacking order: a dialog whose parent is another
// dialog counts at least one more than that dialog.
int ancestors(const QWidget* widget) {
    int count = 0;
    for (const QWidget* up = widget->parentWidget(); up; up = up->parentWidget()) ++count;
    return count;
}

// The window as the user sees it: the canvas with every open dialog over it where it
// stands, a dialog opened from another one above that one.
QPixmap desktopPicture(QWidget& window) {
    // grab() renders the widget itself, not the screen, so windows of other programs cannot get
    // into the picture. It leaves out dialogs, which are windows of their own, hence the drawing
    // below.
    QPixmap picture = window.grab();
    std::vector<QWidget*> dialogs;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top != &window && top->isVisible() && qobject_cast<QDialog*>(top)) dialogs.push_back(top);
    }
    // Parents are drawn before the dialogs opened from them. The stable sort leaves dialogs of
    // equal depth in the order in which Qt listed them.
    std::stable_sort(dialogs.begin(), dialogs.end(),
                     [](const QWidget* a, const QWidget* b) { return ancestors(a) < ancestors(b); });
    QPainter painter(&picture);
    for (QWidget* dialog : dialogs) {
        // Both positions are in screen coordinates, so their difference is the place within the
        // picture: a dialog at 300,200 over a window at 100,50 is drawn at 200,150.
        painter.drawPixmap(dialog->geometry().topLeft() - window.geometry().topLeft(), dialog->grab());
    }
    return picture;
}

// The whole word must be the number: "12x" stops before its end, and an empty word or one too
// large for 64 bits gives an error code. A minus sign is accepted.
std::int64_t recordId(const std::string& word) {
    std::int64_t id = 0;
    const auto [end, problem] = std::from_chars(word.data(), word.data() + word.size(), id);
    if (problem != std::errc() || end != word.data() + word.size())
        throw CommandError("a record id is a whole number, not " + word);
    return id;
}

}  // namespace

ScriptRunner::ScriptRunner(DesktopShell& shell, std::vector<std::string> lines, std::ostream& out)
    : shell_(shell), lines_(std::move(lines)), events_(out, [this] { return shell_.scheduler().nowMs(); }) {
    wait_.setSingleShot(true);
    // A timeout means either that a slice of a long wait is over or that the whole wait is. Only
    // the second runs the next command.
    QObject::connect(&wait_, &QTimer::timeout, this, [this] {
        if (waitMs_ > 0) {
            waitSlice();
        } else {
            step();
        }
    });
    // The platform is a private base, so the conversion has to be made here, inside the class;
    // make_unique could not do it.
    commands_ =
        std::make_unique<driver::Commands>(shell_.app(), static_cast<CommandPlatform&>(*this), events_);

    shell_.app().scenes.onShown = [this](const std::string& name) { events_.event("scene", name); };
    shell_.bridge().onSent = [this](const std::string& hex) { events_.event("sent", hex); };
    shell_.bridge().onReceived = [this](const std::string& hex) { events_.event("received", hex); };
    shell_.log().onLine = [this](const std::string& line) { events_.event("log", line); };
    shell_.onAlert = [this](const std::string& title, const std::string& message,
                            const std::vector<std::string>& buttons) {
        events_.alert(title, message, buttons);
    };
    shell_.onRequest = [this](const ports::HttpRequest& request) { events_.request(request); };
}

ScriptRunner::~ScriptRunner() {
    // The hooks capture this runner, and the shell lives on after it. Left in place, the next log
    // line or frame would call into a destroyed object.
    shell_.app().scenes.onShown = nullptr;
    shell_.bridge().onSent = nullptr;
    shell_.bridge().onReceived = nullptr;
    shell_.log().onLine = nullptr;
    shell_.onAlert = nullptr;
    shell_.onRequest = nullptr;
}

void ScriptRunner::start() {
    // The zero timer puts the first command off until the event loop turns, so start() returns
    // before anything has run.
    QTimer::singleShot(0, this, [this] { step(); });
}

void ScriptRunner::step() {
    if (finished_) return;
    if (next_ >= lines_.size()) {
        finish();
        return;
    }
    // The wait is cleared before the command runs, because advance() sets it during run(). Any
    // other command leaves -1, which becomes a wait of 0 below.
    waitMs_ = -1;
    // A failed command is remembered for the exit status, but the script goes on with the next
    // line.
    if (!commands_->run(lines_[next_++])) failed_ = true;
    // The command itself may have ended the script, as a system exit does; starting the timer
    // again would undo the stop.
    if (finished_) return;
    // One command a turn of the loop, so that the window and the timers get their turn.
    waitMs_ = std::max<std::int64_t>(waitMs_, 0);
    waitSlice();
}

void ScriptRunner::waitSlice() {
    // A timer takes an int of milliseconds, some 24 days; a longer advance waits in slices.
    const std::int64_t slice = std::min<std::int64_t>(waitMs_, std::numeric_limits<int>::max());
    // An advance of 3,000,000,000 ms first waits 2,147,483,647 and leaves 852,516,353 for the
    // second slice.
    waitMs_ -= slice;
    wait_.start(static_cast<int>(slice));
}

void ScriptRunner::finish() {
    finished_ = true;
    wait_.stop();
    QCoreApplication::exit(failed_ ? 1 : 0);
}

void ScriptRunner::advance(std::int64_t ms) {
    // Only notes the time and returns at once; the waiting starts in step() after the command is
    // done.
    waitMs_ = ms;
}

void ScriptRunner::connect() {
    if (!shell_.connectConfigured()) throw CommandError("connect: no console is configured (--console none)");
}

void ScriptRunner::disconnect() {
    CompositeBridge& bridge = shell_.bridge();
    if (!bridge.holder(DeviceRole::Console)) throw CommandError("disconnect: no console is connected");
    bridge.setISConnectHeartWear("0");
    bridge.disconnectDevice();
}

void ScriptRunner::frame(const std::string& hex) {
    shell_.bridge().raiseFrame(hex);
}

void ScriptRunner::wear(const std::string& bpm) {
    shell_.bridge().raiseHeartRate(bpm);
}

void ScriptRunner::pressAlert(int button) {
    // The newest open alert is the topmost one.
    const QList<QMessageBox*> boxes = shell_.canvas().findChildren<QMessageBox*>();
    for (auto it = boxes.rbegin(); it != boxes.rend(); ++it) {
        if (!(*it)->isVisible()) continue;
        for (QAbstractButton* candidate : (*it)->buttons()) {
            if (candidate->property("alertIndex").toInt() != button) continue;
            candidate->click();
            return;
        }
        // Only the topmost visible alert is tried. A number it lacks is an error, not a press on
        // an alert beneath it.
        break;
    }
    throw CommandError("no open alert with a button " + std::to_string(button));
}

void ScriptRunner::input(const std::string& field, const std::string& text) {
    // The events sent below can run app code that deletes the field. The QPointer then turns null,
    // which is why it is tested again after the focus event and after the edit.
    QPointer<QLineEdit> editor = shell_.canvas().findChild<QLineEdit*>(QString::fromStdString(field));
    if (!editor || !editor->isVisible()) throw CommandError("no text field named " + field);
    // The field hears what a user's typing would give it: focus, an edit, the focus lost.
    QFocusEvent focusIn(QEvent::FocusIn, Qt::OtherFocusReason);
    QCoreApplication::sendEvent(editor, &focusIn);
    if (!editor) return;
    // With everything selected, the insertion replaces the old text instead of adding to it.
    editor->selectAll();
    editor->insert(QString::fromStdString(text));
    if (!editor) return;
    QFocusEvent focusOut(QEvent::FocusOut, Qt::OtherFocusReason);
    QCoreApplication::sendEvent(editor, &focusOut);
}

void ScriptRunner::answerHttp(const driver::HttpAnswer&) {
    throw CommandError("http: on the desktop the answers come from the network");
}

void ScriptRunner::raiseSystem(ports::SystemEvent event) {
    switch (event) {
        case ports::SystemEvent::Suspend:
            shell_.system().sleepChanged(Sleep::Starting);
            break;
        case ports::SystemEvent::Resume:
            shell_.system().sleepChanged(Sleep::Ended);
            break;
        case ports::SystemEvent::Exit:
        case ports::SystemEvent::Start:
            // The app hears Exit as the application quits.
            finish();
            break;
    }
}

void ScriptRunner::sim(const std::string& args) {
    sim::SimulatedConsole* console = shell_.simulated().console();
    if (!console) throw CommandError("sim needs a connected simulated machine (connect first)");
    // The console answers with an empty text for success, and otherwise with the problem, which is
    // passed on.
    const std::string problem = console->command(args);
    if (!problem.empty()) throw CommandError("sim: " + problem);
}

void ScriptRunner::mapData(const std::string& route) {
    // No desktop bridge brings route texts, so the route reaches the screen as the bridge's
    // event would hand it over.
    app::callHook(shell_.app().state.setMapData, route);
}

bool ScriptRunner::extraCommand(const std::vector<std::string>& words, const std::string& line) {
    // The workout verbs get the first look. False from here means that the verb is unknown to this
    // class as well.
    if (workoutCommand(words, line)) return true;
    if (words[0] != "screenshot") return false;
    const std::string file = driver::restAfter(line, 1);
    if (file.empty()) throw CommandError("screenshot wants a file name");
    const QPixmap picture = desktopPicture(shell_.canvas());
    if (!picture.save(QString::fromStdString(file), "PNG"))
        throw CommandError("screenshot: cannot write " + file);
    events_.event("screenshot", file);
    return true;
}

}  // namespace pacelink::desktop

namespace pacelink::desktop {

bool ScriptRunner::workoutCommand(const std::vector<std::string>& words, const std::string& line) {
    const std::string& verb = words[0];
    // False leaves the verb to the caller; from here on the command is either carried out or
    // refused by a throw.
    if (verb != "export" && verb != "detail" && verb != "dialogs") return false;
    WorkoutActions& workouts = shell_.workouts();
    if (verb == "dialogs") {
        if (words.size() != 2 || words[1] != "close") throw CommandError("dialogs wants close");
        // Either dialog may be absent, so closing when nothing is open succeeds too.
        if (QDialog* detail = workouts.detail()) detail->close();
        if (QDialog* list = workouts.exportList()) list->close();
        return true;
    }
    if (verb == "detail") {
        if (words.size() > 2) throw CommandError("detail wants nothing or a record id");
        QDialog* opened =
            words.size() == 1 ? workouts.openDetailOfTicked() : workouts.openDetail(recordId(words[1]));
        if (!opened) throw CommandError("detail: no record " + words[1]);
        events_.event("dialog", opened->objectName().toStdString());
        return true;
    }
    if (words.size() == 1) {
        events_.event("dialog", workouts.openExportList()->objectName().toStdString());
        return true;
    }
    if (words.size() < 4) throw CommandError("export wants nothing, or ID fit|tcx FILE");
    const std::int64_t id = recordId(words[1]);
    // Stays empty for any other word, which the check below refuses before the list is opened.
    std::optional<WorkoutFormat> format;
    if (words[2] == "fit") format = WorkoutFormat::Fit;
    if (words[2] == "tcx") format = WorkoutFormat::Tcx;
    if (!format) throw CommandError("export wants the format fit or tcx, not " + words[2]);
    const QString file = QString::fromStdString(driver::restAfter(line, 3));
    ExportDialog* list = workouts.openExportList();
    // The record must be selected, and the format and destination set, before exportSelected()
    // runs, as that call is given none of them.
    if (!list->select(id)) throw CommandError("export: record " + words[1] + " is not in the list");
    list->setFormat(*format);
    // The script names the file, so no file dialog waits for a user.
    list->setDestinationChooser(
        [file](const QString&, WorkoutFormat) { return std::optional<QString>(file); });
    list->exportSelected();
    events_.event("export", list->message().toStdString());
    return true;
}

}  // namespace pacelink::desktop
