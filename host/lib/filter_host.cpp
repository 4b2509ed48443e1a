/*
 * Drives one filter plug-in through the host's selectors on a document and answers the C callbacks
 * it makes in return. The constructor wires the suites together and publishes three of them
 * through the basic suite. Run attaches a document and fills the FilterRecord. It then calls
 * parameters (while no parameter handle is held), prepare, start, continue until the plug-in
 * requests no more data, and finish. Afterwards it optionally undoes, detaches and may drop
 * handles. The callbacks carry no host pointer, so ActiveScope sets gActiveHost and each suite's
 * active instance around every entry call, and the static callbacks read them back. Unload
 * disposes what the host still owns and runs the leak reports.
 */
#include "filter_host.h"

#include <sstream>

#include "codes/four_cc_text.h"
#include "plugin/host_result_codes.h"
#include "codes/result_code_text.h"

namespace qhost {

namespace {

// What maskData points to between requests: any non-null pointer says the
// host has a mask; the mask rows themselves come with each request.
const uint8_t kMaskMarker = 0;
// The host whose plug-in call is in progress, or null outside any call. The static callbacks
// refuse or ignore work when it is null.
FilterHost* gActiveHost = nullptr;

// Formats a 32-bit rectangle for the advanceState trace line.
std::string RectText(const VRect& r) {
    std::ostringstream s;
    s << "(top " << r.top << ", left " << r.left << ", bottom " << r.bottom << ", right "
      << r.right << ")";
    return s.str();
}
}  // namespace

// Makes this host the one the C callbacks reach for the duration of one
// call into the plug-in.
class FilterHost::ActiveScope {
public:
    // Each Activate returns the instance active before it, and the destructor puts it back. Nested
    // scopes, even of different hosts, therefore unwind to whatever was active. The traced suite
    // is switched only when this host has one.
    explicit ActiveScope(FilterHost& host)
        : previousHost_(gActiveHost),
          previousHandles_(host.handles_.Activate()),
          previousBuffers_(host.buffers_.Activate()),
          previousBasic_(host.basic_.Activate()),
          previousScripting_(host.scripting_.Activate()),
          previousActions_(host.actions_.Activate()),
          previousRegistry_(host.registry_.Activate()),
          previousDisplay_(host.display_.Activate()),
          previousProperties_(host.properties_.Activate()),
          previousTraced_(host.traced_ ? host.traced_->Activate() : nullptr),
          traced_(host.traced_ != nullptr) {
        gActiveHost = &host;
    }
    ~ActiveScope() {
        gActiveHost = previousHost_;
        HandleSuite::Restore(previousHandles_);
        BufferSuite::Restore(previousBuffers_);
        BasicSuite::Restore(previousBasic_);
        ScriptingProcs::Restore(previousScripting_);
        ActionDescriptorSuite::Restore(previousActions_);
        RegistrySuite::Restore(previousRegistry_);
        DisplayFrames::Restore(previousDisplay_);
        PropertySuite::Restore(previousProperties_);
        if (traced_) TracedProcs::Restore(previousTraced_);
    }
    // A copy would restore the saved pointers a second time.
    ActiveScope(const ActiveScope&) = delete;
    ActiveScope& operator=(const ActiveScope&) = delete;

private:
    FilterHost* previousHost_;
    HandleSuite* previousHandles_;
    BufferSuite* previousBuffers_;
    BasicSuite* previousBasic_;
    ScriptingProcs* previousScripting_;
    ActionDescriptorSuite* previousActions_;
    RegistrySuite* previousRegistry_;
    DisplayFrames* previousDisplay_;
    PropertySuite* previousProperties_;
    TracedProcs* previousTraced_;
    bool traced_;
};

FilterHost::FilterHost(PluginMainProc entry, HostSettings settings)
    : entry_(entry),
      settings_(settings),
      handles_(accounting_, faults_),
      buffers_(accounting_, faults_),
      basic_(accounting_, faults_),
      scripting_(accounting_, handles_),
      actions_(accounting_),
      registry_(actions_) {
    // A plug-in that acquires these suites by name and version through the basic suite gets this
    // host's registry, descriptor and property procs.
    basic_.Provide(kPSDescriptorRegistrySuite, kPSDescriptorRegistrySuiteVersion, registry_.procs());
    basic_.Provide(kPSActionDescriptorSuite, kPSActionDescriptorSuiteVersion, actions_.procs());
    basic_.Provide(kPSPropertySuite, kPSPropertySuiteVersion, properties_.procs());
}

void FilterHost::SetScript(std::optional<Descriptor> descriptor, int16_t playInfo) {
    script_ = std::move(descriptor);
    playInfo_ = playInfo;
}

std::optional<Descriptor> FilterHost::RecordedScript() const {
    // A null handle means the plug-in recorded nothing. Otherwise the handle is read back into a
    // Descriptor.
    if (descriptorBlock_.descriptor == nullptr) return std::nullopt;
    return scripting_.Read(descriptorBlock_.descriptor);
}

void FilterHost::disposeDescriptor() {
    if (descriptorBlock_.descriptor == nullptr) return;
    // Activates this host's handle suite around Dispose and restores whichever was active before,
    // as ActiveScope does for plug-in calls.
    HandleSuite* previous = handles_.Activate();
    handles_.Dispose(descriptorBlock_.descriptor);
    HandleSuite::Restore(previous);
    // Clearing the handle makes a second call a no-op and makes RecordedScript return nothing.
    descriptorBlock_.descriptor = nullptr;
}

FilterHost::~FilterHost() {
    // Unload guards itself with unloaded_, so an explicit Unload followed by destruction disposes
    // and reports only once.
    if (!unloaded_) Unload();
}

// When tracing is on, the plug-in receives TracedProcs wrappers, built once over the real tables
// and reused. When tracing is off, any wrappers are dropped, which also makes ActiveScope stop
// switching them.
HostProcTables FilterHost::procTables() {
    HostProcTables real;
    real.handles = handles_.procs();
    real.buffers = buffers_.procs();
    real.basic = basic_.suite();
    real.read = scripting_.readProcs();
    real.write = scripting_.writeProcs();
    real.actions = actions_.procs();
    real.registry = registry_.procs();
    if (!trace_.enabled()) {
        traced_.reset();
        return real;
    }
    if (!traced_) traced_ = std::make_unique<TracedProcs>(trace_, real);
    return traced_->tables();
}

int16_t FilterHost::About() {
    AboutRecord about{};
    about.platformData = &platformData_;
    // The basic suite is offered to About only when the settings enable it, just as setupRecord
    // does for the other selectors.
    about.sSPBasic = settings_.basicSuite ? procTables().basic : nullptr;
    int16_t result = 0;
    trace_.log("-> About");
    {
        ActiveScope scope(*this);
        // dataSlot_ is passed by address so the plug-in can keep its data between calls;
        // forgetHandles later disposes it as a Handle.
        entry_(filterSelectorAbout, &about, &dataSlot_, &result);
    }
    trace_.log("<- About result " + std::to_string(result));
    return result;
}

// Draws only on Windows; elsewhere it returns errPlugInHostInsufficient and records nothing.
// setupRecord installs it only on Windows and only when displayOnDevice is set. A successful draw
// is also copied into deviceDraws_ while a host is active.
OSErr FilterHost::DeviceDisplayProc(const PSPixelMap* source, const VRect* srcRect, int32_t dstRow,
                                    int32_t dstCol, void* deviceContext) {
#if defined(_WIN32)
    const OSErr result = DrawPixelMapOnDevice(source, srcRect, dstRow, dstCol, deviceContext);
#else
    (void)deviceContext;
    const OSErr result = errPlugInHostInsufficient;
#endif
    FilterHost* host = gActiveHost;
    if (result == noErr && host != nullptr) {
        try {
            host->deviceDraws_.record(source, srcRect, dstRow, dstCol, host->keepDeviceDraws_);
        } catch (...) {
            // A copy for checking only: the draw itself succeeded.
        }
    }
    return result;
}

void FilterHost::setupRecord(Document& doc) {
    FilterRecord& r = record_;
    const VRect filter = doc.filterRect();
    r.serialNumber = 0;
    r.abortProc = &AbortProcCB;
    r.progressProc = &ProgressProcCB;
    // Both values are narrowed to 16 bits. Run refuses sizes above 30000 unless bigDocumentData is
    // on, and then the 32-bit sizes below carry the full values.
    r.imageSize = Point16{int16_t(doc.height()), int16_t(doc.width())};
    r.planes = int16_t(doc.planes());
    r.filterRect = Rect16{int16_t(filter.top), int16_t(filter.left), int16_t(filter.bottom),
                          int16_t(filter.right)};
    // The record is reused across runs, so rectangles, planes and data pointers are reset here. A
    // high plane of -1 below a low plane of 0 describes no planes.
    r.inRect = r.outRect = r.maskRect = Rect16{0, 0, 0, 0};
    r.inLoPlane = r.outLoPlane = 0;
    r.inHiPlane = r.outHiPlane = -1;
    r.inData = r.outData = nullptr;
    // A host with a selection mask says so through a non-null maskData.
    r.maskData = doc.hasMask() ? const_cast<uint8_t*>(&kMaskMarker) : nullptr;
    r.inRowBytes = r.outRowBytes = r.maskRowBytes = 0;
    r.isFloating = 0;
    // haveMask is set from the same test as maskData so the two never disagree.
    r.haveMask = doc.hasMask() ? 1 : 0;
    r.autoMask = 0;
    r.bufferSpace = 0;
    r.maxSpace = settings_.maxSpace;
    r.advanceState = &AdvanceStateProc;
    // Fetched once per attach, so the record's procs follow the trace setting current at the start
    // of the run.
    const HostProcTables tables = procTables();
    r.bufferProcs = tables.buffers;
    r.handleProcs = tables.handles;
    r.platformData = &platformData_;
    r.displayPixels = DisplayFrames::proc();
#if defined(_WIN32)
    if (settings_.displayOnDevice) r.displayPixels = &DeviceDisplayProc;
#endif
    r.imageMode = doc.mode;
    r.depth = int16_t(doc.depth());
    // kFixedOne is 1.0 in fixed point, the rate given for input and mask.
    r.inputRate = r.maskRate = kFixedOne;
    r.outTileHeight = r.inTileHeight = settings_.tileHeight;
    r.outTileWidth = r.inTileWidth = settings_.tileWidth;
    r.floatCoord = Point16{0, 0};
    r.wholeSize = r.imageSize;
    r.sSPBasic = settings_.basicSuite ? tables.basic : nullptr;
    // The descriptor block is filled in whether or not it is exposed, so enabling descriptorProcs
    // needs no other change.
    r.descriptorParameters = settings_.descriptorProcs ? &descriptorBlock_ : nullptr;
    descriptorBlock_.descriptorParametersVersion = 1;
    descriptorBlock_.readDescriptorProcs = tables.read;
    descriptorBlock_.writeDescriptorProcs = tables.write;

    // Reset so that no 32-bit rectangle or PluginUsing32BitCoordinates flag from a previous run
    // survives.
    bigDocument_ = BigDocumentStruct{};
    bigDocument_.imageSize32 = VPoint{doc.height(), doc.width()};
    bigDocument_.filterRect32 = filter;
    bigDocument_.wholeSize32 = bigDocument_.imageSize32;
    r.bigDocumentData = settings_.bigDocumentData ? &bigDocument_ : nullptr;
}

// setupRecord must run before TileExchange is built, and the output-tile callback is registered
// once the exchange exists.
void FilterHost::Attach(Document& doc) {
    doc_ = &doc;
    setupRecord(doc);
    tiles_ = std::make_unique<TileExchange>(doc, settings_, accounting_);
    tiles_->OnOutputTile(callbacks_.outputTile);
}

// With tiles_ gone, a late advanceState call gets filterBadParameters instead of touching a
// detached document.
void FilterHost::Detach() {
    tiles_.reset();
    doc_ = nullptr;
}

// The locked-handle report runs after the scope closes, so it sees the state the plug-in left
// behind.
int16_t FilterHost::Call(int16_t selector) {
    int16_t result = 0;
    trace_.log("-> " + SelectorName(selector));
    {
        ActiveScope scope(*this);
        entry_(selector, &record_, &dataSlot_, &result);
    }
    handles_.ReportLockedAfterCall(SelectorName(selector));
    trace_.log("<- " + SelectorName(selector) + " result " + std::to_string(result) +
               (result != 0 ? " (" + ResultCodeMeaning(result) + ")" : ""));
    return result;
}

RunOutcome FilterHost::Run(Document& doc, const RunCallbacks& callbacks) {
    // Without big-document data the filter sees only 16-bit rectangles. Oversized documents are
    // refused before any selector runs, with -1 as the failed selector.
    if (!settings_.bigDocumentData && (doc.width() > 30000 || doc.height() > 30000)) {
        // Without 32-bit rectangles the filter could not address the image.
        return RunOutcome{filterBadParameters, -1};
    }
    callbacks_ = callbacks;
    Attach(doc);
    RunOutcome outcome;
    // Each later phase runs only while outcome.ok(), so after the first failure no further
    // selector is called and that failure is the one reported.
    auto fail = [&](int16_t selector, int16_t result) {
        outcome.result = result;
        outcome.failedSelector = selector;
    };

    // A new run brings its own descriptor (or none); the previous run's
    // recorded one is dropped.
    disposeDescriptor();
    // The script, if any, is turned into a fresh handle for this run, together with its play mode;
    // recordInfo starts at 0.
    if (script_) descriptorBlock_.descriptor = scripting_.MakeHandle(*script_);
    descriptorBlock_.playInfo = playInfo_;
    descriptorBlock_.recordInfo = 0;

    // The parameters selector runs only when no parameter handle exists. With
    // keepHandlesBetweenRuns, a second run therefore goes straight to prepare.
    if (record_.parameters == nullptr) {
        int16_t r = Call(filterSelectorParameters);
        if (r != 0) fail(filterSelectorParameters, r);
    }
    if (outcome.ok()) {
        int16_t r = Call(filterSelectorPrepare);
        if (r != 0) fail(filterSelectorPrepare, r);
    }
    if (outcome.ok()) {
        int16_t r = Call(filterSelectorStart);
        // The last tile the filter returned is written back whatever the
        // result: what was processed stays processed unless undone below.
        tiles_->Flush(record_);
        if (r != 0) fail(filterSelectorStart, r);
    }
    // Continue until the filter asks for no more data.
    for (int round = 0; outcome.ok(); ++round) {
        // Writes back the output tile from the previous round before the plug-in is asked to
        // continue.
        tiles_->Flush(record_);
        int16_t r = Call(filterSelectorContinue);
        if (r != 0) {
            fail(filterSelectorContinue, r);
            break;
        }
        // Advance serves the rectangles the plug-in left in the record, and an error from it ends
        // the run as a continue failure.
        OSErr more = tiles_->Advance(record_);
        if (more != noErr) {
            fail(filterSelectorContinue, more);
            break;
        }
        // Null input and output data mean the plug-in requested nothing more, which is the normal
        // end of the loop.
        if (record_.inData == nullptr && record_.outData == nullptr) break;
        // A plug-in that keeps requesting data is stopped after about a million rounds and
        // reported as filterBadParameters.
        if (round > 1000000) {
            fail(filterSelectorContinue, filterBadParameters);
            break;
        }
    }
    if (outcome.ok()) {
        tiles_->Flush(record_);
        int16_t r = Call(filterSelectorFinish);
        if (r != 0) fail(filterSelectorFinish, r);
    }
    // Undo happens only on failure and only when restoreOnFailure is set; otherwise partial output
    // stays in the document.
    if (!outcome.ok() && settings_.restoreOnFailure) tiles_->Undo();
    Detach();
    // Cleared so that progress or abort calls outside a run reach no stale callbacks.
    callbacks_ = RunCallbacks{};
    if (!settings_.keepHandlesBetweenRuns) forgetHandles();
    return outcome;
}

// Disposes the parameter handle and the data slot, which holds a Handle stored as an integer.
// Zeroing both makes the next Run call the parameters selector again.
void FilterHost::forgetHandles() {
    HandleSuite* previous = handles_.Activate();
    if (record_.parameters != nullptr) handles_.Dispose(record_.parameters);
    if (dataSlot_ != 0) handles_.Dispose(reinterpret_cast<Handle>(dataSlot_));
    HandleSuite::Restore(previous);
    record_.parameters = nullptr;
    dataSlot_ = 0;
}

// Host-owned handles and the descriptor are disposed first, before the reports run.
void FilterHost::Unload() {
    if (unloaded_) return;
    unloaded_ = true;
    forgetHandles();
    disposeDescriptor();
    scripting_.ReportOpenTokens();
    actions_.ReportLeaks();
    handles_.ReportLeaks({});
    buffers_.ReportLeaks();
    basic_.ReportUnreleased();
}

// Reached from the plug-in with no host argument, so the host comes from gActiveHost, and it fails
// outside a run. An injected fault is returned before any tile moves. The trace shows the 32-bit
// out rectangle when the plug-in uses 32-bit coordinates, and the 16-bit one otherwise.
OSErr FilterHost::AdvanceStateProc() {
    FilterHost* self = gActiveHost;
    if (self == nullptr || self->tiles_ == nullptr) return filterBadParameters;
    FilterRecord& r = self->record_;
    if (self->faults_.shouldFail(FaultKind::AdvanceState)) {
        self->trace_.log("advanceState -> injected failure " +
                         std::to_string(self->faults_.advanceStateError));
        return self->faults_.advanceStateError;
    }
    OSErr err = self->tiles_->Advance(r);
    if (self->trace_.enabled()) {
        bool big = r.bigDocumentData && r.bigDocumentData->PluginUsing32BitCoordinates;
        VRect out = big ? r.bigDocumentData->outRect32
                        : VRect{r.outRect.top, r.outRect.left, r.outRect.bottom, r.outRect.right};
        self->trace_.log("advanceState out " + RectText(out) + " planes " +
                         std::to_string(r.outLoPlane) + ".." + std::to_string(r.outHiPlane) +
                         " inputRate " + FixedText(r.inputRate) + " -> " + std::to_string(err));
    }
    return err;
}

// Ignored outside a plug-in call. Otherwise it is traced and forwarded to the run's progress
// callback, if one was given.
void FilterHost::ProgressProcCB(int32_t done, int32_t total) {
    FilterHost* self = gActiveHost;
    if (self == nullptr) return;
    self->trace_.log("progress " + std::to_string(done) + "/" + std::to_string(total));
    if (self->callbacks_.progress) self->callbacks_.progress(done, total);
}

// Returns 0, meaning carry on, when there is no active host or no abort callback.
Boolean FilterHost::AbortProcCB() {
    FilterHost* self = gActiveHost;
    if (self == nullptr) return 0;
    bool stop = self->callbacks_.abort ? self->callbacks_.abort() : false;
    if (stop) self->trace_.log("abort -> true");
    return stop ? 1 : 0;
}

}  // namespace qhost
