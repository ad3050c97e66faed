#pragma once
// Files in the app's three directories. Paths handed to the operations are full paths,
// made with `path`; a name that would leave its directory (an absolute name, or one with
// a ".." part) resolves to nothing, so outside input never reaches another directory.
// All calls are synchronous.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pacelink::ports {

enum class BaseDir { Resource, Documents, Temporary };

struct [[nodiscard]] FileRead {
    bool ok = false;
    std::string data;
    std::string error;  // the system's message when not ok
};

struct [[nodiscard]] FileStatus {
    bool ok = false;
    std::string error;
};

class Files {
public:
    virtual ~Files() = default;
    // The full path of `name` inside `base`, or nothing when the name escapes it.
    virtual std::optional<std::string> path(const std::string& name, BaseDir base) const = 0;
    virtual bool exists(const std::string& path) const = 0;
    virtual FileRead read(const std::string& path) const = 0;
    virtual FileStatus write(const std::string& path, const std::string& data) = 0;
    // Creates an empty file that its owner alone may read and write; a file that is there
    // already is left as it is.
    virtual FileStatus createPrivateFile(const std::string& path) = 0;
    // The plain file names inside a directory, sorted.
    virtual std::vector<std::string> list(const std::string& directory) const = 0;
    virtual std::optional<std::uint64_t> size(const std::string& path) const = 0;
    virtual FileStatus remove(const std::string& path) = 0;
    virtual FileStatus copy(const std::string& from, const std::string& to) = 0;
    virtual FileStatus rename(const std::string& from, const std::string& to) = 0;
};

}  // namespace pacelink::ports
