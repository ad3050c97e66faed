#pragma once
// Runs the scripted driver's commands against the desktop app, in real time: `advance MS`
// waits that long with the event loop running, so the window paints and the timers fire
// as they would for a user. Events go to the output, one JSON object a line, as the
// driver writes them, stamped with the milliseconds since the app's scheduler started.
//
// What differs from the headless driver, because the platform is real here:
// - `connect` connects the console that the settings name (by default the simulated
//   treadmill) as a pick in the device list would, and the connecting event follows once
//   the link is up; `disconnect` disconnects it.
// - `alert N` presses button N of the topmost open alert; `input NAME TEXT` types into
//   the named text field and ends editing.
// - `http ...` is refused: answers come from the network.
// - `system exit` quits the app, which ends the script.
// - `sim ...` acts on the connected simulated machine.
// - `screenshot FILE` saves the window, as it is painted, with the dialogs open over it,
//   to a PNG file.
// - `export` opens the window's workout list; `export ID fit|tcx FILE` exports the record
//   through it to FILE, as a user choosing FILE in the file dialog would, and writes the
//   list's message as an "export" event. `detail` runs the window's "Workout detail…"
//   action and `detail ID` opens that record's detail; both, and `export`, write the
//   opened dialog's name as a "dialog" event. `dialogs close` closes them.
// The runner quits the application when the script ends: with 0 when every command
// succeeded and 1 otherwise.
//
// GUI thread only; the shell must outlive the runner.

#include <QObject>
#include <QTimer>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "headless/Commands.h"
#include "headless/EventWriter.h"

namespace pacelink::desktop {

class DesktopShell;

class ScriptRunner : public QObject, private driver::CommandPlatform {
public:
    ScriptRunner(DesktopShell& shell, std::vector<std::string> lines, std::ostream& out);
    ~ScriptRunner() override;

    // Starts from the event loop; call after the shell has started.
    void start();
    bool failed() const { return failed_; }

private:
    void step();
    void waitSlice();
    void finish();

    void advance(std::int64_t ms) override;
    void connect() override;
    void disconnect() override;
    void frame(const std::string& hex) override;
    void wear(const std::string& bpm) override;
    void pressAlert(int button) override;
    void input(const std::string& field, const std::string& text) override;
    void answerHttp(const driver::HttpAnswer& answer) override;
    void raiseSystem(ports::SystemEvent event) override;
    void sim(const std::string& args) override;
    void mapData(const std::string& route) override;
    bool extraCommand(const std::vector<std::string>& words, const std::string& line) override;
    bool workoutCommand(const std::vector<std::string>& words, const std::string& line);

    DesktopShell& shell_;
    std::vector<std::string> lines_;
    std::size_t next_ = 0;
    driver::EventWriter events_;
    std::unique_ptr<driver::Commands> commands_;
    QTimer wait_;
    std::int64_t waitMs_ = 0;  // what is left of the current advance
    bool failed_ = false;
    bool finished_ = false;
};

}  // namespace pacelink::desktop
