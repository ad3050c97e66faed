// The disk files keep what the app writes to its user: the folders they create and the
// private files are open to their owner alone, whatever the process's default mode.

#include "engine/headless/DiskFiles.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

namespace pacelink::virtualports {
namespace {

namespace fs = std::filesystem;

fs::perms modeOf(const fs::path& path) {
    return fs::status(path).permissions() & fs::perms::mask;
}

// Every test runs with the common default mode, under which new files are open to all.
class DiskFilesTest : public ::testing::Test {
protected:
    DiskFilesTest() : savedMask_(::umask(022)), root_(makeTemporaryDirectory("pacelink-files")) {}
    ~DiskFilesTest() override {
        std::error_code ec;
        fs::remove_all(root_, ec);
        ::umask(savedMask_);
    }

    mode_t savedMask_;
    fs::path root_;
};

TEST_F(DiskFilesTest, FoldersItCreatesAreTheOwnersAloneAndOthersKeepTheirModes) {
    EXPECT_EQ(modeOf(root_), fs::perms::owner_all) << "the fresh temporary directory";
    fs::create_directory(root_ / "existing");
    fs::permissions(root_ / "existing", fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);

    DiskFiles files({"", (root_ / "data" / "pacelink").string(), (root_ / "existing").string()});
    EXPECT_EQ(modeOf(root_ / "data" / "pacelink"), fs::perms::owner_all);
    EXPECT_EQ(modeOf(root_ / "existing"), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
}

TEST_F(DiskFilesTest, APrivateFileIsCreatedEmptyAndAnExistingOneIsLeftAlone) {
    DiskFiles files({"", root_.string(), root_.string()});
    const std::string fresh = (root_ / "fresh.db").string();
    ASSERT_TRUE(files.createPrivateFile(fresh).ok);
    EXPECT_EQ(modeOf(fresh), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(fs::file_size(fresh), 0u);

    const std::string kept = (root_ / "kept.db").string();
    std::ofstream(kept) << "rows";
    fs::permissions(kept, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    ASSERT_TRUE(files.createPrivateFile(kept).ok);
    EXPECT_EQ(files.read(kept).data, "rows");
    EXPECT_EQ(modeOf(kept), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

    EXPECT_FALSE(files.createPrivateFile((root_ / "missing" / "x.db").string()).ok);
}

}  // namespace
}  // namespace pacelink::virtualports
