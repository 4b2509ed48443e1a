// The colour-space tables: their host buffers, their contents and their
// interpolated lookups.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "engine/color_luts.h"
#include "engine/lut_interpolation.h"
#include "engine/srgb_curves.h"
#include "engine_host.h"
#include "plugin/host_result_codes.h"

using enginetest::EngineHost;
using enginetest::ledger;

namespace {

// Float extremes for the lookup tests: infinity, a quiet NaN and the largest finite float.
const float kInfF = std::numeric_limits<float>::infinity();
const float kNaNF = std::numeric_limits<float>::quiet_NaN();
const float kMaxF = std::numeric_limits<float>::max();

// Double-precision reference for the decoding table, taking gamma on the 0 to 255 scale and
// returning linear light on 0 to 1. The break sits at 255 × 0.03928 ≈ 10.0164. Below it the value
// is divided by 255 × 12.92 = 3294.6, so 10 gives about 0.00303527, and 255 gives exactly 1.
double srgbDecode(double gamma255) {
    if (gamma255 <= 255.0 * 0.03928) return gamma255 / (255.0 * 12.92);
    return std::pow((gamma255 / 255.0 + 0.055) / 1.055, 2.4);
}

// Inverse reference for the encoding table, taking linear 0 to 1 and returning gamma 0 to 255. The
// linear segment has slope 3294.6 up to 0.0031308, and 1.0 gives 255.
double srgbEncode(double linear) {
    if (linear <= 0.0031308) return 255.0 * 12.92 * linear;
    return 255.0 * (1.055 * std::pow(linear, 1.0 / 2.4) - 0.055);
}

// True only when the presence query, both buffer IDs and both pointers all show no tables, so a
// half-cleared state fails.
bool tablesAbsent() {
    return !colorspaceLUTsPresent() && cspaceBufferID_LUT2 == 0 && cspaceBufferID_LUT3 == 0 &&
           cspacePtrLUT2 == nullptr && cspacePtrLUT3 == nullptr;
}

TEST(ColorspaceLUTs, CreateAndDeleteThroughTheHostsBuffers) {
    EngineHost host;
    EXPECT_TRUE(tablesAbsent());
    ASSERT_EQ(createColorspaceLUTs(), noErr);
    EXPECT_TRUE(colorspaceLUTsPresent());
    EXPECT_NE(cspaceBufferID_LUT2, cspaceBufferID_LUT3);
    // One allocation and one lock per table. The last allocation's size, 16392 bytes, is 4098
    // four-byte floats.
    EXPECT_EQ(ledger().allocations, 2);
    EXPECT_EQ(ledger().locks, 2);
    EXPECT_EQ(ledger().lastSize, 16392);
    // The table pointer is the very storage the ledger records under that buffer ID, so lookups
    // read the host's buffer itself.
    EXPECT_EQ(ledger().live.at(cspaceBufferID_LUT2).get(), reinterpret_cast<char*>(cspacePtrLUT2));

    deleteColorspaceLUTs();
    EXPECT_TRUE(tablesAbsent());
    EXPECT_EQ(ledger().unlocks, 2);
    EXPECT_EQ(ledger().frees, 2);
    EXPECT_TRUE(ledger().live.empty());

    deleteColorspaceLUTs();  // nothing left to release
    // The counts stay unchanged because the IDs were already zeroed by the first delete, so
    // nothing is handed back twice.
    EXPECT_EQ(ledger().unlocks, 2);
    EXPECT_EQ(ledger().frees, 2);
    EXPECT_EQ(ledger().badFrees, 0);
}

TEST(ColorspaceLUTs, DeletingTablesNeverCreatedDoesNothing) {
    EngineHost host;
    deleteColorspaceLUTs();
    EXPECT_EQ(ledger().unlocks, 0);
    EXPECT_EQ(ledger().frees, 0);
    EXPECT_EQ(ledger().badFrees, 0);
}

TEST(ColorspaceLUTs, SecondCreationReleasesTheFirstTables) {
    EngineHost host;
    ASSERT_EQ(createColorspaceLUTs(), noErr);
    ASSERT_EQ(createColorspaceLUTs(), noErr);
    // The second creation makes a new pair with allocations 3 and 4 and frees the first pair, so
    // only the current IDs stay live.
    EXPECT_EQ(ledger().allocations, 4);
    EXPECT_EQ(ledger().frees, 2);
    EXPECT_EQ(ledger().live.size(), 2u);
    EXPECT_EQ(ledger().live.count(cspaceBufferID_LUT2), 1u);
    EXPECT_EQ(ledger().live.count(cspaceBufferID_LUT3), 1u);
    // Entry 4096 is linear 1.0, so the freshly filled table holds exactly 255 there.
    EXPECT_EQ(cspacePtrLUT3[4096], 255.0f);
    deleteColorspaceLUTs();
    EXPECT_TRUE(ledger().live.empty());
    EXPECT_EQ(ledger().badFrees, 0);
}

// Whichever host call fails, the tables are absent afterwards, the failure
// is reported and every buffer obtained went back to the host.
TEST(ColorspaceLUTs, HostFailureLeavesTablesAbsentAndReported) {
    // failAllocationAt and failLockAt name the 1-based host call that fails, with 0 meaning none.
    // With createdBefore, the first creation already used calls 1 and 2, so 3 is the new attempt's
    // first allocation and 4 its second lock.
    struct Case { const char* what; int failAllocationAt, failLockAt; bool createdBefore; };
    const Case cases[] = {
        {"first allocation", 1, 0, false}, {"second allocation", 2, 0, false},
        {"first lock", 0, 1, false},       {"second lock", 0, 2, false},
        {"allocation after earlier tables", 3, 0, true},
        {"lock after earlier tables", 0, 4, true},
    };
    for (const Case& c : cases) {
        EngineHost host;
        if (c.createdBefore) {
            ASSERT_EQ(createColorspaceLUTs(), noErr) << c.what;
        }
        ledger().failAllocationAt = c.failAllocationAt;
        ledger().failLockAt = c.failLockAt;
        EXPECT_EQ(createColorspaceLUTs(), memFullErr) << c.what;
        EXPECT_TRUE(tablesAbsent()) << c.what;
        // An empty ledger means the earlier tables are gone as well as any half-made buffer.
        EXPECT_TRUE(ledger().live.empty()) << c.what;
        EXPECT_EQ(ledger().badFrees, 0) << c.what;
        // Zero switches the failure injection off, so the next creation on the same host must
        // succeed.
        ledger().failAllocationAt = ledger().failLockAt = 0;
        EXPECT_EQ(createColorspaceLUTs(), noErr) << c.what << ": a later attempt works";
    }
}

TEST(ColorspaceLUTs, NoBufferProcsMeansNoTables) {
    EngineHost host;
    // Without the host's buffer procedures nothing can be allocated, and creation reports
    // memFullErr as for a failed call.
    host.record().bufferProcs = nullptr;
    EXPECT_EQ(createColorspaceLUTs(), memFullErr);
    EXPECT_TRUE(tablesAbsent());
}

TEST(ColorspaceLUTs, InitForgetsTheTables) {
    EngineHost host;
    ASSERT_EQ(createColorspaceLUTs(), noErr);
    deleteColorspaceLUTs();
    // The nonzero ID planted after deletion shows that init clears the state itself rather than
    // relying on an earlier delete.
    cspaceBufferID_LUT2 = 7;
    initColorLUTs();
    EXPECT_TRUE(tablesAbsent());
}

TEST(ColorspaceLUTs, DecodingTableFollowsTheSrgbCurve) {
    EngineHost host;
    ASSERT_EQ(createColorspaceLUTs(), noErr);
    // Entry i holds gamma i/16. Entry 4080 is gamma 255, linear 1, and the last entry, 4096, is
    // gamma 256, just above 1.
    const float* lut2 = cspacePtrLUT2;
    EXPECT_EQ(lut2[0], 0.0f);
    EXPECT_NEAR(lut2[4080], 1.0f, 1.2e-7f);
    EXPECT_GT(lut2[4096], 1.0f);
    EXPECT_LT(lut2[4096], 1.01f);
    // Linear segment up to gamma 10.0164 (entry 160), power curve from 161.
    EXPECT_EQ(lut2[160], 10.0f * 0.000303527f);
    // Entry 161 is gamma 10.0625, past the break, so the linear formula no longer gives it.
    EXPECT_NE(lut2[161], 10.0625f * 0.000303527f);
    // The tolerance is relative, one part in a million, and shrinks to zero at entry 0, where the
    // reference is 0.
    for (int i = 0; i < kLUT2Entries; ++i)
        ASSERT_NEAR(lut2[i], srgbDecode(i / 16.0), 1e-6 * srgbDecode(i / 16.0)) << "entry " << i;
}

TEST(ColorspaceLUTs, EncodingTableFollowsTheSrgbCurve) {
    EngineHost host;
    ASSERT_EQ(createColorspaceLUTs(), noErr);
    // Entry i holds linear i/4096. Entry 4096 is 1.0, which encodes to 255, and entry 4097 lies
    // just past it.
    const float* lut3 = cspacePtrLUT3;
    EXPECT_EQ(lut3[0], 0.0f);
    EXPECT_NEAR(lut3[4096], 255.0f, 255.0f * 1.2e-7f);
    EXPECT_GT(lut3[4097], 255.0f);
    EXPECT_LT(lut3[4097], 255.1f);
    // Entry 12 is linear 12/4096 ≈ 0.00293, under the 0.0031308 break, so it is the input times
    // 3294.6.
    EXPECT_EQ(lut3[12], float(12 * 0.000244140625) * 3294.6f);  // linear segment
    // The tolerance is absolute, since encoded values span 0 to about 255.
    for (int i = 0; i < kLUT3Entries; ++i)
        ASSERT_NEAR(lut3[i], srgbEncode(i / 4096.0), 5e-5) << "entry " << i;
}

// With no tables, update must leave every field of the absent state as it was.
TEST(ColorspaceLUTs, UpdateSkipsAbsentTables) {
    EngineHost host;
    updateColorspaceLUTs();  // nothing to fill, nothing to crash on
    EXPECT_TRUE(tablesAbsent());
}

TEST(LUTLookups, InterpolateBetweenNeighbours) {
    EngineHost host;
    ASSERT_EQ(createColorspaceLUTs(), noErr);
    const float* lut2 = cspacePtrLUT2;
    const float* lut3 = cspacePtrLUT3;

    // gamToLinLUT multiplies its input by 16 to find a position in the decoding table and blends
    // the two neighbouring entries. linToGamLUT does the same with 4096 on the encoding table.
    EXPECT_EQ(gamToLinLUT(0.0f), 0.0f);
    EXPECT_EQ(gamToLinLUT(10.0f), lut2[160]);
    EXPECT_EQ(gamToLinLUT(10.0f), 10.0f * 0.000303527f);
    // 10.03 × 16 = 160.48, so the lookup falls between entries 160 and 161 with weight 0.48 on the
    // upper one. Exact equality pins the blend to this float expression.
    const float frac = 10.03f * 16.0f - 160.0f;
    EXPECT_EQ(gamToLinLUT(10.03f), (1.0f - frac) * lut2[160] + frac * lut2[161]);
    EXPECT_EQ(gamToLinLUT(255.0f), lut2[4080]);
    // 256 lands on the last entry, 4096. Next, -0.01 × 16 = -0.16, and because entry 0 is 0 the
    // blend reduces to -0.16 × entry 1.
    EXPECT_EQ(gamToLinLUT(256.0f), lut2[4096]);
    // Slightly negative input extrapolates from entries 0 and 1.
    EXPECT_FLOAT_EQ(gamToLinLUT(-0.01f), -0.16f * lut2[1]);

    EXPECT_EQ(linToGamLUT(0.0f), 0.0f);
    EXPECT_EQ(linToGamLUT(1.0f), lut3[4096]);
    EXPECT_EQ(linToGamLUT(0.5f), lut3[2048]);
    // 4097/4096 maps to the last encoding entry, just above linear 1.
    EXPECT_EQ(linToGamLUT(4097.0f / 4096.0f), lut3[4097]);
    EXPECT_NEAR(linToGamLUT(0.2f), srgbEncode(0.2), 0.01);
    EXPECT_NEAR(gamToLinLUT(100.5f), srgbDecode(100.5), 1e-5);
}

// lutLowerIndex needs no host or tables: it only turns a position into an index no greater than
// last.
TEST(LUTLookups, IndexStaysInsideTheTableForAnyFloat) {
    // 2147483648 and 4294967296 are 2^31 and 2^32, beyond int and unsigned range. 4095.5 down to
    // 4094.99 sit at and just below an index boundary.
    const float inputs[] = {kNaNF, -kNaNF, kInfF, -kInfF, kMaxF, -kMaxF, 4294967296.0f,
                            2147483648.0f, 1e10f, 4096.0f, 4095.5f, 4095.0f, 4094.99f,
                            -0.0f, -1.0f, 1e-45f};
    for (unsigned last : {4095u, 4096u, 255u}) {
        for (float t : inputs) {
            const unsigned idx = lutLowerIndex(t, last);
            EXPECT_LE(idx, last) << "t=" << t;
        }
    }
    // The index is rounded down, so 4094.99 gives 4094, not 4095.
    EXPECT_EQ(lutLowerIndex(4094.99f, 4095u), 4094u);
    // NaN goes to index 0 and infinity to last.
    EXPECT_EQ(lutLowerIndex(kNaNF, 4095u), 0u);
    EXPECT_EQ(lutLowerIndex(kInfF, 4095u), 4095u);
}

// The tables are copied into the middle of larger arrays whose margins hold
// NaN: a lookup that read a margin would return NaN even with weight 0.
TEST(LUTLookups, NeverReadOutsideTheTables) {
    EngineHost host;
    ASSERT_EQ(createColorspaceLUTs(), noErr);
    // 64 NaN entries guard each side of each copy.
    const int margin = 64;
    std::vector<float> guarded2(kLUT2Entries + 2 * margin, kNaNF);
    std::vector<float> guarded3(kLUT3Entries + 2 * margin, kNaNF);
    std::copy(cspacePtrLUT2, cspacePtrLUT2 + kLUT2Entries, guarded2.begin() + margin);
    std::copy(cspacePtrLUT3, cspacePtrLUT3 + kLUT3Entries, guarded3.begin() + margin);
    float* const real2 = cspacePtrLUT2;
    float* const real3 = cspacePtrLUT3;
    // Lookups read through these global pointers, so swapping them makes every lookup use the
    // guarded copies.
    cspacePtrLUT2 = guarded2.data() + margin;
    cspacePtrLUT3 = guarded3.data() + margin;

    // Finite inputs whose position in the table is finite, far outside the
    // callers' ranges.
    const float inputs[] = {-1e30f, -1e6f, -256.0f, -1.0f, -0.0f, 255.0f, 255.99f, 256.0f,
                            256.0001f, 257.0f, 4097.0f / 4096.0f, 2.0f, 1e6f, 1e30f,
                            2147483648.0f, 4294967296.0f, 1e-45f};
    for (float v : inputs) {
        // A NaN result would mean a margin entry took part in the blend.
        EXPECT_FALSE(std::isnan(gamToLinLUT(v))) << "gamToLinLUT(" << v << ")";
        EXPECT_FALSE(std::isnan(linToGamLUT(v))) << "linToGamLUT(" << v << ")";
    }
    // Non-finite inputs may give non-finite results, but must not fault.
    for (float v : {kNaNF, kInfF, -kInfF, kMaxF, -kMaxF}) {
        (void)gamToLinLUT(v);
        (void)linToGamLUT(v);
    }

    // The pointers are restored so the globals never point into the vectors once they go out of
    // scope.
    cspacePtrLUT2 = real2;
    cspacePtrLUT3 = real3;
    // The same on the host's exactly sized buffers, where an address
    // sanitizer sees any read past either end.
    for (float v : {kNaNF, -kNaNF, kInfF, -kInfF, kMaxF, -kMaxF, 1e30f, -1e30f, 256.5f}) {
        (void)gamToLinLUT(v);
        (void)linToGamLUT(v);
    }
}

}  // namespace
