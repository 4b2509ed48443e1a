/*
 * Backs the plug-in's buffer procedures with heap arrays kept in one map keyed by ascending ids.
 * It also points gFilterRecord and gParams at file-local records, so engine code runs without a
 * host. InstallBenchEngine must run before anything reads those globals.
 */
#include "bench_buffer_host.h"

#include <map>
#include <memory>

#include "engine/color_luts.h"
#include "plugin/host_result_codes.h"
#include "plugin/parameter_record.h"
#include "plugin/plugin_globals.h"

namespace {

// A function-local static, so the map exists before the first allocation whatever the static
// initialisation order.
std::map<BufferID, std::unique_ptr<char[]>>& HostBuffers() {
    static std::map<BufferID, std::unique_ptr<char[]>> buffers;
    return buffers;
}

extern "C" OSErr BenchAllocate(int32_t size, BufferID* id) {
    static BufferID next = 1;
    *id = next++;
    HostBuffers()[*id] = std::unique_ptr<char[]>(new char[size]);
    return noErr;
}
extern "C" Ptr BenchLock(BufferID id, Boolean) { return HostBuffers().at(id).get(); }
extern "C" void BenchUnlock(BufferID) {}
extern "C" void BenchFree(BufferID id) { HostBuffers().erase(id); }

BufferProcs gBenchProcs = {2, 5, BenchAllocate, BenchLock, BenchUnlock, BenchFree, nullptr};
FilterRecord gBenchRecord{};
parameterRecord gBenchParams{};

}  // namespace

bool InstallBenchEngine() {
    gBenchRecord.bufferProcs = &gBenchProcs;
    gBenchRecord.imageMode = plugInModeRGBColor;
    gFilterRecord = &gBenchRecord;
    gBenchParams.values = DefaultGUI;
    gParams = &gBenchParams;
    initColorLUTs();
    return createColorspaceLUTs() == noErr;
}
