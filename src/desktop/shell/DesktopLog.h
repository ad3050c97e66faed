#pragma once
// The diagnostic log of the desktop programs. Each line gets the local time, with its
// offset from UTC, and its level, and goes to standard error and, once `keepIn` has given
// it one, to a log file:
//
//   2026-03-31T03:00:02.125+02:00 pacelink warning: TCP console: cannot connect to ...
//
// Lines below the shown level (debug, unless asked for) go to neither. Every password and
// key in a line is masked (see plugins::maskSecrets) in case a caller slipped. An observer
// may read every masked line, whatever its level; the scripted window turns them into
// log events. Event thread only.

#include <functional>
#include <memory>
#include <string>

#include "desktop/shell/LogFile.h"
#include "engine/ports/Log.h"

namespace pacelink::desktop {

// The text of a level in a log line: "debug", "info", "warning", "error".
const char* levelName(ports::LogLevel level);

class DesktopLog : public ports::Log {
public:
    using Timestamp = std::function<std::string()>;

    explicit DesktopLog(std::string program, ports::LogLevel shown = ports::LogLevel::Info,
                        Timestamp now = localTimestamp);

    // From now on every shown line is also appended to `file`.
    void keepIn(std::unique_ptr<LogFile> file) { file_ = std::move(file); }
    const LogFile* file() const { return file_.get(); }

    void record(ports::LogLevel level, const std::string& line) override;

    std::function<void(const std::string& line)> onLine;

    // The system's local time now, to the millisecond, in ISO 8601 with its UTC offset.
    static std::string localTimestamp();

private:
    std::string program_;
    ports::LogLevel shown_;
    Timestamp now_;
    std::unique_ptr<LogFile> file_;
};

}  // namespace pacelink::desktop
