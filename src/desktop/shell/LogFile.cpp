/*
 * Appends lines while counting their bytes in size_, so that the limit is tested without asking
 * the file system. rotate() goes back through open(), which renews the count and the problem; when
 * that fails the stream stays closed and append() drops lines.
 */
#include "desktop/shell/LogFile.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace pacelink::desktop {

namespace fs = std::filesystem;

LogFile::LogFile(const std::string& directory, LogFileLimits limits)
    : path_((fs::path(directory) / "pacelink.log").string()), limits_(limits) {
    open();
}

void LogFile::open() {
    std::error_code ec;
    const bool existed = fs::exists(path_, ec);
    out_.open(path_, std::ios::binary | std::ios::app);
    if (!out_) {
        problem_ = "cannot write the log file " + path_ + ": " + std::strerror(errno);
        return;
    }
    // A new file is still empty here, so nothing was readable before its mode was set.
    if (!existed) fs::permissions(path_, fs::perms::owner_read | fs::perms::owner_write, ec);
    const auto bytes = fs::file_size(path_, ec);
    size_ = ec ? 0 : static_cast<std::uint64_t>(bytes);
    problem_.reset();
}

void LogFile::rotate() {
    out_.close();
    std::error_code ec;
    if (limits_.keptFiles <= 0) {
        fs::remove(path_, ec);
    } else {
        fs::remove(numbered(limits_.keptFiles), ec);
        // Runs downwards so that no rename lands on a file still to be moved. With 3 kept files,
        // .3 is deleted, .2 becomes .3, .1 becomes .2, and then the current file becomes .1.
        for (int n = limits_.keptFiles - 1; n >= 1; --n) {
            if (fs::exists(numbered(n), ec)) fs::rename(numbered(n), numbered(n + 1), ec);
        }
        fs::rename(path_, numbered(1), ec);
    }
    open();
}

void LogFile::append(const std::string& line) {
    if (!out_.is_open()) return;
    const std::uint64_t bytes = line.size() + 1;
    // An empty file is never rotated, so a line longer than the limit is still written whole.
    if (size_ > 0 && size_ + bytes > limits_.maxBytes) rotate();
    if (!out_.is_open()) return;
    out_ << line << '\n';
    out_.flush();
    size_ += bytes;
}

}  // namespace pacelink::desktop
