// Choosing the row functions: the best level the processor supports, a
// lower one named by QUILLANTRIX_SIMD, or one set by a test.
#include "enhance_rows.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace {

// True when this build can run the level here: on x86-64 with GCC or Clang it asks the processor,
// and AVX-512 also requires AVX2 and the four extensions its row file is compiled for; elsewhere
// only scalar.
bool processorSupports(SimdLevel level) {
#if (defined(__x86_64__) || defined(_M_X64)) && (defined(__GNUC__) || defined(__clang__))
    __builtin_cpu_init();
    switch (level) {
        case SimdLevel::scalar:
        case SimdLevel::baseline:
            return true;  // SSE2 is part of every x86-64 processor
        case SimdLevel::avx2:
            return __builtin_cpu_supports("avx2");
        case SimdLevel::avx512:
            return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("avx512f") &&
                   __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512dq") &&
                   __builtin_cpu_supports("avx512vl");
    }
    // Reached only for a value outside the enum's four.
    return false;
#else
    return level == SimdLevel::scalar;
#endif
}

// Null when that level's source file was built without its instruction set; scalar is always
// linked in.
const EnhanceRowFunctions* builtTable(SimdLevel level) {
    switch (level) {
        case SimdLevel::scalar: return &enhanceRowsScalar;
        case SimdLevel::baseline: return enhanceRowsBaselineTable();
        case SimdLevel::avx2: return enhanceRowsAvx2Table();
        case SimdLevel::avx512: return enhanceRowsAvx512Table();
    }
    return nullptr;
}

// A name that fails to parse or names an unsupported level is ignored, leaving the best level in
// force.
SimdLevel initialLevel() {
    SimdLevel level = bestSimdLevel();
    SimdLevel named;
    const char* env = std::getenv("QUILLANTRIX_SIMD");
    if (env != nullptr && parseSimdLevel(env, named) && simdLevelSupported(named)) level = named;
    return level;
}

std::atomic<int>& activeLevelStore() {
    // Initialised once, on the first call, from the processor and the environment; held as an int
    // inside the atomic.
    static std::atomic<int> level{int(initialLevel())};
    return level;
}

}  // namespace

bool simdLevelSupported(SimdLevel level) {
    return builtTable(level) != nullptr && processorSupports(level);
}

SimdLevel bestSimdLevel() {
    // Tries levels from highest down and caches the first supported one; scalar is the fallback.
    static const SimdLevel best = [] {
        for (SimdLevel l : {SimdLevel::avx512, SimdLevel::avx2, SimdLevel::baseline})
            if (simdLevelSupported(l)) return l;
        return SimdLevel::scalar;
    }();
    return best;
}

const EnhanceRowFunctions* enhanceRowFunctionsFor(SimdLevel level) {
    return simdLevelSupported(level) ? builtTable(level) : nullptr;
}

// Acquire pairs with the release store in setSimdLevel.
SimdLevel activeSimdLevel() { return SimdLevel(activeLevelStore().load(std::memory_order_acquire)); }

// Only supported levels are ever stored, so the table found here is non-null.
const EnhanceRowFunctions& enhanceRowFunctions() { return *builtTable(activeSimdLevel()); }

bool setSimdLevel(SimdLevel level) {
    if (!simdLevelSupported(level)) return false;
    activeLevelStore().store(int(level), std::memory_order_release);
    return true;
}

const char* simdLevelName(SimdLevel level) {
    switch (level) {
        case SimdLevel::scalar: return "scalar";
        case SimdLevel::baseline: return "baseline";
        case SimdLevel::avx2: return "avx2";
        case SimdLevel::avx512: return "avx512";
    }
    return "unknown";
}

// Exact, case-sensitive match; level is left untouched on failure.
bool parseSimdLevel(const char* name, SimdLevel& level) {
    if (name == nullptr) return false;
    for (SimdLevel l : {SimdLevel::scalar, SimdLevel::baseline, SimdLevel::avx2, SimdLevel::avx512}) {
        if (std::strcmp(name, simdLevelName(l)) == 0) {
            level = l;
            return true;
        }
    }
    return false;
}
