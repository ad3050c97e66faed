/*
 * Words the command-line errors that the programs share and finds their resource folder from where
 * the executable lies. The wording functions return text for usageError to print, and
 * executableDir supplies the folder that resourceDirBeside starts from. Neither lookup throws when
 * a path cannot be read: an empty string or nothing stands for an unknown place.
 */
#include "headless/CommandLine.h"

#include <filesystem>
#include <iostream>

namespace fs = std::filesystem;

namespace pacelink::driver {

std::string unknownOption(std::string_view option) {
    return "unknown option " + std::string(option);
}

std::string missingValue(std::string_view option) {
    return std::string(option) + " needs a value";
}

std::string badValue(std::string_view option, std::string_view value, std::string_view wanted) {
    return std::string(option) + " \"" + std::string(value) + "\": " + std::string(wanted);
}

int usageError(std::string_view program, std::string_view problem) {
    std::cerr << program << ": " << problem << " (see --help)\n";
    return kUsageError;
}

std::string executableDir() {
    std::error_code error;
    const fs::path self = fs::read_symlink("/proc/self/exe", error);
    return error ? std::string() : self.parent_path().string();
}

std::optional<std::string> resourceDirBeside(const std::string& executableDir) {
    if (executableDir.empty()) return std::nullopt;
    // From /usr/bin the first candidate is /usr/bin/../share/pacelink, that is
    // /usr/share/pacelink. It wins over the build tree when both have themes.
    const fs::path here(executableDir);
    // The themes are in every resource folder, drawn pictures or not.
    for (const fs::path& candidate : {here / ".." / "share" / "pacelink", here / ".." / ".." / "resources"}) {
        std::error_code error;
        if (!fs::is_directory(candidate / "themes", error)) continue;
        // Removes the ".." steps; if that fails, the unresolved path still leads to the same
        // folder.
        const fs::path resolved = fs::weakly_canonical(candidate, error);
        return error ? candidate.string() : resolved.string();
    }
    return std::nullopt;
}

}  // namespace pacelink::driver
