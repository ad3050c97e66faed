// pacelink-map-stub: the map services' stand-in on loopback, for pointing the app at (see
// the README). Runs until it is ended with Ctrl+C or a signal.

#include <QCommandLineParser>
#include <QGuiApplication>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <string>

#include "MapStub.h"

namespace {

pacelink::mapstub::MapStub* running = nullptr;

extern "C" void stopServing(int) {
    // httplib's stop only closes the listening socket and sets a flag, which is what a
    // signal handler may do.
    if (running) running->stop();
}

}  // namespace

int main(int argc, char** argv) {
    // The pictures are drawn without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName("pacelink-map-stub");

    QCommandLineParser parser;
    parser.setApplicationDescription(
        "A stand-in for the Google and Baidu map web services on loopback: static maps, street view, "
        "elevation, panoramas and static images.");
    parser.addHelpOption();
    const QCommandLineOption address("address", "Loopback address to listen on.", "address", "127.0.0.1");
    const QCommandLineOption port("port", "Port to listen on; 0 picks a free one.", "port", "8090");
    const QCommandLineOption googleKey("google-key", "Refuse Google requests without this key.", "key");
    const QCommandLineOption baiduKey("baidu-key", "Refuse Baidu panorama requests without this access key.",
                                      "key");
    const QCommandLineOption noImagery(
        "no-street-imagery",
        "Answer every street view and panorama with the small picture of a place "
        "without imagery.");
    parser.addOptions({address, port, googleKey, baiduKey, noImagery});
    parser.process(app);

    bool portIsNumber = false;
    const int portNumber = parser.value(port).toInt(&portIsNumber);
    if (!portIsNumber || portNumber < 0 || portNumber > 65535) {
        std::cerr << "pacelink-map-stub: --port wants a number from 0 to 65535\n";
        return 2;
    }
    pacelink::mapstub::StubOptions options;
    options.googleKey = parser.value(googleKey).toStdString();
    options.baiduKey = parser.value(baiduKey).toStdString();
    if (parser.isSet(noImagery)) options.streetImagery = pacelink::mapstub::StreetImagery::Nowhere;

    pacelink::mapstub::MapStub stub(options, [](const std::string& line) { std::cout << line << std::endl; });
    const std::string host = parser.value(address).toStdString();
    const std::optional<int> bound = stub.bind(host, portNumber);
    if (!bound) {
        std::cerr << "pacelink-map-stub: cannot listen on " << host << " port " << portNumber
                  << " (the address must be a loopback address, and the port free)\n";
        return 1;
    }
    std::cout << "pacelink-map-stub: serving on http://" << host << ":" << *bound << std::endl;
    running = &stub;
    std::signal(SIGINT, stopServing);
    std::signal(SIGTERM, stopServing);
    stub.run();
    running = nullptr;
    return 0;
}
