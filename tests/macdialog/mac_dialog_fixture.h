// Sessions with the macOS build: the Quillantrix2 module loaded from its
// bundle into the substitute host, its dialog played through the Carbon
// stand-in. Every test ends by checking that nothing leaked or faulted.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "carbon_standin_control.h"
#include "document/document.h"
#include "filter_host.h"
#include "module/plugin_module.h"
#include "plugin/parameter_record.h"

namespace cs = carbonstandin;

// The bundle the build assembles, and its executable.
std::string BundlePath();
std::string BundleExecutable(const std::string& bundle = BundlePath());

// A scratch folder removed when it goes.
class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// Copies the bundle into folder, without the files named in leaveOut
// (paths relative to Contents). Answers the copy's executable.
std::string CopyBundle(const std::string& folder, const std::vector<std::string>& leaveOut = {});

class MacDialogTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Loads the module (replacing one loaded before) into a fresh host.
    void LoadModule(const std::string& executable);
    // Unloads the module and checks the host's accounting.
    void UnloadModule();

    // A run of the filter on doc whose dialog the session plays.
    qhost::RunOutcome RunDialog(qhost::Document& doc, cs::ModalSession session);

    // What the registry remembers after a run.
    ParameterValues RememberedValues();
    int32_t RememberedInteger(const char (&key)[5]);
    // A registry entry as a run with these values and this view leaves it.
    struct View {
        int32_t zoom = 0, offsetH = 0, offsetV = 0, focalH = 0, focalV = 0;
        int32_t windowWidth = 0, windowHeight = 0;
    };
    void Remember(const ParameterValues& values, const View& view);

    // What the host's displayPixels drew through a port (the dialog
    // window's, taken while the window exists).
    const qhost::ImageBuffer* Frame(const void* port) { return host->display().frame(port); }

    std::unique_ptr<qhost::PluginModule> module;
    std::unique_ptr<qhost::FilterHost> host;
};

// doc filtered with values by the engine itself.
qhost::Document Filtered(const qhost::Document& doc, const ParameterValues& values, qhost::FilterHost& host);

constexpr OSType Code(const char (&s)[5]) {
    return (OSType(uint8_t(s[0])) << 24) | (OSType(uint8_t(s[1])) << 16) | (OSType(uint8_t(s[2])) << 8) |
           OSType(uint8_t(s[3]));
}

// The dialog window's preview control (900) bounds, from the nib.
constexpr Rect kNibPreview = {44, 320, 488, 936};
