// The pacelink executable: the app in a window, on the Qt adapters. The settings come from
// pacelink.ini and the flags (see --help); --script runs the scripted driver's commands in
// real time and quits when they end.

#include <QApplication>
#include <QCommandLineParser>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "desktop/settings/DesktopSettings.h"
#include "desktop/shell/DesktopShell.h"
#include "desktop/shell/ScriptRunner.h"

#ifdef PACELINK_HAVE_WEB
#include "desktop/web/QtWebView.h"
#endif

namespace {

std::optional<std::vector<std::string>> readScript(const QString& path) {
    std::ifstream in(path.toStdString());
    if (!in) return std::nullopt;
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

}  // namespace

int main(int argc, char** argv) {
#ifdef PACELINK_HAVE_WEB
    pacelink::desktop::prepareWebEngine();
#endif
    QApplication application(argc, argv);
    QApplication::setApplicationName("pacelink");
    QApplication::setApplicationVersion(PACELINK_VERSION);

    QCommandLineParser parser;
    parser.setApplicationDescription(
        "Pacelink, the companion app of a home fitness machine's console.\n"
        "Every setting can also be kept in pacelink.ini (the [group/key] after each flag); a flag wins.");
    parser.addHelpOption();
    parser.addVersionOption();
    pacelink::desktop::addSettingsOptions(parser);
    const QCommandLineOption script(
        "script",
        "Runs the scripted driver's commands from <file> in real time (advance waits), plus "
        "\"screenshot FILE\"; quits when the script ends, with 1 when a command failed.",
        "file");
    const QCommandLineOption resources("resources",
                                       "The resource folder; default: " PACELINK_RESOURCES_DIR ".", "dir");
    const QCommandLineOption documents(
        "documents", "Where data.db lives; default: $XDG_DATA_HOME/pacelink, else ~/.local/share/pacelink.",
        "dir");
    const QCommandLineOption simUnits(
        "sim-units", "Units of the simulated machines: metric (default) or imperial.", "units");
    parser.addOptions({script, resources, documents, simUnits});
    parser.process(application);

    pacelink::desktop::ShellOptions options;
    options.settings = pacelink::desktop::readDesktopSettings(parser);
    options.resourceDir =
        parser.isSet(resources) ? parser.value(resources).toStdString() : PACELINK_RESOURCES_DIR;
    if (parser.isSet(documents)) options.documentsDir = parser.value(documents).toStdString();
    if (parser.isSet(simUnits)) {
        const QString units = parser.value(simUnits).toLower();
        if (units != "metric" && units != "imperial") {
            std::cerr << "pacelink: --sim-units wants metric or imperial, not " << units.toStdString()
                      << "\n";
            return 2;
        }
        options.simulatedUnits =
            units == "metric" ? pacelink::sim::Units::Metric : pacelink::sim::Units::Imperial;
    }
    std::optional<std::vector<std::string>> lines;
    if (parser.isSet(script)) {
        lines = readScript(parser.value(script));
        if (!lines) {
            std::cerr << "pacelink: cannot read the script " << parser.value(script).toStdString() << "\n";
            return 2;
        }
    }

    pacelink::desktop::DesktopShell shell(std::move(options));
    std::optional<pacelink::desktop::ScriptRunner> runner;
    if (lines) runner.emplace(shell, std::move(*lines), std::cout);
    shell.start();
    if (runner) runner->start();
    return QApplication::exec();
}
