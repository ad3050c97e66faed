/*
 * Reads, writes and manages files on the local disk through file streams and std::filesystem.
 * Names are confined to a base directory in path alone; the other methods take a full path and use
 * it as given. Their failures come back as a status, false, an empty optional or a shorter list.
 * createPrivateFile and write work as a pair: the first sets the owner-only mode, and the second
 * keeps it, since truncating a file leaves its mode alone.
 */
#include "engine/headless/DiskFiles.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

namespace fs = std::filesystem;

namespace pacelink::virtualports {

namespace {

ports::FileStatus fromError(const std::error_code& ec) {
    if (!ec) return {true, ""};
    return {false, ec.message()};
}

constexpr fs::perms kOwnerOnly = fs::perms::owner_all;

// An existing directory keeps its mode. Missing parents are made too, but only the last directory
// becomes owner-only. Errors are dropped, so the constructor does not report them.
void createPrivateDirectory(const std::string& path) {
    std::error_code ec;
    if (path.empty() || fs::exists(path, ec)) return;
    if (fs::create_directories(path, ec)) fs::permissions(path, kOwnerOnly, ec);
}

}  // namespace

DiskFiles::DiskFiles(Directories dirs) : dirs_(std::move(dirs)) {
    createPrivateDirectory(dirs_.documents);
    createPrivateDirectory(dirs_.temporary);
}

std::optional<std::string> DiskFiles::path(const std::string& name, ports::BaseDir base) const {
    const fs::path relative(name);
    // On Windows a name such as C:x is not absolute, yet joining it to a root could discard the
    // root.
    if (relative.is_absolute() || relative.has_root_name()) return std::nullopt;
    for (const auto& part : relative) {
        // Whole parts are compared, so a..b passes, while a/../b is refused although it would stay
        // inside.
        if (part == "..") return std::nullopt;
    }
    const std::string& root = base == ports::BaseDir::Resource    ? dirs_.resource
                              : base == ports::BaseDir::Documents ? dirs_.documents
                                                                  : dirs_.temporary;
    if (root.empty()) return std::nullopt;
    return (fs::path(root) / relative).lexically_normal().string();
}

bool DiskFiles::exists(const std::string& path) const {
    std::error_code ec;
    return fs::exists(path, ec);
}

ports::FileRead DiskFiles::read(const std::string& path) const {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {false, "", path + ": " + std::strerror(errno)};
    std::ostringstream data;
    // An empty file sets the fail bit of data, not of in, so it still reads as a success with no
    // text.
    data << in.rdbuf();
    if (in.bad()) return {false, "", path + ": read failed"};
    return {true, data.str(), ""};
}

ports::FileStatus DiskFiles::write(const std::string& path, const std::string& data) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) return {false, path + ": " + std::strerror(errno)};
    out.write(data.data(), static_cast<std::streamsize>(data.size()));
    // Closing flushes the buffer, so a full disk may show only now; the test has to come after it.
    out.close();
    if (!out) return {false, path + ": write failed"};
    return {true, ""};
}

ports::FileStatus DiskFiles::createPrivateFile(const std::string& path) {
    std::error_code ec;
    // A file already there keeps its content and mode. Append mode below also spares the content
    // of one created just after this test.
    if (fs::exists(path, ec)) return {true, ""};
    // The file is empty until its mode is set, so the moment it has the default mode
    // shows nothing.
    std::ofstream out(path, std::ios::binary | std::ios::app);
    if (!out) return {false, path + ": " + std::strerror(errno)};
    out.close();
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write, ec);
    return fromError(ec);
}

std::vector<std::string> DiskFiles::list(const std::string& directory) const {
    std::vector<std::string> names;
    std::error_code ec;
    // An error at the start or midway ends the loop, and the names found so far are returned.
    for (fs::directory_iterator it(directory, ec), end; !ec && it != end; it.increment(ec)) {
        names.push_back(it->path().filename().string());
    }
    // The order of a directory walk is unspecified; sorting makes the result repeatable.
    std::sort(names.begin(), names.end());
    return names;
}

std::optional<std::uint64_t> DiskFiles::size(const std::string& path) const {
    std::error_code ec;
    const auto bytes = fs::file_size(path, ec);
    if (ec) return std::nullopt;
    return static_cast<std::uint64_t>(bytes);
}

ports::FileStatus DiskFiles::remove(const std::string& path) {
    std::error_code ec;
    // A path that does not exist sets no error, so removing it counts as success.
    fs::remove(path, ec);
    return fromError(ec);
}

ports::FileStatus DiskFiles::copy(const std::string& from, const std::string& to) {
    std::error_code ec;
    fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
    return fromError(ec);
}

ports::FileStatus DiskFiles::rename(const std::string& from, const std::string& to) {
    std::error_code ec;
    fs::rename(from, to, ec);
    return fromError(ec);
}

std::string makeTemporaryDirectory(const std::string& prefix) {
    std::random_device seed;
    std::mt19937_64 random(seed());
    const fs::path base = fs::temp_directory_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        fs::path candidate = base / (prefix + "-" + std::to_string(random() % 1000000000ULL));
        std::error_code ec;
        // True only when this call made the directory, so a name already taken leads to another
        // try.
        if (fs::create_directory(candidate, ec)) {
            fs::permissions(candidate, kOwnerOnly, ec);
            return candidate.string();
        }
    }
    return (base / prefix).string();
}

}  // namespace pacelink::virtualports
