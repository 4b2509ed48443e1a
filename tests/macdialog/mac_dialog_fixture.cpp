/*
 * Test fixture for the macOS build. It finds the bundle under QUILLANTRIX_BIN_DIR, makes scratch
 * copies with chosen files removed, and loads a module into a new FilterHost built from that
 * module's entry point. RunDialog queues a session and runs the filter with a script that asks for
 * the dialog. RememberedValues, RememberedInteger and Remember read and write the registry entry
 * kept under QUILLANTRIX_UNIQUE_ID. SetUp resets the cs state before loading. TearDown checks for
 * leaks and faults, then unloads the module before it resets the host, since unloading needs the
 * host.
 */
#include "mac_dialog_fixture.h"

#include <filesystem>
#include <random>

#include "engine_reference.h"
#include "plugin/descriptor_procs.h"
#include "resources/plugin_identity.h"

namespace fs = std::filesystem;

std::string BundlePath() { return std::string(QUILLANTRIX_BIN_DIR) + "/Quillantrix2.plugin"; }

std::string BundleExecutable(const std::string& bundle) { return bundle + "/Contents/MacOS/Quillantrix2"; }

ScratchFolder::ScratchFolder() {
    std::random_device random;
    // The folder name carries a number from std::random_device under the system temp directory.
    path_ = (fs::temp_directory_path() / ("macdialog-" + std::to_string(random()))).string();
    fs::create_directories(path_);
}

ScratchFolder::~ScratchFolder() {
    // Uses the error_code overload, so a failed removal is ignored instead of throwing from the
    // destructor.
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

std::string CopyBundle(const std::string& folder, const std::vector<std::string>& leaveOut) {
    fs::create_directories(folder);
    const fs::path copy = fs::path(folder) / "Quillantrix2.plugin";
    fs::copy(BundlePath(), copy, fs::copy_options::recursive);
    // fs::remove returns false instead of throwing when the file does not exist, so naming an
    // absent file here is silent.
    for (const std::string& file : leaveOut) fs::remove(copy / "Contents" / file);
    // Returns the copy's executable path, which is what LoadModule takes.
    return BundleExecutable(copy.string());
}

void MacDialogTest::SetUp() {
    // Clears the cs state left by any earlier test before the module is loaded.
    cs::reset();
    LoadModule(BundleExecutable());
}

void MacDialogTest::LoadModule(const std::string& executable) {
    // UnloadModule uses the current host, so it must run before host.reset(). The new host is then
    // built from the entry of the module just loaded, which must stay alive as long as that host.
    UnloadModule();
    host.reset();
    module = std::make_unique<qhost::PluginModule>(qhost::PluginModule::Load(executable));
    host = std::make_unique<qhost::FilterHost>(module->entry());
}

void MacDialogTest::TearDown() {
    // Checks that every window, queued session, chooser answer, string, reply and descriptor has
    // been used up or released.
    for (const std::string& fault : cs::faults()) ADD_FAILURE() << "Carbon stand-in: " << fault;
    EXPECT_EQ(cs::openWindowCount(), 0u) << "windows left open";
    EXPECT_EQ(cs::pendingModalSessions(), 0u) << "a dialog the test expected did not open";
    EXPECT_EQ(cs::pendingChooserAnswers(), 0u) << "a chooser the test expected did not open";
    EXPECT_EQ(cs::liveStrings(), 0) << "strings not released";
    EXPECT_EQ(cs::liveReplies(), 0) << "chooser replies not disposed of";
    EXPECT_EQ(cs::liveDescriptors(), 0) << "descriptors not disposed of";
    for (const cs::ChooserRecord& c : cs::choosers()) EXPECT_TRUE(c.disposed) << "a chooser not disposed of";
    // The module goes first, while the host still exists to take back its suites.
    UnloadModule();
    host.reset();
}

void MacDialogTest::UnloadModule() {
    // There is nothing to unload before the first LoadModule.
    if (!host) return;
    // The module gives back the suites it still holds as it is unloaded,
    // to the host that loaded it.
    qhost::BasicSuite* previous = host->basic().Activate();
    module.reset();
    // Puts back whatever suite was active before, so the switch lasts only as long as the module's
    // destruction.
    qhost::BasicSuite::Restore(previous);
    host->Unload();
    // Any imbalance the host counted while the module ran becomes a test failure.
    for (const std::string& p : host->accounting().problems()) ADD_FAILURE() << "host accounting: " << p;
}

qhost::RunOutcome MacDialogTest::RunDialog(qhost::Document& doc, cs::ModalSession session) {
    // The session is queued before the run so that it is waiting when the dialog opens; the empty
    // descriptor with plugInDialogDisplay asks for the dialog.
    cs::pushModalSession(std::move(session));
    host->SetScript(qhost::Descriptor{}, plugInDialogDisplay);
    return host->Run(doc);
}

ParameterValues MacDialogTest::RememberedValues() {
    // Keys in parameter row order. The reinterpret_cast turns each pointer into the char array
    // reference that Code takes, which reads the first four characters.
    static const char* const keys[kParameterCount] = {"brgH", "conT", "bAdj", "satU", "lumC", "Rcoe", "Gcoe", "Bcoe"};
    ParameterValues values{};
    // at() throws if the registry has no entry for the module, so this must be called only after a
    // run or a Remember.
    const qhost::Descriptor& d = host->registry().entries().at(QUILLANTRIX_UNIQUE_ID).descriptor;
    for (int i = 0; i < kParameterCount; ++i) {
        const qhost::DescriptorItem* item = d.find(Code(*reinterpret_cast<const char(*)[5]>(keys[i])));
        EXPECT_NE(item, nullptr) << keys[i];
        // A missing key records a failure and leaves that row at 0.
        if (item != nullptr) values.at(i) = item->floatValue;
    }
    return values;
}

int32_t MacDialogTest::RememberedInteger(const char (&key)[5]) {
    const qhost::Descriptor& d = host->registry().entries().at(QUILLANTRIX_UNIQUE_ID).descriptor;
    const qhost::DescriptorItem* item = d.find(Code(key));
    EXPECT_NE(item, nullptr) << key;
    // A missing key records a failure and reads as 0.
    return item != nullptr ? item->integerValue : 0;
}

void MacDialogTest::Remember(const ParameterValues& values, const View& view) {
    static const char* const keys[kParameterCount] = {"brgH", "conT", "bAdj", "satU", "lumC", "Rcoe", "Gcoe", "Bcoe"};
    qhost::Descriptor d;
    for (int i = 0; i < kParameterCount; ++i)
        d.put(qhost::DescriptorItem::Float(Code(*reinterpret_cast<const char(*)[5]>(keys[i])), values.at(i)));
    // Nine integer keys: seven come from the view, and Zmpw and Zmph are always written as 0.
    const std::pair<const char*, int32_t> ints[] = {
        {"Zoom", view.zoom},          {"Zmoh", view.offsetH},       {"Zmov", view.offsetV},
        {"Zmfh", view.focalH},        {"Zmfv", view.focalV},        {"Zmww", view.windowWidth},
        {"Zmwh", view.windowHeight},  {"Zmpw", 0},                  {"Zmph", 0}};
    for (const auto& kv : ints)
        d.put(qhost::DescriptorItem::Integer(Code(*reinterpret_cast<const char(*)[5]>(kv.first)), kv.second));
    d.put(qhost::DescriptorItem::Boolean(Code("ignS"), false));
    // Replaces any entry already stored under the id as a whole.
    host->registry().entries()[QUILLANTRIX_UNIQUE_ID] = qhost::RegistryEntry{d, true};
}

qhost::Document Filtered(const qhost::Document& doc, const ParameterValues& values, qhost::FilterHost& host) {
    qhost::Document copy = doc;
    // Only the copy is filtered, using the host's buffers; the document passed in is left as it
    // is.
    ApplyEngineDirectly(copy, values, host.buffers());
    return copy;
}
