// pacelink-sim: one simulated console served over TCP on loopback, one hex frame a line
// each way, for the app's TCP console (--console tcp://127.0.0.1:PORT); with --protocol
// ftms it plays a machine of the fitness machine service instead, one characteristic value
// a line. It prints the address it listens on as its first line. Lines typed on its
// standard input are the console's own keys and faults, in the words of the driver's "sim"
// command.

#include <unistd.h>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QSocketNotifier>
#include <iostream>
#include <memory>
#include <string>
#include <string_view>

#include "desktop/adapters/QtScheduler.h"
#include "desktop/bridges/LineBuffer.h"
#include "desktop/shell/ParserProblem.h"
#include "desktop/shell/DesktopLog.h"
#include "desktop/tcp/SimServer.h"
#include "headless/CommandLine.h"
#include "sim/SimulatedConsole.h"

namespace {

// Reads standard input a line at a time from the event loop; at its end the server goes
// on serving. Each command line gets one answer line. The lines are cut by a LineBuffer,
// which looks at each byte once and drops a line longer than it holds, so that a long input
// without a newline neither makes the server slow nor makes it grow.
void listenToStdin(QCoreApplication& application, pacelink::desktop::SimServer& server) {
    auto* notifier = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, &application);
    auto lines = std::make_shared<pacelink::desktop::LineBuffer>();
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [notifier, lines, &server] {
        char buffer[4096];
        const ssize_t count = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (count <= 0) {
            notifier->setEnabled(false);
            return;
        }
        // Each piece holds at most one line end, so that the note on a dropped line comes
        // in its place among the answers.
        std::string_view rest(buffer, static_cast<std::size_t>(count));
        while (!rest.empty()) {
            const std::size_t end = rest.find('\n');
            const std::size_t take = end == std::string_view::npos ? rest.size() : end + 1;
            const std::size_t droppedBefore = lines->droppedLines();
            for (const std::string& line : lines->feed(rest.substr(0, take))) {
                const std::string problem = server.command(line);
                std::cout << (problem.empty() ? "ok" : problem) << std::endl;
            }
            if (lines->droppedLines() != droppedBefore) {
                std::cout << "a line longer than " << pacelink::desktop::LineBuffer::kLongestLine
                          << " characters was ignored" << std::endl;
            }
            rest.remove_prefix(take);
        }
    });
}

}  // namespace

int main(int argc, char** argv) {
    using pacelink::driver::badValue;
    using pacelink::driver::usageError;
    constexpr const char* kProgram = "pacelink-sim";
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(kProgram);
    QCoreApplication::setApplicationVersion(PACELINK_VERSION);

    QCommandLineParser parser;
    parser.setApplicationDescription(QString::fromStdString(
        "Serves a simulated fitness machine's console over TCP on 127.0.0.1, one hex frame a "
        "line, for pacelink --console tcp://127.0.0.1:PORT.\n"
        "With --protocol ftms the machine speaks the Fitness Machine Service instead, one "
        "characteristic value a line as \"UUID HEX\" (the 16-bit UUID in four hex digits, a "
        "space, the value in hex): first the service line \"1826 UUID\" naming its data "
        "characteristic (2ACD treadmill, 2AD2 indoor bike, 2ACE cross trainer, 2AD1 rower), "
        "then the Fitness Machine Feature (2ACC) and its supported ranges (2AD4 speed, 2AD5 "
        "incline, 2AD6 resistance), then a data notification every second, Control Point "
        "indications (2AD9) and Fitness Machine Status (2ADA); it takes Control Point writes "
        "\"2AD9 HEX\". Steppers have no such machine, and the service speaks metric units only. A corrupt "
        "answer goes out as a notification cut short.\n"
        "Commands on standard input:\n" +
        pacelink::sim::SimulatedConsole::help() +
        "\nExit status: 0; 1 when the port cannot be had; 2 for a wrong command line."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption port("port", "The port to listen on; 0 takes a free one (default 7070).", "port",
                                  "7070");
    const QCommandLineOption kind(
        "kind",
        "The machine: treadmill (default), bike, elliptical, stepper, rower, manualbike, "
        "manualelliptical, manualstepper or manualrower.",
        "kind", "treadmill");
    const QCommandLineOption units("units", "The console's units: metric (default) or imperial.", "units",
                                   "metric");
    const QCommandLineOption protocol("protocol",
                                      "What the console speaks: frames (default, the console's own) or ftms.",
                                      "protocol", "frames");
    parser.addOptions({port, kind, units, protocol});
    if (!parser.parse(application.arguments())) {
        return usageError(kProgram, pacelink::desktop::parserProblem(parser, application.arguments()));
    }
    if (parser.isSet("help")) parser.showHelp();
    if (parser.isSet("version")) parser.showVersion();
    if (!parser.positionalArguments().isEmpty()) {
        return usageError(kProgram,
                          "unexpected argument " + parser.positionalArguments().first().toStdString());
    }

    bool portOk = false;
    const int portNumber = parser.value(port).toInt(&portOk);
    if (!portOk || portNumber < 0 || portNumber > 65535) {
        return usageError(
            kProgram, badValue("--port", parser.value(port).toStdString(), "wants a number from 0 to 65535"));
    }
    const auto machine = pacelink::sim::parseKind(parser.value(kind).toStdString());
    if (!machine) {
        return usageError(kProgram,
                          badValue("--kind", parser.value(kind).toStdString(),
                                   "wants treadmill, bike, elliptical, stepper, rower or a manual one"));
    }
    const QString unitText = parser.value(units).toLower();
    if (unitText != "metric" && unitText != "imperial") {
        return usageError(kProgram,
                          badValue("--units", parser.value(units).toStdString(), "wants metric or imperial"));
    }
    const auto unitSystem =
        unitText == "metric" ? pacelink::sim::Units::Metric : pacelink::sim::Units::Imperial;
    const QString protocolText = parser.value(protocol).toLower();
    if (protocolText != "frames" && protocolText != "ftms") {
        return usageError(
            kProgram, badValue("--protocol", parser.value(protocol).toStdString(), "wants frames or ftms"));
    }
    const auto serverProtocol = protocolText == "ftms"
                                    ? pacelink::desktop::SimServer::Protocol::FitnessMachine
                                    : pacelink::desktop::SimServer::Protocol::Frames;
    if (serverProtocol == pacelink::desktop::SimServer::Protocol::FitnessMachine) {
        if (!pacelink::sim::FitnessMachinePeer::machineTypeFor(*machine)) {
            return usageError(kProgram, badValue("--kind", parser.value(kind).toStdString(),
                                                 "has no machine of the fitness machine service"));
        }
        if (unitSystem != pacelink::sim::Units::Metric) {
            return usageError(kProgram, badValue("--units", parser.value(units).toStdString(),
                                                 "cannot be used with --protocol ftms, which is metric"));
        }
    }

    pacelink::desktop::DesktopLog log(kProgram);
    pacelink::ports::ErrorGuard guard(log);
    pacelink::desktop::QtScheduler scheduler(guard);
    pacelink::desktop::SimServer server(scheduler, log, pacelink::sim::defaultConfig(*machine, unitSystem),
                                        serverProtocol);
    if (!server.listen(static_cast<quint16>(portNumber))) return 1;
    std::cout << "pacelink-sim: a simulated " << pacelink::sim::traits(*machine).commandName << " ("
              << unitText.toStdString()
              << (serverProtocol == pacelink::desktop::SimServer::Protocol::FitnessMachine
                      ? ", fitness machine service"
                      : "")
              << ") listening on tcp://127.0.0.1:" << server.port() << std::endl;
    listenToStdin(application, server);
    return QCoreApplication::exec();
}
