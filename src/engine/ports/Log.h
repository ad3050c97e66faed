#pragma once
// The diagnostic log. One line per call, written on the event thread. Callers never pass
// a secret: passwords and keys are masked before a line is made (see maskSecrets).
//
// Every line has a level. A sink decides which levels it shows; the scripted driver keeps
// them all, the desktop app hides debug lines unless asked for them. A plain `write` is
// an info line.

#include <string>

namespace pacelink::ports {

enum class LogLevel { Debug, Info, Warning, Error };

class Log {
public:
    virtual ~Log() = default;
    virtual void record(LogLevel level, const std::string& line) = 0;

    void write(const std::string& line) { record(LogLevel::Info, line); }
    void debug(const std::string& line) { record(LogLevel::Debug, line); }
    void warning(const std::string& line) { record(LogLevel::Warning, line); }
    void error(const std::string& line) { record(LogLevel::Error, line); }
};

}  // namespace pacelink::ports
