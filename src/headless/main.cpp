// The pacelink-headless executable: options, then commands from stdin or --script FILE.
// It ends with 0 when every command succeeded, kScriptFailed when one wrote an error event,
// and kUsageError for a bad command line. SIGTERM, SIGINT or SIGHUP end it as the system's
// exit event would, saving a workout under way, with 128 plus the signal's number.

#include <algorithm>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "headless/CommandLine.h"
#include "headless/Driver.h"
#include "headless/QuitSignals.h"

namespace {

constexpr const char* kProgram = "pacelink-headless";
// The shell's convention for a program that a signal ended.
constexpr int kKilledBySignal = 128;

}  // namespace

int main(int argc, char** argv) {
    using namespace pacelink::driver;
    const std::vector<std::string> args(argv + 1, argv + argc);
    for (const std::string& arg : args) {
        if (arg == "--help" || arg == "-h") {
            std::cout << helpText();
            return 0;
        }
        if (arg == "--version") {
            std::cout << kProgram << " " << PACELINK_VERSION << "\n";
            return 0;
        }
    }
    std::string problem;
    auto options = parseOptions(args, problem);
    if (!options) return usageError(kProgram, problem);
    const bool resourcesGiven = std::find(args.begin(), args.end(), "--resources") != args.end();
    if (!resourcesGiven) {
        const auto found = resourceDirBeside(executableDir());
        if (!found)
            return usageError(kProgram, "no resource folder beside the program; give --resources DIR");
        options->resources = *found;
    }
    std::ifstream file;
    if (!options->script.empty()) {
        file.open(options->script);
        if (!file) return usageError(kProgram, badValue("--script", options->script, "cannot be read"));
    }
    Driver driver(*options, std::cout);
    catchQuitSignals();
    driver.runAll(options->script.empty() ? std::cin : file, [] { return quitSignal() != 0; });
    if (const int signal = quitSignal()) {
        driver.run("system exit");
        return kKilledBySignal + signal;
    }
    return driver.failed() ? kScriptFailed : 0;
}
