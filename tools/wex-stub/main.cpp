// pacelink-wex-stub: the cloud account service's stand-in on loopback, for pointing the
// app at (see the README):
//
//   pacelink-wex-stub --data tools/wex-stub/sample.txt --port 8070
//   pacelink --site http://127.0.0.1:8070/
//
// Once it listens it writes "pacelink-wex-stub: serving on http://ADDRESS:PORT/" to
// standard output, where a test that asked for port 0 reads the port it was given. Runs
// until it is ended with Ctrl+C or a signal.

#include <charconv>
#include <csignal>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>

#include "WexStub.h"

namespace {

constexpr int kUsageError = 2;

const char* const kUsage =
    "usage: pacelink-wex-stub --data FILE [--address ADDRESS] [--port N]\n"
    "A stand-in for the cloud account service on loopback: login.asp, wexuser.asp and workout.asp,\n"
    "answered from FILE (see tools/wex-stub/sample.txt).\n"
    "  --data FILE        the accounts, their profiles and their planned workouts\n"
    "  --address ADDRESS  loopback address to listen on (default 127.0.0.1)\n"
    "  --port N           port to listen on; 0 picks a free one (default 8070)\n";

pacelink::wexstub::WexStub* running = nullptr;

extern "C" void stopServing(int) {
    // httplib's stop only closes the listening socket and sets a flag, which is what a
    // signal handler may do.
    if (running) running->stop();
}

int usageError(const std::string& problem) {
    std::cerr << "pacelink-wex-stub: " << problem << "\n" << kUsage;
    return kUsageError;
}

}  // namespace

int main(int argc, char** argv) {
    std::string dataPath;
    std::string address = "127.0.0.1";
    int port = 8070;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::cout << kUsage;
            return 0;
        }
        if (i + 1 >= argc) return usageError(std::string(arg) + " wants a value");
        const std::string_view value = argv[++i];
        if (arg == "--data") {
            dataPath = value;
        } else if (arg == "--address") {
            address = value;
        } else if (arg == "--port") {
            const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), port);
            if (error != std::errc() || end != value.data() + value.size() || port < 0 || port > 65535) {
                return usageError("--port wants a number from 0 to 65535, not " + std::string(value));
            }
        } else {
            return usageError("unknown option " + std::string(arg));
        }
    }
    if (dataPath.empty()) return usageError("--data is needed");

    std::ifstream file(dataPath, std::ios::binary);
    if (!file) return usageError("cannot read " + dataPath);
    std::ostringstream text;
    text << file.rdbuf();
    std::string problem;
    std::optional<pacelink::wexstub::StubData> data = pacelink::wexstub::parseStubData(text.str(), problem);
    if (!data) return usageError(dataPath + ": " + problem);

    pacelink::wexstub::WexStub stub(std::move(*data), pacelink::wexstub::localDateFromNow,
                                    [](const std::string& line) { std::cout << line << std::endl; });
    const std::optional<int> bound = stub.bind(address, port);
    if (!bound) {
        std::cerr << "pacelink-wex-stub: cannot listen on " << address << " port " << port
                  << " (the address must be a loopback address, and the port free)\n";
        return 1;
    }
    std::cout << "pacelink-wex-stub: serving on http://" << address << ":" << *bound << "/" << std::endl;
    running = &stub;
    std::signal(SIGINT, stopServing);
    std::signal(SIGTERM, stopServing);
    stub.run();
    running = nullptr;
    return 0;
}
