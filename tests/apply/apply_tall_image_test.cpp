// An image far larger than what the process may hold is graded all the
// same: the tool streams it through the filter.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "tool_runner.h"

#if !defined(_WIN32)
#include <sys/wait.h>
#endif

namespace {

using tooltest::ToolMessage;

#if !defined(_WIN32)
// The rows of the pattern image below: they repeat every 256 rows.
void WritePattern(const std::string& path, int32_t width, int32_t height) {
    std::ofstream file(path, std::ios::binary);
    file << "P6\n" << width << " " << height << "\n255\n";
    std::vector<char> row(size_t(width) * 3);
    for (int32_t y = 0; y < height; ++y) {
        for (size_t i = 0; i < row.size(); ++i) row[i] = char((i * 7 + size_t(y) * 3) & 0xff);
        file.write(row.data(), std::streamsize(row.size()));
    }
}

// A tall image (3000 x 16000, 8-bit RGB: 144 MB) graded by a process that
// may not map more than 200 MB: the image held whole once, with the tool's
// own code and libraries, would not fit. (Thread stacks and the allocator's
// arenas are kept small, so that what the limit counts is what the tool
// holds, on a machine of any number of processors.)
TEST(StreamedApply, ATallImageIsGradedInLittleMemory) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer's shadow memory does not fit an address-space limit";
#endif
    const int32_t width = 3000, height = 16000;
    const std::string in = "stream_tall_in.ppm", out = "stream_tall_out.ppm";
    const std::string period = "stream_period_in.ppm", periodOut = "stream_period_out.ppm";
    WritePattern(in, width, height);
    WritePattern(period, width, 256);
    std::remove(out.c_str());
    const std::string tool = std::string(QUILLANTRIX_BIN_DIR) + "/quillantrix";
    const std::string command = "ulimit -v 204800 && ulimit -s 1024 && MALLOC_ARENA_MAX=2 " + tool + " apply " + in + " " + out +
                                " --contrast 20 --quiet --fresh 2>" + tooltest::TestName() + ".stderr.txt";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << ToolMessage();
    ASSERT_EQ(tooltest::RunTool("apply " + period + " " + periodOut + " --contrast 20 --quiet --fresh"), 0);
    // Every row came out whole and in its place: the same as the row of
    // the small image that holds the same pixels.
    const std::string header = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
    const std::string periodHeader = "P6\n" + std::to_string(width) + " 256\n255\n";
    const std::string result = tooltest::ReadFile(out);
    const std::string rows = tooltest::ReadFile(periodOut);
    const size_t rowBytes = size_t(width) * 3;
    ASSERT_EQ(result.size(), header.size() + rowBytes * size_t(height));
    ASSERT_EQ(rows.size(), periodHeader.size() + rowBytes * 256);
    EXPECT_EQ(result.compare(0, header.size(), header), 0);
    size_t mismatched = 0;
    for (int32_t y = 0; y < height; ++y)
        mismatched += result.compare(header.size() + size_t(y) * rowBytes, rowBytes, rows,
                                     periodHeader.size() + size_t(y % 256) * rowBytes, rowBytes) != 0;
    EXPECT_EQ(mismatched, 0u);
    for (const std::string& file : {in, out, period, periodOut}) std::remove(file.c_str());
}
#endif

}  // namespace
