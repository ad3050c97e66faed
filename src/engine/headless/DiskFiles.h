#pragma once
// Files on the local disk, in three directories given at construction. The scripted
// driver and the tests give it a temporary tree; the desktop gives it the XDG folders.
// Names that would leave their directory resolve to nothing.

#include <string>

#include "engine/ports/Files.h"

namespace pacelink::virtualports {

struct Directories {
    std::string resource;
    std::string documents;
    std::string temporary;
};

class DiskFiles : public ports::Files {
public:
    // Creates the documents and temporary directories when they are missing, open to their
    // owner alone; directories that exist keep their modes.
    explicit DiskFiles(Directories dirs);

    std::optional<std::string> path(const std::string& name, ports::BaseDir base) const override;
    bool exists(const std::string& path) const override;
    ports::FileRead read(const std::string& path) const override;
    ports::FileStatus write(const std::string& path, const std::string& data) override;
    ports::FileStatus createPrivateFile(const std::string& path) override;
    std::vector<std::string> list(const std::string& directory) const override;
    std::optional<std::uint64_t> size(const std::string& path) const override;
    ports::FileStatus remove(const std::string& path) override;
    ports::FileStatus copy(const std::string& from, const std::string& to) override;
    ports::FileStatus rename(const std::string& from, const std::string& to) override;

    const Directories& directories() const { return dirs_; }

private:
    Directories dirs_;
};

// A fresh, empty directory under the system's temporary directory, for tests and the driver,
// open to its owner alone since the system's temporary directory is shared.
std::string makeTemporaryDirectory(const std::string& prefix);

}  // namespace pacelink::virtualports
