// Prepare's memory estimate and how it lowers the host's maxSpace.
#include <gtest/gtest.h>

#include "host_fixture.h"
#include "plugin/host_result_codes.h"

namespace {

struct EstimateCase {
    VRect filter;
    int16_t planes;
    bool mask;
    int32_t offered;
    int32_t expectedMaxSpace;
};

class MemoryEstimate : public PluginHostTest, public ::testing::WithParamInterface<EstimateCase> {};

TEST_P(MemoryEstimate, LowersMaxSpaceOnlyWhenTheHostOffersMore) {
    const EstimateCase& c = GetParam();
    qhost::Document doc = PatternDocument(2000, 2000, qhost::ColorModel::RGB, 8);
    host->Attach(doc);
    FilterRecord& r = host->record();
    r.bigDocumentData->filterRect32 = c.filter;
    r.filterRect = Rect16{int16_t(c.filter.top), int16_t(c.filter.left), int16_t(c.filter.bottom),
                          int16_t(c.filter.right)};
    r.planes = c.planes;
    uint8_t maskByte = 0;
    r.maskData = c.mask ? &maskByte : nullptr;
    r.maxSpace = c.offered;
    ASSERT_EQ(host->Call(filterSelectorPrepare), noErr);
    EXPECT_EQ(r.maxSpace, c.expectedMaxSpace);
    EXPECT_EQ(r.bufferSpace, 0);
    host->Detach();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MemoryEstimate,
    ::testing::Values(
        // 1000 x 300 on three planes plus a mask: 256 x 256 x 4 x 2 + 464024.
        EstimateCase{{0, 0, 300, 1000}, 3, true, 10000000, 988312},
        EstimateCase{{0, 0, 300, 1000}, 3, true, 988312, 988312},
        EstimateCase{{0, 0, 300, 1000}, 3, true, 500000, 500000},
        // Extents up to 256 count as they are; 257 becomes 256.
        EstimateCase{{0, 0, 100, 50}, 3, false, 10000000, 100 * 50 * 3 * 2 + 464024},
        EstimateCase{{0, 0, 257, 257}, 1, false, 10000000, 256 * 256 * 1 * 2 + 464024},
        // A negative extent compares as a huge unsigned number: 256.
        EstimateCase{{10, 10, 0, 0}, 3, false, 10000000, 256 * 256 * 3 * 2 + 464024}));

}  // namespace
