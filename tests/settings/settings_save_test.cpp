// A failed save leaves the old file exactly as it was, leaves nothing else
// behind, and says so; a save through a link or over a file keeps the
// link and the file's permissions.
#include <gtest/gtest.h>

#include <filesystem>

#if defined(_WIN32)
#include <windows.h>
#else
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "settings_fixture.h"

namespace fs = std::filesystem;

namespace settings_test {
namespace {

class FailedSave : public EachBuild {
protected:
    void SetUp() override {
        EachBuild::SetUp();
        record.values = {{0.5, 2.0, 0.25, 1.5, 0.8, 0.3, 0.6, 0.1}};
    }
    // Windows adds the could-not-open message before the save failure only when the open itself
    // failed.
    std::vector<std::string> expectedMessages(bool couldNotOpen) const {
        if (couldNotOpen && build() == settingsBuildWindows)
            return {msgCouldNotOpenForWriting, msgSaveFailed};
        return {msgSaveFailed};
    }
    // Values 1 to 8 with flag 1 differ from anything the fixture's save writes, so any overwrite
    // would show.
    const std::vector<uint8_t> oldFile = FileBytes({{1, 2, 3, 4, 5, 6, 7, 8}}, 1);
};

TEST_P(FailedSave, AFolderInPlaceOfTheFile) {
    const std::string path = file("taken.qvz");
    // A folder at the target path with a file inside: after the failed save, both must be
    // unchanged and no temporary file left beside them.
    fs::create_directory(path);
    WriteBytes(file("taken.qvz/inside"), oldFile);
    EXPECT_FALSE(saveSettingsFile(params, path.c_str(), build()));
    EXPECT_TRUE(fs::is_directory(path));
    EXPECT_EQ(ReadBytes(file("taken.qvz/inside")), oldFile);
    EXPECT_EQ(entries(), std::vector<std::string>{"taken.qvz"});
    EXPECT_EQ(messages, expectedMessages(true));
}

TEST_P(FailedSave, AFolderThatHasVanished) {
    const fs::path gone = folder / "gone";
    fs::create_directory(gone);
    const std::string path = (gone / "settings.qvz").string();
    WriteBytes(path, oldFile);
    // The parent is removed after the file was written there, so the save must fail without
    // creating the folder again.
    fs::remove_all(gone);
    EXPECT_FALSE(saveSettingsFile(params, path.c_str(), build()));
    EXPECT_FALSE(fs::exists(gone));
    EXPECT_TRUE(entries().empty());
    EXPECT_EQ(messages, expectedMessages(true));
}

TEST_P(FailedSave, AnEmptyPath) {
    EXPECT_FALSE(saveSettingsFile(params, "", build()));
    EXPECT_EQ(messages, expectedMessages(true));
}

TEST_P(FailedSave, AReadOnlyFile) {
    const std::string path = file("locked.qvz");
    WriteBytes(path, oldFile);
#if defined(_WIN32)
    ASSERT_TRUE(SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY));
#else
    ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    // Some users, such as root, can write to a mode 0444 file, which would make the failure
    // impossible, so the test is skipped.
    if (access(path.c_str(), W_OK) == 0) GTEST_SKIP() << "this user may write read-only files";
#endif
    EXPECT_FALSE(saveSettingsFile(params, path.c_str(), build()));
    EXPECT_EQ(ReadBytes(path), oldFile);
    EXPECT_EQ(entries(), std::vector<std::string>{"locked.qvz"});
    EXPECT_EQ(messages, expectedMessages(true));
#if defined(_WIN32)
    // The attribute is cleared so that TearDown can delete the file.
    SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
#endif
}

#if !defined(_WIN32)
// The file size limit makes the write itself fail after the temporary file
// was made (also for root). Done in a child so that the limit stays there.
TEST_P(FailedSave, AWriteThatFailsHalfway) {
    const std::string path = file("settings.qvz");
    WriteBytes(path, oldFile);
    // The size limit is set only in the child, which reports through its exit code because gtest
    // expectations in a child never reach the parent.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // With SIGXFSZ ignored, a write past the limit returns an error instead of killing the
        // process.
        signal(SIGXFSZ, SIG_IGN);
        // 40 bytes is less than the 84-byte file, so the write fails partway.
        const rlimit limit{40, 40};
        setrlimit(RLIMIT_FSIZE, &limit);
        const bool saved = saveSettingsFile(params, path.c_str(), build());
        // _exit skips the inherited atexit and gtest handlers of the parent's copy.
        _exit(!saved && messages == expectedMessages(false) ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the save did not fail with the save message alone";
    // The parent checks that the old file is intact and no temporary file is left.
    EXPECT_EQ(ReadBytes(path), oldFile);
    EXPECT_EQ(entries(), std::vector<std::string>{"settings.qvz"});
}
#endif

INSTANTIATE_TEST_SUITE_P(Builds, FailedSave, ::testing::Values(settingsBuildWindows, settingsBuildMac),
                         BuildName);

TEST_F(SettingsFileTest, SavingReplacesTheWholeFileAndLeavesNothingElse) {
    const std::string path = file("settings.qvz");
    WriteBytes(path, std::vector<uint8_t>(200, 0x55));
    ASSERT_TRUE(saveSettingsFile(params, path.c_str()));
    // A 200-byte file must shrink to exactly the 84 bytes of a fresh save.
    EXPECT_EQ(ReadBytes(path), FileBytes(record.values, 0));
    EXPECT_EQ(entries(), std::vector<std::string>{"settings.qvz"});
}

#if !defined(_WIN32)
TEST_F(SettingsFileTest, SavingThroughALinkKeepsTheLinkAndThePermissions) {
    const std::string real = file("real.qvz");
    const std::string link = file("link.qvz");
    WriteBytes(real, std::vector<uint8_t>(10, 0x55));
    ASSERT_EQ(chmod(real.c_str(), 0640), 0);
    // The link's target is relative, so it resolves within the scratch folder.
    fs::create_symlink("real.qvz", link);
    ASSERT_TRUE(saveSettingsFile(params, link.c_str()));
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(ReadBytes(real), FileBytes(record.values, 0));
    struct stat st;
    ASSERT_EQ(stat(real.c_str(), &st), 0);
    // The mask drops the file-type bits so that only the permission bits are compared.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(entries(), (std::vector<std::string>{"link.qvz", "real.qvz"}));
}
#endif

}  // namespace
}  // namespace settings_test
