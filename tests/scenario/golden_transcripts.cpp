// Golden transcripts of the scripted driver: each golden/<name>.script runs in a fresh
// session and its events must equal golden/<name>.jsonl line by line. A first line
// "# options: ..." gives the driver's options. Set PACELINK_UPDATE_GOLDEN=1 to rewrite the
// expected files after a deliberate change, then review the diff.

#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "support/DriverSession.h"

namespace fs = std::filesystem;

namespace {

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> optionsOf(const std::string& script) {
    std::vector<std::string> args;
    const std::string marker = "# options:";
    if (script.rfind(marker, 0) != 0) return args;
    std::istringstream words(script.substr(marker.size(), script.find('\n') - marker.size()));
    for (std::string word; words >> word;) args.push_back(word);
    return args;
}

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

}  // namespace

TEST(GoldenTranscripts, EveryScriptMatchesItsTranscript) {
    const fs::path dir = fs::path(PACELINK_SOURCE_DIR) / "tests/scenario/golden";
    const bool update = std::getenv("PACELINK_UPDATE_GOLDEN") != nullptr;
    int scripts = 0;
    for (const auto& entry : fs::directory_iterator(dir)) {
        if (entry.path().extension() != ".script") continue;
        ++scripts;
        SCOPED_TRACE(entry.path().filename().string());
        const std::string script = readFile(entry.path());
        const fs::path expectedPath = fs::path(entry.path()).replace_extension(".jsonl");
        pacelink::testing::DriverSession session(optionsOf(script));
        session.feed(script);
        const std::vector<std::string> lines = session.takeLines();
        if (update) {
            std::ofstream out(expectedPath, std::ios::binary);
            for (const auto& line : lines) out << line << '\n';
            continue;
        }
        ASSERT_TRUE(fs::exists(expectedPath)) << "no transcript " << expectedPath;
        EXPECT_EQ(linesOf(readFile(expectedPath)), lines);
    }
    EXPECT_GT(scripts, 0);
}
