#pragma once
// A scripted driver run in-process for scenario tests: commands go in as text, the events
// come back parsed. Each session has its own documents folder, so sessions never share a
// store unless a test hands one the folder of another.

#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/headless/DiskFiles.h"
#include "headless/Driver.h"

namespace pacelink::testing {

class DriverSession {
public:
    explicit DriverSession(const std::vector<std::string>& args = {}) : driver_(options(args), out_) {}

    // Runs every line of `script`; returns the events it wrote.
    std::vector<nlohmann::json> run(const std::string& script) {
        feed(script);
        return take();
    }

    // Runs every line of `script`, leaving its events to be taken.
    void feed(const std::string& script) {
        std::istringstream in(script);
        for (std::string line; std::getline(in, line);) driver_.run(line);
    }

    // The events written since the last call, start-up included on the first call.
    std::vector<nlohmann::json> take() {
        std::vector<nlohmann::json> events;
        for (const auto& line : takeLines()) events.push_back(nlohmann::json::parse(line));
        return events;
    }

    // The same, as the lines the driver wrote.
    std::vector<std::string> takeLines() {
        std::vector<std::string> lines;
        std::istringstream in(out_.str().substr(consumed_));
        consumed_ = out_.str().size();
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

    // The answer of one dump command.
    nlohmann::json dump(const std::string& what) {
        for (const auto& event : run("dump " + what)) {
            if (event.contains("dump")) return event["dump"];
        }
        return nullptr;
    }

    // The visible texts by name; the topmost wins when a name repeats.
    std::string textOf(const std::string& name) {
        std::string found;
        bool seen = false;
        const nlohmann::json screen = dump("screen");
        for (const auto& text : screen["texts"]) {
            if (text["name"] == name) {
                found = text["text"];
                seen = true;
            }
        }
        return seen ? found : "<none>";
    }

    app::App& app() { return driver_.app(); }
    const std::string& documents() const { return documents_; }

    static std::vector<std::string> valuesOf(const std::vector<nlohmann::json>& events, const std::string& key) {
        std::vector<std::string> values;
        for (const auto& event : events) {
            if (event.contains(key) && event[key].is_string()) values.push_back(event[key]);
        }
        return values;
    }

private:
    driver::Options options(std::vector<std::string> args) {
        bool hasDocuments = false;
        for (const auto& arg : args) hasDocuments = hasDocuments || arg == "--documents";
        if (!hasDocuments) {
            documents_ = virtualports::makeTemporaryDirectory("pacelink-scenario");
            args.push_back("--documents");
            args.push_back(documents_);
        }
        std::string problem;
        auto parsed = driver::parseOptions(args, problem);
        if (!parsed) throw std::runtime_error(problem);
        for (std::size_t i = 0; i + 1 < args.size(); ++i) {
            if (args[i] == "--documents") documents_ = args[i + 1];
        }
        return *parsed;
    }

    std::string documents_;
    std::ostringstream out_;
    std::size_t consumed_ = 0;
    driver::Driver driver_;
};

}  // namespace pacelink::testing
