// The substitute host: owns the FilterRecord and the host's services and
// calls a filter's selectors as an image editor does. The parameters
// handle and the data slot are kept between calls and between runs.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "suites/accounting.h"
#include "suites/action_descriptor_suite.h"
#include "suites/basic_suite.h"
#include "suites/buffer_suite.h"
#include "document/device_display.h"
#include "document/display_frame.h"
#include "document/document.h"
#include "suites/fault_injection.h"
#include "suites/handle_suite.h"
#include "host_settings.h"
#include "plugin/filter_record.h"
#include "plugin/plugin_entry.h"
#include "suites/property_suite.h"
#include "suites/registry_suite.h"
#include "suites/scripting_procs.h"
#include "document/tile_exchange.h"
#include "suites/trace.h"
#include "suites/traced_procs.h"

namespace qhost {

struct RunCallbacks {
    std::function<void(int32_t done, int32_t total)> progress;
    std::function<bool()> abort;  // true: the user wants to stop
    // Before each output tile is handed out, with the tile's first row:
    // the filter is about to change the rows from there on.
    std::function<void(int32_t firstRow)> outputTile;
};

struct RunOutcome {
    int16_t result = 0;          // the filter's result code
    int16_t failedSelector = -1;  // the selector that reported it, or -1
    bool ok() const { return result == 0; }
};

class FilterHost {
public:
    explicit FilterHost(PluginMainProc entry, HostSettings settings = {});
    ~FilterHost();
    FilterHost(const FilterHost&) = delete;
    FilterHost& operator=(const FilterHost&) = delete;

    // Shows the filter's About box.
    int16_t About();

    // A whole run on the document: Parameters (only while the host holds
    // no parameters yet), Prepare, Start, Continue until no more data is
    // asked for, Finish. After any failure the document is as before
    // (unless restoreOnFailure is off).
    RunOutcome Run(Document& doc, const RunCallbacks& callbacks = {});

    // The scripting descriptor handed to the next Start (none: the host
    // supplies no descriptor), with its play setting.
    void SetScript(std::optional<Descriptor> descriptor, int16_t playInfo);
    // The descriptor the filter recorded at its last Finish, if any.
    std::optional<Descriptor> RecordedScript() const;

    // Single steps, for tests: set up the record for a document and call
    // one selector with it.
    void Attach(Document& doc);
    void Detach();
    int16_t Call(int16_t selector);

    // End of the plug-in's life in this host: disposes of the records the
    // host kept and reports leaks and unreleased suites.
    void Unload();

    FilterRecord& record() { return record_; }
    BigDocumentStruct& bigDocument() { return bigDocument_; }
    intptr_t& dataSlot() { return dataSlot_; }
    HostSettings& settings() { return settings_; }
    Accounting& accounting() { return accounting_; }
    FaultInjector& faults() { return faults_; }
    HandleSuite& handles() { return handles_; }
    BufferSuite& buffers() { return buffers_; }
    BasicSuite& basic() { return basic_; }
    Trace& trace() { return trace_; }
    ScriptingProcs& scripting() { return scripting_; }
    ActionDescriptorSuite& actionDescriptors() { return actions_; }
    RegistrySuite& registry() { return registry_; }
    PIDescriptorParameters& descriptorBlock() { return descriptorBlock_; }
    TileExchange* tiles() { return tiles_.get(); }
    // What displayPixels drew, per platform context; the record's
    // platformData is platformContext().
    DisplayFrames& display() { return display_; }
    void* platformContext() { return &platformData_; }
    // The window that owns the filter's dialogs (Windows: its handle),
    // handed to the filter through platformData; 0, the default, names no
    // window.
    void SetPlatformWindow(intptr_t window) { platformData_.hwnd = window; }
    // With displayOnDevice, deviceDraws() counts and times the draws on the
    // device; with this on it also keeps a copy of what they drew (off by
    // default: it costs a copy per draw).
    void KeepDeviceDraws(bool keep) { keepDeviceDraws_ = keep; }
    const DeviceDrawLog& deviceDraws() const { return deviceDraws_; }
    PropertySuite& properties() { return properties_; }

private:
    class ActiveScope;
    static OSErr AdvanceStateProc();
    static OSErr DeviceDisplayProc(const PSPixelMap* source, const VRect* srcRect, int32_t dstRow,
                                   int32_t dstCol, void* deviceContext);
    static void ProgressProcCB(int32_t done, int32_t total);
    static Boolean AbortProcCB();

    void setupRecord(Document& doc);
    // The procedure tables handed to the plug-in: the host's own, or
    // logging ones when the trace is on.
    HostProcTables procTables();
    void forgetHandles();
    void disposeDescriptor();

    PluginMainProc entry_;
    HostSettings settings_;
    Accounting accounting_;
    FaultInjector faults_;
    HandleSuite handles_;
    BufferSuite buffers_;
    BasicSuite basic_;
    Trace trace_;
    ScriptingProcs scripting_;
    ActionDescriptorSuite actions_;
    RegistrySuite registry_;
    DisplayFrames display_;
    PropertySuite properties_;
    PlatformData platformData_{};
    bool keepDeviceDraws_ = false;
    DeviceDrawLog deviceDraws_;
    PIDescriptorParameters descriptorBlock_{};
    std::optional<Descriptor> script_;
    int16_t playInfo_ = plugInDialogDisplay;
    FilterRecord record_{};
    BigDocumentStruct bigDocument_{};
    intptr_t dataSlot_ = 0;
    Document* doc_ = nullptr;
    std::unique_ptr<TileExchange> tiles_;
    std::unique_ptr<TracedProcs> traced_;
    RunCallbacks callbacks_;
    bool unloaded_ = false;
};

}  // namespace qhost
