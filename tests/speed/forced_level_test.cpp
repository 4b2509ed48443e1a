// The level named in QUILLANTRIX_SIMD is the one in force from the start.
// CTest runs this with QUILLANTRIX_SIMD=baseline (and the level it expects
// in QUILLANTRIX_EXPECTED_SIMD); a plain run has nothing to check.
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/enhance_rows.h"

namespace {

TEST(ForcedLevel, TheEnvironmentChoosesTheLevelInForce) {
    const char* expected = std::getenv("QUILLANTRIX_EXPECTED_SIMD");
    if (expected == nullptr) GTEST_SKIP() << "run without a forced level";
    SimdLevel level;
    ASSERT_TRUE(parseSimdLevel(expected, level)) << expected;
    EXPECT_EQ(activeSimdLevel(), level) << "in force: " << simdLevelName(activeSimdLevel());
    EXPECT_EQ(&enhanceRowFunctions(), enhanceRowFunctionsFor(level));
}

}  // namespace
