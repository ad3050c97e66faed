#pragma once
// A log that keeps every line, whatever its level, and tells an optional observer about
// each one as it is written (the scripted driver turns them into events).

#include <functional>
#include <string>
#include <vector>

#include "engine/ports/Log.h"

namespace pacelink::virtualports {

class RecordingLog : public ports::Log {
public:
    void record(ports::LogLevel, const std::string& line) override {
        lines.push_back(line);
        if (onLine) onLine(line);
    }
    bool contains(const std::string& part) const {
        for (const auto& line : lines) {
            if (line.find(part) != std::string::npos) return true;
        }
        return false;
    }

    std::vector<std::string> lines;
    std::function<void(const std::string&)> onLine;
};

}  // namespace pacelink::virtualports
