// The registry file: entries kept exactly, written atomically, and a file
// that cannot be understood moved aside rather than lost.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <algorithm>
#include <limits>

#include "plugin/host_types.h"
#include "scripting/registry_file.h"
#include "tool_runner.h"

namespace {

namespace fs = std::filesystem;
using qhost::DescriptorItem;
using namespace tooltest;

// A folder of the test's own, empty.
std::string Folder() { return FreshTestFolder(); }

// Lists only the plain names of the folder's direct entries, sorted so tests can compare them with
// a fixed vector whatever order directory_iterator gives.
std::vector<std::string> FilesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Builds entries that test exact round trips: floats whose bits are easy to lose in text (0.1,
// negative zero, the smallest denormal, infinity, 1e300), both int32 extremes and a boolean.
qhost::RegistryEntries SampleEntries() {
    qhost::RegistryEntry entry;
    entry.persistent = true;
    entry.descriptor.items = {
        DescriptorItem::Float(FourCC("brgH"), 0.1),
        DescriptorItem::Float(FourCC("conT"), -0.0),
        DescriptorItem::Float(FourCC("bAdj"), std::numeric_limits<double>::denorm_min()),
        DescriptorItem::Float(FourCC("satU"), std::numeric_limits<double>::infinity()),
        DescriptorItem::Float(FourCC("lumC"), 1e300),
        DescriptorItem::Integer(FourCC("Zoom"), std::numeric_limits<int32_t>::min()),
        DescriptorItem::Integer(FourCC("Zmoh"), std::numeric_limits<int32_t>::max()),
        DescriptorItem::Boolean(FourCC("ignS"), true),
    };
    qhost::RegistryEntries entries;
    entries["b946c8cd-8356-4aad-ab0e-8230ea5a36e1"] = entry;
    // A persistent entry with an empty descriptor, under a key holding double quotes that the file
    // must escape and read back.
    entries["\"quoted\" key"] = qhost::RegistryEntry{qhost::Descriptor{}, true};
    // Same items as the first entry but not persistent, so a save is expected to keep 2 of these 3
    // entries.
    entries["kept in memory only"] = qhost::RegistryEntry{entry.descriptor, false};
    return entries;
}

TEST(RegistryFile, SavedEntriesLoadBackExactlyAndNoTemporaryFileRemains) {
    const std::string folder = Folder();
    // The configuration folder is made when missing.
    const std::string path = folder + "/config/quillantrix/registry.json";
    const qhost::RegistryEntries entries = SampleEntries();
    qhost::SaveRegistryFile(path, entries);
    // The second save replaces a file that already exists; the folder listing at the end then
    // shows that no extra file, such as a temporary one, is left beside registry.json.
    qhost::SaveRegistryFile(path, entries);  // replacing an existing file

    const qhost::RegistryLoad load = qhost::LoadRegistryFile(path);
    EXPECT_TRUE(load.warnings.empty());
    EXPECT_TRUE(load.canSave);
    ASSERT_EQ(load.entries.size(), 2u);  // the non-persistent entry is not kept
    // SamePersistentEntries ignores the non-persistent entry, so the loaded map may lack it; the
    // next check also compares one full descriptor directly.
    EXPECT_TRUE(qhost::SamePersistentEntries(load.entries, entries));
    EXPECT_TRUE(load.entries.at("b946c8cd-8356-4aad-ab0e-8230ea5a36e1").descriptor ==
                entries.at("b946c8cd-8356-4aad-ab0e-8230ea5a36e1").descriptor);
    EXPECT_EQ(FilesIn(folder + "/config/quillantrix"), std::vector<std::string>{"registry.json"});
}

// A missing file is a fresh start: no entries, no warning, and saving is allowed.
TEST(RegistryFile, AMissingFileIsAnEmptyRegistryWithoutWarning) {
    const qhost::RegistryLoad load = qhost::LoadRegistryFile(Folder() + "/registry.json");
    EXPECT_TRUE(load.entries.empty());
    EXPECT_TRUE(load.warnings.empty());
    EXPECT_TRUE(load.canSave);
}

TEST(RegistryFile, AFileThatCannotBeUnderstoodIsMovedAsideWithAWarning) {
    // Shared valid header, so each later text breaks one thing inside the entries: an array
    // instead of an object, a value missing, a key longer than four letters, an unknown type, a
    // number written as a string, an integer one past INT32_MAX, a fractional integer, a boolean
    // given as 1, a repeated key, and a missing closing brace.
    const std::string head = "{\"format\": \"quillantrix-registry\", \"version\": 1, \"entries\": ";
    // The earlier texts break the top level: empty, not JSON, binary bytes with NULs (the explicit
    // length 10 keeps them), an array, no format, no version.
    const std::string texts[] = {
        "",
        "not json at all",
        std::string("\x89PNG\r\n\x1a\n\0\0", 10),
        "[]",
        "{\"version\": 1, \"entries\": {}}",
        "{\"format\": \"quillantrix-registry\", \"entries\": {}}",
        head + "[]}",
        head + "{\"e\": [[\"brgH\", \"float\"]]}}",
        head + "{\"e\": [[\"brightness\", \"float\", 1.0]]}}",
        head + "{\"e\": [[\"brgH\", \"double\", 1.0]]}}",
        head + "{\"e\": [[\"brgH\", \"float\", \"1.0\"]]}}",
        head + "{\"e\": [[\"Zoom\", \"integer\", 2147483648]]}}",
        head + "{\"e\": [[\"Zoom\", \"integer\", 1.5]]}}",
        head + "{\"e\": [[\"ignS\", \"boolean\", 1]]}}",
        head + "{\"e\": [[\"brgH\", \"float\", 1.0], [\"brgH\", \"float\", 2.0]]}}",
        head + "{\"e\": [[\"brgH\", \"float\", 1.0]]",
    };
    const std::string folder = Folder();
    int n = 0;
    for (const std::string& text : texts) {
        // Each text gets its own numbered file, so copies moved aside in earlier cases cannot be
        // mistaken for later ones.
        const std::string path = folder + "/registry" + std::to_string(n++) + ".json";
        WriteFile(path, text);
        const qhost::RegistryLoad load = qhost::LoadRegistryFile(path);
        EXPECT_TRUE(load.entries.empty()) << text;
        EXPECT_TRUE(load.canSave) << text;
        // Exactly one warning, saying "is corrupt", naming where the file went, and all on one
        // line.
        ASSERT_EQ(load.warnings.size(), 1u) << text;
        EXPECT_NE(load.warnings[0].find("is corrupt"), std::string::npos) << load.warnings[0];
        EXPECT_NE(load.warnings[0].find(load.movedTo), std::string::npos) << load.warnings[0];
        EXPECT_EQ(load.warnings[0].find('\n'), std::string::npos) << load.warnings[0];
        // rfind(prefix, 0) == 0 is a starts-with test: the copy must be named path + ".corrupt-"
        // plus a suffix, so it sits beside the original.
        EXPECT_EQ(load.movedTo.rfind(path + ".corrupt-", 0), 0u) << load.movedTo;
        // The original name is free for a later save, and the copy holds the bad bytes unchanged.
        EXPECT_FALSE(Exists(path)) << text;
        EXPECT_EQ(ReadFile(load.movedTo), text);
    }
}

// Two moves made right after each other, almost surely within one second, must still give distinct
// names and keep both contents.
TEST(RegistryFile, TwoCorruptFilesInTheSameSecondKeepBothCopies) {
    const std::string path = Folder() + "/registry.json";
    WriteFile(path, "first");
    const std::string first = qhost::LoadRegistryFile(path).movedTo;
    WriteFile(path, "second");
    const std::string second = qhost::LoadRegistryFile(path).movedTo;
    ASSERT_FALSE(first.empty());
    ASSERT_FALSE(second.empty());
    EXPECT_NE(first, second);
    EXPECT_EQ(ReadFile(first), "first");
    EXPECT_EQ(ReadFile(second), "second");
}

// A version above 1 is not treated as corrupt: there is no move, the warning says "newer", canSave
// is false so callers do not overwrite it, and the text is untouched.
TEST(RegistryFile, ALaterFormatVersionIsLeftAloneAndNotOverwritten) {
    const std::string path = Folder() + "/registry.json";
    const std::string text = "{\"format\": \"quillantrix-registry\", \"version\": 2, \"entries\": {}}";
    WriteFile(path, text);
    const qhost::RegistryLoad load = qhost::LoadRegistryFile(path);
    EXPECT_FALSE(load.canSave);
    ASSERT_EQ(load.warnings.size(), 1u);
    EXPECT_NE(load.warnings[0].find("newer"), std::string::npos) << load.warnings[0];
    EXPECT_TRUE(load.movedTo.empty());
    EXPECT_EQ(ReadFile(path), text);
}

TEST(RegistryFile, TheLocationFollowsTheOptionTheEnvironmentAndTheConfigurationFolder) {
    // Records each variable's value and whether it was set at all, so the end of the test can
    // restore the environment for later tests in this process.
    struct Saved {
        const char* name;
        std::string value;
        bool set;
    } saved[] = {{"QUILLANTRIX_REGISTRY", "", false}, {"XDG_CONFIG_HOME", "", false}, {"HOME", "", false},
                 {"APPDATA", "", false}};
    for (Saved& s : saved) {
        const char* v = std::getenv(s.name);
        s.set = v != nullptr;
        if (v) s.value = v;
    }
    SetEnvironment("QUILLANTRIX_REGISTRY", "from-environment.json");
    // An explicit argument wins over QUILLANTRIX_REGISTRY, and the variable is used only when no
    // argument is given.
    EXPECT_EQ(qhost::RegistryFilePath("chosen.json"), "chosen.json");
    EXPECT_EQ(qhost::RegistryFilePath(), "from-environment.json");
    // An empty value counts as unset, so the lookup goes on to the configuration folder.
    SetEnvironment("QUILLANTRIX_REGISTRY", "");
#if defined(_WIN32)
    SetEnvironment("APPDATA", "C:\\Users\\u\\AppData\\Roaming");
    // On Windows the path is APPDATA, then a capitalised folder, then registry.json, joined with
    // backslashes.
    EXPECT_EQ(qhost::RegistryFilePath(), "C:\\Users\\u\\AppData\\Roaming\\Quillantrix\\registry.json");
#else
    SetEnvironment("HOME", "/home/u");
    SetEnvironment("XDG_CONFIG_HOME", "/xdg");
    // An absolute XDG_CONFIG_HOME is used as the base; a relative or empty one is ignored, and
    // HOME/.config is used instead.
    EXPECT_EQ(qhost::RegistryFilePath(), "/xdg/quillantrix/registry.json");
    SetEnvironment("XDG_CONFIG_HOME", "relative/ignored");
    EXPECT_EQ(qhost::RegistryFilePath(), "/home/u/.config/quillantrix/registry.json");
    SetEnvironment("XDG_CONFIG_HOME", "");
    EXPECT_EQ(qhost::RegistryFilePath(), "/home/u/.config/quillantrix/registry.json");
#endif
    // Variables that were unset are restored as empty, which these lookups treat as unset.
    for (const Saved& s : saved) SetEnvironment(s.name, s.set ? s.value : "");
}

}  // namespace

#if !defined(_WIN32)
#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A device or a pipe given as the registry is neither read as a registry
// nor moved aside or replaced: a link to /dev/zero (which would read as a
// huge corrupt file) and a pipe (which would block the run) both stay.
TEST(RegistryFile, APathThatIsNotARegularFileIsRefusedAndLeftAsItIs) {
    const std::string folder = Folder();
    const std::string device = folder + "/device.json";
    const std::string fifo = folder + "/fifo.json";
    // Reading through this link would give endless zero bytes.
    fs::create_symlink("/dev/zero", device);
    // Opening a named pipe for reading blocks until a writer appears, so a run that opens it is
    // what the alarm guards against.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    alarm(60);  // a run that blocks on the pipe fails rather than hangs
    for (const std::string& path : {device, fifo}) {
        // All three library calls throw RegistryFileError instead of reading, moving or replacing
        // the path.
        EXPECT_THROW(qhost::LoadRegistryFile(path), qhost::RegistryFileError) << path;
        EXPECT_THROW(qhost::PeekRegistryFile(path), qhost::RegistryFileError) << path;
        EXPECT_THROW(qhost::SaveRegistryFile(path, SampleEntries()), qhost::RegistryFileError) << path;
        for (const std::string& command : {"registry clear --registry " + path, "registry show --registry " + path,
                                           "apply " + kPhoto + " " + folder + "/out.ppm --registry " + path}) {
            // The tool turns the same refusal into exit code 2 for clear, show and apply alike,
            // and names the cause.
            EXPECT_EQ(RunTool(command), 2) << command;
            EXPECT_NE(ToolMessage().find("is not a regular file"), std::string::npos) << ToolMessage();
        }
    }
    // Cancels the pending alarm so it cannot fire during later tests.
    alarm(0);
    EXPECT_EQ(fs::read_symlink(device), "/dev/zero");
    EXPECT_TRUE(fs::is_fifo(fifo));
    // Nothing was made beside the two paths: no copy moved aside and no temporary file.
    EXPECT_EQ(FilesIn(folder), (std::vector<std::string>{"device.json", "fifo.json"}));
}

// Runs that start together on a corrupt registry: one moves it aside, the
// others see what it left, and no good registry is ever moved aside over
// (or instead of) the corrupt one.
TEST(RegistryFile, RunsAtTheSameMomentMoveACorruptFileAsideOnce) {
    const std::string folder = Folder();
    const std::string path = folder + "/registry.json";
    // Ten rounds repeat the race to raise the chance of hitting a bad interleaving.
    for (int round = 0; round < 10; ++round) {
        const std::string corrupt = "corrupt " + std::to_string(round);
        WriteFile(path, corrupt);
        // A start barrier: every child blocks in read until all write ends are closed, then all
        // reads return at once.
        int gate[2];
        ASSERT_EQ(pipe(gate), 0);
        std::vector<pid_t> children;
        for (int i = 0; i < 8; ++i) {
            const pid_t pid = fork();
            if (pid == 0) {
                // The child closes its inherited write end; otherwise the pipe could never reach
                // end of file and its own read would block forever.
                close(gate[1]);
                char c;
                (void)!read(gate[0], &c, 1);  // all start when the gate closes
                const qhost::RegistryLoad load = qhost::LoadRegistryFile(path);
                // Saves only when the load allows it, as the tool does; every child saves the same
                // entries, so whichever one wins leaves the same registry.
                if (load.canSave) qhost::SaveRegistryFile(path, SampleEntries());
                // _exit leaves at once, without running the parent's exit handlers or test
                // teardown inherited through fork.
                _exit(0);
            }
            children.push_back(pid);
        }
        // Closing the parent's ends after all eight forks releases the barrier.
        close(gate[0]);
        close(gate[1]);
        for (pid_t pid : children) {
            int status = 0;
            waitpid(pid, &status, 0);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        }
        // Each copy must hold this round's corrupt text, never a saved registry, and is removed so
        // the next round starts with registry.json alone.
        int movedAside = 0;
        for (const std::string& name : FilesIn(folder)) {
            if (name.find(".corrupt-") == std::string::npos) continue;
            EXPECT_EQ(ReadFile(folder + "/" + name), corrupt) << name;
            fs::remove(folder + "/" + name);
            ++movedAside;
        }
        EXPECT_EQ(movedAside, 1) << "round " << round;
        // The registry left in place is the good one a child saved.
        EXPECT_TRUE(qhost::SamePersistentEntries(qhost::LoadRegistryFile(path).entries, SampleEntries()));
    }
}

// The interleaving that lost the corrupt original before: two runs both
// find the file corrupt, then the first moves it aside and saves a good
// registry, and only then does the second go on. It must see the good
// registry and move nothing.
TEST(RegistryFile, ASecondRunThatFoundTheSameCorruptFileMovesNothing) {
    const std::string folder = Folder();
    const std::string path = folder + "/registry.json";
    WriteFile(path, "corrupt");
    // Each child writes one byte here from its hook, so the parent can wait until both have found
    // the file corrupt.
    int found[2];
    ASSERT_EQ(pipe(found), 0);
    struct Run {
        pid_t pid;
        // Per-run pipe; the parent writes to it to let that child leave the hook.
        int go[2];
    } runs[2];
    for (Run& run : runs) {
        ASSERT_EQ(pipe(run.go), 0);
        run.pid = fork();
        if (run.pid == 0) {
            // Says it has found the file corrupt, and waits to be let go.
            qhost::SetCorruptRegistryHook([&run, &found] {
                (void)!write(found[1], "f", 1);
                char c;
                (void)!read(run.go[0], &c, 1);
            });
            // The hook runs inside LoadRegistryFile once the file is found corrupt, and blocks
            // there until the run is let go.
            const qhost::RegistryLoad load = qhost::LoadRegistryFile(path);
            // Exit 3 means saving was refused and exit 2 means the loaded entries were neither a
            // move nor the good registry; both fail the checks below.
            if (!load.canSave) _exit(3);
            qhost::SaveRegistryFile(path, SampleEntries());
            // 0: moved the file aside; 1: found the good registry.
            if (!load.movedTo.empty()) _exit(0);
            _exit(qhost::SamePersistentEntries(load.entries, SampleEntries()) ? 1 : 2);
        }
    }
    char c;
    // Both hooks have run, so both children judged the same corrupt file before either moved it.
    for (int i = 0; i < 2; ++i) ASSERT_EQ(read(found[0], &c, 1), 1);
    int status[2] = {};
    for (int i = 0; i < 2; ++i) {
        (void)!write(runs[i].go[1], "g", 1);
        waitpid(runs[i].pid, &status[i], 0);
    }
    // The first moved the file aside; the second found the good registry.
    EXPECT_TRUE(WIFEXITED(status[0]) && WEXITSTATUS(status[0]) == 0) << status[0];
    EXPECT_TRUE(WIFEXITED(status[1]) && WEXITSTATUS(status[1]) == 1) << status[1];
    std::vector<std::string> movedAside;
    for (const std::string& name : FilesIn(folder))
        if (name.find(".corrupt-") != std::string::npos) movedAside.push_back(name);
    // Only one copy, and it holds the original corrupt text.
    ASSERT_EQ(movedAside.size(), 1u);
    EXPECT_EQ(ReadFile(folder + "/" + movedAside[0]), "corrupt");
    EXPECT_TRUE(qhost::SamePersistentEntries(qhost::LoadRegistryFile(path).entries, SampleEntries()));
}
}  // namespace
#endif
