// The bundle the build assembles, the About box, and what happens when the
// nib or its windows cannot be had.
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include <nlohmann/json.hpp>

#include "file_bytes.h"
#include "host_fixture.h"
#include "mac_dialog_fixture.h"
#include "resources/module_resources.h"
#include "resources/plugin_identity.h"

namespace fs = std::filesystem;

namespace {

using BundleTest = MacDialogTest;

// Copies the Info.plist pairs into a std::map so that a missing key reads back as an empty string
// and fails its comparison instead of throwing.
TEST_F(BundleTest, TheBundleHasTheLayoutAndMetadataOfTheMacOSBuild) {
    const fs::path contents = fs::path(BundlePath()) / "Contents";
    std::map<std::string, std::string> info;
    for (const auto& kv : cs::readInfoPlist((contents / "Info.plist").string())) info[kv.first] = kv.second;
    EXPECT_EQ(info["CFBundleIdentifier"], "Quillantrix2");
    EXPECT_EQ(info["CFBundleExecutable"], "Quillantrix2");
    EXPECT_EQ(info["CFBundlePackageType"], "8BFM");
    EXPECT_EQ(info["CFBundleShortVersionString"], "1.2.0");
    EXPECT_EQ(info["CFBundleVersion"], "1.2.0");
    // PkgInfo is read as raw bytes and compared as one eight-character string: the package type,
    // which must agree with CFBundlePackageType above, followed by the creator code.
    const std::vector<uint8_t> pkgInfo = testsupport::ReadBytes((contents / "PkgInfo").string());
    EXPECT_EQ(std::string(pkgInfo.begin(), pkgInfo.end()), "8BFM8BIM");
    EXPECT_TRUE(fs::is_regular_file(contents / "MacOS" / "Quillantrix2"));
    // The bundled resources must equal, byte for byte, what BuildPropertyList (for the Mac
    // platform) and BuildTerminology produce in this process.
    EXPECT_EQ(testsupport::ReadBytes((contents / "Resources" / "PropertyList.pipl").string()),
              BuildPropertyList(ResourcePlatform::Mac));
    EXPECT_EQ(testsupport::ReadBytes((contents / "Resources" / "Terminology.aete").string()), BuildTerminology());

    // The nib: both windows, every control the code addresses, 'Qzvr'.
    std::ifstream nibFile(contents / "Resources" / "ZendleGUI.nib");
    // If the nib cannot be opened the stream yields no input, parse throws, and the test fails
    // there.
    const nlohmann::json nib = nlohmann::json::parse(nibFile);
    // Both maps are keyed by window name; a control with neither an id nor a command adds nothing
    // to either map.
    std::map<std::string, std::set<int>> ids;
    std::map<std::string, std::set<std::string>> commands;
    for (const auto& w : nib.at("windows"))
        for (const auto& c : w.at("controls")) {
            if (c.contains("id")) {
                // Any control that carries an id must also carry the 'Qzvr' signature.
                EXPECT_EQ(c.at("signature"), "Qzvr");
                ids[w.at("name")].insert(c.at("id").get<int>());
            }
            if (c.contains("command")) commands[w.at("name")].insert(c.at("command").get<std::string>());
        }
    // Each slider id pairs with its text field at id + 1 (21 with 22 up to 91 with 92), plus the
    // preview control 900 and the Show Original control 901.
    EXPECT_EQ(ids["doUIDialog"], (std::set<int>{21, 22, 31, 32, 41, 42, 51, 52, 61, 62, 71, 72, 81, 82, 91, 92, 900, 901}));
    // Commands are four-character codes, so "ok  " carries two trailing spaces.
    EXPECT_EQ(commands["doUIDialog"], (std::set<std::string>{"ok  ", "not!", "Rrst", "Save", "Load", "Orig", "Zmin", "Zmot"}));
    EXPECT_EQ(ids["About"], (std::set<int>{1, 2, 3}));
    EXPECT_EQ(commands["About"], (std::set<std::string>{"clos"}));
}

// The queued session runs once the About window is up; a plain OK is refused, and only the close
// command ends the modal loop.
TEST_F(BundleTest, AboutShowsNameVersionAndAddressUntilClosed) {
    cs::pushModalSession([](WindowRef w) {
        EXPECT_EQ(cs::windowName(w), "About");
        EXPECT_TRUE(cs::windowVisible(w));
        EXPECT_EQ(cs::controlText(cs::control(w, 1)), "Quillantrix v1.2.0");
        // Control 2 is expected to hold empty text.
        EXPECT_EQ(cs::controlText(cs::control(w, 2)), "");
        EXPECT_EQ(cs::controlText(cs::control(w, 3)), QUILLANTRIX_WEB_ADDRESS);
        EXPECT_EQ(cs::sendCommand(w, kHICommandOK), eventNotHandledErr);
        EXPECT_TRUE(cs::windowInModalLoop(w));
        EXPECT_EQ(cs::clickCommand(w, kHICommandClose), noErr);
    });
    // About still answers 0 once closed, and it creates exactly one window.
    EXPECT_EQ(host->About(), 0);
    EXPECT_EQ(cs::windowsCreated().size(), 1u);
}

// The scratch folder is a fixture member, so the copied bundles are removed only when the fixture
// is destroyed, after TearDown has unloaded the module.
class MissingNibTest : public MacDialogTest {
protected:
    ScratchFolder folder;
};

TEST_F(MissingNibTest, WithoutTheNibAboutShowsNothing) {
    // Loads a copy without the nib, replacing the module that SetUp loaded from the built bundle.
    LoadModule(CopyBundle(folder.path(), {"Resources/ZendleGUI.nib"}));
    // Without the nib, About answers 0 and no window is created at all.
    EXPECT_EQ(host->About(), 0);
    EXPECT_TRUE(cs::windowsCreated().empty());
}

TEST_F(MissingNibTest, ADialogThatCannotBeMadeSaysCantGetNibRefAndCancels) {
    // No nib at all, and a nib whose dialog window is missing.
    const std::string noNib = CopyBundle(folder.path() + "/a", {"Resources/ZendleGUI.nib"});
    // This copy keeps the nib, which the block below rewrites.
    const std::string noWindow = CopyBundle(folder.path() + "/b");
    {
        // The executable sits at Contents/MacOS/Quillantrix2, so two parent_path steps reach
        // Contents.
        const fs::path nibPath = fs::path(noWindow).parent_path().parent_path() / "Resources" / "ZendleGUI.nib";
        nlohmann::json nib = nlohmann::json::parse(std::ifstream(nibPath));
        nlohmann::json kept = nlohmann::json::array();
        for (const auto& w : nib.at("windows"))
            if (w.at("name") != "doUIDialog") kept.push_back(w);
        nib["windows"] = kept;
        // The temporary ofstream is flushed and closed at the end of this statement, before either
        // copy is loaded.
        std::ofstream(nibPath) << nib.dump();
    }
    for (const std::string& executable : {noNib, noWindow}) {
        SCOPED_TRACE(executable);
        // Resetting between the two copies keeps each run's debugger messages and windows apart.
        cs::reset();
        LoadModule(executable);
        qhost::Document doc = PatternDocument(20, 10, qhost::ColorModel::RGB, 8);
        const qhost::Document original = doc;
        host->SetScript(qhost::Descriptor{}, plugInDialogDisplay);
        // Both copies must end the same way: the run reports -128 (the cancel result), logs
        // CantGetNibRef exactly once, leaves no window open, and leaves the pixels untouched.
        EXPECT_EQ(host->Run(doc).result, -128);
        EXPECT_EQ(cs::debuggerMessages(), std::vector<std::string>{"CantGetNibRef"});
        EXPECT_EQ(cs::openWindowCount(), 0u);
        EXPECT_TRUE(doc.image.pixels == original.image.pixels);
    }
}

}  // namespace
