#pragma once
// What the fuzz targets share: the input cut into lines, a temporary folder tree that goes
// with its owner, and a whole app on the headless adapters.
//
// Contract: one input runs at a time on the fuzzer's thread, which is the app's event
// thread. Each AppWorld owns its ports, its app and its folders; the app goes first.
// An exception that reaches the engine's error guard is a finding, as is a crash: the
// guard keeps the real app going, but bad input should be turned away before it throws.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/main.h"
#include "engine/headless/DiskFiles.h"
#include "engine/headless/HeadlessPorts.h"

namespace pacelink::fuzz {

inline constexpr std::string_view kUnhandledError = "Handling the unhandled error";

inline std::string_view asText(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// The pieces of `text` between '\n', the last one included even when empty.
inline std::vector<std::string> splitLines(std::string_view text) {
    std::vector<std::string> lines;
    for (std::size_t from = 0;;) {
        const std::size_t end = text.find('\n', from);
        lines.emplace_back(
            text.substr(from, end == std::string_view::npos ? std::string_view::npos : end - from));
        if (end == std::string_view::npos) return lines;
        from = end + 1;
    }
}

// Stops the run with the line when it reports an exception that escaped to the guard. The
// guard's lines begin with its words; other lines may quote input that holds them.
inline void abortOnUnhandledError(std::string_view line) {
    if (!line.starts_with(kUnhandledError)) return;
    std::fprintf(stderr, "fuzz: an exception reached the error guard: %.*s\n", static_cast<int>(line.size()),
                 line.data());
    std::abort();
}

// The app writes data.db with a full sync at every commit, which on a disk costs more than
// the rest of an input. Temporary folders go to memory when the machine has it, unless the
// caller chose a folder with TMPDIR.
inline void preferMemoryForTemporaryFolders() {
    std::error_code error;
    if (std::getenv("TMPDIR") == nullptr && std::filesystem::is_directory("/dev/shm", error)) {
        setenv("TMPDIR", "/dev/shm", 0);
    }
}

// A fresh folder under the temporary directory, removed with everything in it at the end.
class TemporaryTree {
public:
    explicit TemporaryTree(const std::string& prefix) : root_(virtualports::makeTemporaryDirectory(prefix)) {}
    ~TemporaryTree() {
        std::error_code error;
        std::filesystem::remove_all(root_, error);
    }
    TemporaryTree(const TemporaryTree&) = delete;
    TemporaryTree& operator=(const TemporaryTree&) = delete;

    const std::string& root() const { return root_; }
    virtualports::Directories directories() const {
        return {std::string(PACELINK_SOURCE_DIR) + "/resources", root_ + "/documents", root_ + "/tmp"};
    }

private:
    std::string root_;
};

// A whole app on the headless adapters, started, with its console link in place. The
// temporary tree comes first, so that it is made before the files adapter and removed
// after it.
struct AppWorld : private TemporaryTree, virtualports::HeadlessPorts {
    AppWorld() : TemporaryTree("pacelink-fuzz"), HeadlessPorts(setupIn(directories())) {
        log.onLine = [](const std::string& line) { abortOnUnhandledError(line); };
        app = std::make_unique<app::App>(ports, app::Deployment{"http://127.0.0.1/"});
        app->start();
    }
    ~AppWorld() { app.reset(); }

    static virtualports::HeadlessSetup setupIn(virtualports::Directories directories) {
        virtualports::HeadlessSetup setup;
        setup.directories = std::move(directories);
        return setup;
    }

    std::unique_ptr<app::App> app;
};

}  // namespace pacelink::fuzz
