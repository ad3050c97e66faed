// pacelink-map-stub: the map services' stand-in on loopback, for pointing the app at (see
// the README). Runs until it is ended with Ctrl+C or a signal. A wrong flag is one line on
// stderr with status 2, as in every Pacelink program.

#include <QCommandLineParser>
#include <QGuiApplication>
#include <QStringList>
#include <csignal>
#include <iostream>
#include <string>

#include "MapStub.h"
#include "desktop/shell/ParserProblem.h"
#include "headless/CommandLine.h"

namespace {

constexpr const char* kProgram = "pacelink-map-stub";

pacelink::mapstub::MapStub* running = nullptr;

extern "C" void stopServing(int) {
    // httplib's stop only closes the listening socket and sets a flag, which is what a
    // signal handler may do.
    if (running) running->stop();
}

}  // namespace

int main(int argc, char** argv) {
    using pacelink::driver::badValue;
    using pacelink::driver::usageError;
    QStringList arguments;
    for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);

    // The command line is read before the application object is made, which would want a
    // platform, so that help and a wrong flag print nothing else.
    QCommandLineParser parser;
    parser.setApplicationDescription(
        "A stand-in for the Google and Baidu map web services on loopback: static maps, street view, "
        "elevation, panoramas and static images.");
    const QCommandLineOption address("address", "Loopback address to listen on (default 127.0.0.1).", "address",
                                     "127.0.0.1");
    const QCommandLineOption port("port", "Port to listen on (default 8090); 0 picks a free one.", "port", "8090");
    const QCommandLineOption googleKey("google-key", "Refuse Google requests without this key.", "key");
    const QCommandLineOption baiduKey("baidu-key", "Refuse Baidu panorama requests without this access key.",
                                      "key");
    const QCommandLineOption noImagery("no-street-imagery",
                                       "Answer every street view and panorama with the small picture of a place "
                                       "without imagery.");
    pacelink::desktop::addHelpAndVersion(parser);
    parser.addOptions({address, port, googleKey, baiduKey, noImagery});
    if (const auto status = pacelink::desktop::parseCommandLine(parser, arguments, kProgram)) return *status;
    bool portIsNumber = false;
    const int portNumber = parser.value(port).toInt(&portIsNumber);
    if (!portIsNumber || portNumber < 0 || portNumber > 65535) {
        return usageError(kProgram, badValue("--port", parser.value(port).toStdString(), "wants 0 to 65535"));
    }
    const std::string host = parser.value(address).toStdString();
    if (!pacelink::mapstub::isLoopback(host)) {
        return usageError(kProgram, badValue("--address", host, "wants a loopback address, such as 127.0.0.1"));
    }
    pacelink::mapstub::StubOptions options;
    options.googleKey = parser.value(googleKey).toStdString();
    options.baiduKey = parser.value(baiduKey).toStdString();
    if (parser.isSet(noImagery)) options.streetImagery = pacelink::mapstub::StreetImagery::Nowhere;

    // The pictures are drawn without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    pacelink::mapstub::MapStub stub(options, [](const std::string& line) { std::cout << line << std::endl; });
    const std::optional<int> bound = stub.bind(host, portNumber);
    if (!bound) {
        std::cerr << kProgram << ": cannot listen on " << host << " port " << portNumber << "\n";
        return 1;
    }
    std::cout << kProgram << ": serving on http://" << host << ":" << *bound << std::endl;
    running = &stub;
    std::signal(SIGINT, stopServing);
    std::signal(SIGTERM, stopServing);
    stub.run();
    running = nullptr;
    return 0;
}
