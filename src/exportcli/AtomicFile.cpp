/*
 * Replaces a file by way of a temporary one in the same folder, which writeAll fills and flushes
 * before writeWholeFile renames it. A problem travels as text, with the empty string for success,
 * and the first one is kept while the temporary file is closed and removed.
 */
#include "exportcli/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

namespace pacelink::exportcli {

namespace {

// Has to run right after the failed call, since a later call may change errno.
std::string systemError(const std::string& what) {
    return what + ": " + std::strerror(errno);
}

// The permissions a new file gets from the user's umask, as any other program's would.
mode_t newFileMode() {
    // The mask can be read only by setting it, so it is put back at once. A mask of 022 gives 0666
    // & ~022 = 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

std::string writeAll(int fd, const std::string& data) {
    std::size_t done = 0;
    while (done < data.size()) {
        // write may take fewer bytes than it is offered; the next turn goes on from there.
        const ssize_t written = ::write(fd, data.data() + done, data.size() - done);
        if (written < 0) {
            if (errno == EINTR) continue;
            return systemError("cannot write");
        }
        done += static_cast<std::size_t>(written);
    }
    // mkstemp gives the file to its owner alone, so the usual permissions are set before the
    // rename shows it to others.
    if (::fchmod(fd, newFileMode()) != 0) return systemError("cannot set its permissions");
    if (::fsync(fd) != 0) return systemError("cannot flush it to the disk");
    return {};
}

}  // namespace

std::string writeWholeFile(const std::string& path, const std::string& data) {
    std::string pattern = path + ".partial-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = ::mkstemp(name.data());
    if (fd < 0) return systemError("cannot create a file beside " + path);
    std::string problem = writeAll(fd, data);
    if (::close(fd) != 0 && problem.empty()) problem = systemError("cannot close");
    if (problem.empty() && ::rename(name.data(), path.c_str()) != 0)
        problem = systemError("cannot rename it to " + path);
    if (!problem.empty()) {
        ::unlink(name.data());
        return problem;
    }
    // The new name is durable once the folder that holds it is flushed too.
    std::filesystem::path folder = std::filesystem::path(path).parent_path();
    // A bare file name has an empty parent path, which stands for the current folder.
    const int dir = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return {};
}

}  // namespace pacelink::exportcli
