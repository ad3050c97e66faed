// The pacelink executable: the app in a window, on the Qt adapters. The settings come from
// pacelink.ini and the flags (see --help); --script runs the scripted driver's commands in
// real time and quits when they end.
//
// The command line is read before any window system is asked for, so that --help,
// --version and a wrong flag work on a machine without a display: a wrong flag is one line
// on stderr and status 2, as in every Pacelink program.

#include <QApplication>
#include <QCommandLineParser>
#include <QIcon>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "desktop/settings/DesktopSettings.h"
#include "desktop/shell/DesktopShell.h"
#include "desktop/shell/ParserProblem.h"
#include "desktop/shell/ScriptRunner.h"
#include "desktop/shell/SignalPipe.h"
#include "desktop/shell/DesktopLog.h"
#include "headless/CommandLine.h"
#include "sim/ConsoleConfig.h"

#ifdef PACELINK_HAVE_WEB
#include "desktop/adapters/WebEngineSetup.h"
#endif

namespace {

constexpr const char* kProgram = "pacelink";

struct CommandLine {
    pacelink::desktop::ShellOptions options;
    std::optional<std::vector<std::string>> script;
};

std::optional<std::vector<std::string>> readScript(const QString& path) {
    std::ifstream in(path.toStdString());
    if (!in) return std::nullopt;
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Reads the command line; the exit status instead when the program ends here (help,
// version, a wrong flag).
std::variant<CommandLine, int> readCommandLine(const QStringList& arguments) {
    using pacelink::driver::badValue;
    using pacelink::driver::usageError;
    QCommandLineParser parser;
    parser.setApplicationDescription(
        "Pacelink, the companion app of a home fitness machine's console.\n"
        "Every setting can also be kept in pacelink.ini (the [group/key] after each flag); a flag wins.\n"
        "Exit status: 0; 1 when a --script command failed; 2 for a wrong command line.");
    pacelink::desktop::addHelpAndVersion(parser);
    pacelink::desktop::addSettingsOptions(parser);
    const QCommandLineOption script(
        "script",
        "Runs the scripted driver's commands from <file> in real time (advance waits), plus "
        "\"screenshot FILE\"; quits when the script ends, with 1 when a command failed.",
        "file");
    const QCommandLineOption resources(
        "resources",
        "The resource folder; default: share/pacelink beside the program's bin folder, else the "
        "build tree's resources.",
        "dir");
    const QCommandLineOption documents(
        "documents", "Where data.db lives; default: $XDG_DATA_HOME/pacelink, else ~/.local/share/pacelink.",
        "dir");
    const QCommandLineOption simUnits(
        "sim-units", "Units of the simulated machines: metric (default) or imperial.", "units");
    const QCommandLineOption verbose(
        "verbose",
        "Also shows the debug lines of the log, on stderr and in $XDG_STATE_HOME/pacelink/pacelink.log "
        "(else ~/.local/state/pacelink).");
    parser.addOptions({script, resources, documents, simUnits, verbose});

    if (const auto status = pacelink::desktop::parseCommandLine(parser, arguments, kProgram)) return *status;
    if (const auto problem = pacelink::desktop::checkFlags(parser)) {
        return usageError(kProgram, badValue(problem->option, problem->value, problem->wanted));
    }

    CommandLine line;
    line.options.settings = pacelink::desktop::readDesktopSettings(parser);
    const pacelink::desktop::ConsoleTransport& console = line.options.settings.console;
    if (console.kind == pacelink::desktop::ConsoleKind::Simulated &&
        !pacelink::sim::parseKind(console.simulatedKind) && parser.isSet("console")) {
        return usageError(kProgram, badValue("--console", parser.value("console").toStdString(),
                                             "names no simulated machine, such as sim:treadmill"));
    }
    if (parser.isSet(resources)) {
        line.options.resourceDir = parser.value(resources).toStdString();
    } else if (const auto found = pacelink::driver::resourceDirBeside(pacelink::driver::executableDir())) {
        line.options.resourceDir = *found;
    } else {
        return usageError(kProgram, "no resource folder beside the program; give --resources DIR");
    }
    if (parser.isSet(documents)) line.options.documentsDir = parser.value(documents).toStdString();
    if (parser.isSet(verbose)) line.options.logLevel = pacelink::ports::LogLevel::Debug;
    if (parser.isSet(simUnits)) {
        const QString units = parser.value(simUnits).toLower();
        if (units != "metric" && units != "imperial") {
            return usageError(kProgram, badValue("--sim-units", parser.value(simUnits).toStdString(),
                                                 "wants metric or imperial"));
        }
        line.options.simulatedUnits =
            units == "metric" ? pacelink::sim::Units::Metric : pacelink::sim::Units::Imperial;
    }
    if (parser.isSet(script)) {
        line.script = readScript(parser.value(script));
        if (!line.script) {
            return usageError(kProgram,
                              badValue("--script", parser.value(script).toStdString(), "cannot be read"));
        }
    }
    return line;
}

QStringList argumentsOf(int argc, char** argv) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

}  // namespace

int main(int argc, char** argv) {
    auto read = readCommandLine(argumentsOf(argc, argv));
    if (const int* status = std::get_if<int>(&read)) return *status;
    CommandLine& line = std::get<CommandLine>(read);

#ifdef PACELINK_HAVE_WEB
    pacelink::desktop::prepareWebEngine();
#endif
    QApplication application(argc, argv);
    QApplication::setApplicationName("pacelink");
    QApplication::setApplicationDisplayName("Pacelink");
    QApplication::setOrganizationName("Pacelink");
    QApplication::setApplicationVersion(PACELINK_VERSION);
    // The desktop file's name lets the window system match the window to its launcher.
    QGuiApplication::setDesktopFileName("pacelink");
    QApplication::setWindowIcon(QIcon::fromTheme(
        "pacelink", QIcon(QString::fromStdString(line.options.resourceDir + "/pacelink.png"))));

    pacelink::desktop::DesktopShell shell(std::move(line.options));
    std::optional<pacelink::desktop::ScriptRunner> runner;
    if (line.script) runner.emplace(shell, std::move(*line.script), std::cout);
    // A signal to quit is a quit like a closed window: the workout under way is saved.
    pacelink::desktop::SignalPipe quitSignals;
    quitSignals.onSignal = [&shell](int signal) {
        shell.log().write("signal " + std::to_string(signal) + ": quitting");
        shell.quit();
    };
    shell.start();
    if (runner) runner->start();
    return QApplication::exec();
}
