// The pacelink-headless executable: options, then commands from stdin or --script FILE.

#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "headless/Driver.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string script;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--help" || args[i] == "-h") {
            std::cout << pacelink::driver::helpText();
            return 0;
        }
        if (args[i] == "--script" && i + 1 < args.size()) {
            script = args[i + 1];
            args.erase(args.begin() + static_cast<std::ptrdiff_t>(i), args.begin() + static_cast<std::ptrdiff_t>(i) + 2);
            break;
        }
    }
    std::string problem;
    const auto options = pacelink::driver::parseOptions(args, problem);
    if (!options) {
        std::cerr << "pacelink-headless: " << problem << "\n" << "Try --help.\n";
        return 2;
    }
    std::ifstream file;
    if (!script.empty()) {
        file.open(script);
        if (!file) {
            std::cerr << "pacelink-headless: cannot read the script " << script << "\n";
            return 2;
        }
    }
    pacelink::driver::Driver driver(*options, std::cout);
    driver.runAll(script.empty() ? std::cin : file);
    return 0;
}
