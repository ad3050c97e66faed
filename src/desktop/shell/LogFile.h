#pragma once
// The log file of the desktop app, pacelink.log in a folder of its own, kept to a bounded
// size: when the next line would take it past the limit it becomes pacelink.log.1, the
// older files move up one number (.1 to .2 and so on), the oldest beyond the kept count is
// deleted, and a new file starts. So the log never takes more than about
// (kept files + 1) times the limit, and the newest lines are always in pacelink.log.
//
// Each line is flushed as it is written, so that the lines before a crash are kept. The
// files are created readable and writable by their owner alone. Event thread only.

#include <cstdint>
#include <fstream>
#include <optional>
#include <string>

namespace pacelink::desktop {

struct LogFileLimits {
    std::uint64_t maxBytes = 1024 * 1024;
    int keptFiles = 3;
};

class LogFile {
public:
    // Opens, or creates, pacelink.log in `directory`, which must exist.
    explicit LogFile(const std::string& directory, LogFileLimits limits = {});

    // Why the file cannot be written; lines are then dropped.
    const std::optional<std::string>& problem() const { return problem_; }
    const std::string& path() const { return path_; }

    // Appends one line and its line end.
    void append(const std::string& line);

private:
    void open();
    void rotate();
    std::string numbered(int n) const { return path_ + "." + std::to_string(n); }

    std::string path_;
    LogFileLimits limits_;
    std::ofstream out_;
    std::uint64_t size_ = 0;
    std::optional<std::string> problem_;
};

}  // namespace pacelink::desktop
