// Filtering real photographs end to end: the built module loaded by the
// host with a recorded grade, and the quillantrix tool itself, compared
// pixel by pixel with the engine applied directly to the same pixels.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "engine_reference.h"
#include "filter_host.h"
#include "imagefile/image_io.h"
#include "plugin/host_result_codes.h"
#include "module/plugin_module.h"
#include "tool_runner.h"

namespace {

using qhost::ColorModel;
using qhost::Document;

using tooltest::kPhoto;
// The eight values follow the order of the keys in GradeDescriptor (brightness, contrast, bright
// adjust, saturation, luminance compensation, then the red, green and blue luma coefficients), and
// the same order as the command-line options in the TIFF test below.
const ParameterValues kGrade = {{1.3, 12.0, 0.7, 1.5, 0.8, 0.3, 0.6, 0.1}};
// The starting values of a --fresh run, against which the tool's output is compared when no grade
// options are given.
const ParameterValues kDefaults = {{1.0, 0.0, 0.75, 1.0, 1.0, 0.2126, 0.7152, 0.0722}};

// The photograph at the requested depth and colour model: 16-bit samples
// spread over the host's range, floats as linear light.
qhost::ImageBuffer Photo(ColorModel model, int depth) {
    qhost::ImageBuffer rgb = qhost::ReadImage(kPhoto);
    qhost::ImageBuffer out = qhost::MakeImageBuffer(rgb.width, rgb.height, depth, model);
    const size_t pixels = size_t(rgb.width) * size_t(rgb.height);
    for (size_t i = 0; i < pixels; ++i) {
        for (int c = 0; c < out.colorChannels; ++c) {
            const uint8_t* p = rgb.pixels.data() + i * size_t(rgb.channels());
            // Grey uses the rounded weighted sum (3R + 6G + B + 5) / 10 for each channel the
            // buffer has, so R = G = B = 100 gives (1000 + 5) / 10 = 100; otherwise channel c
            // takes the matching 8-bit sample.
            int v = model == ColorModel::Grey ? (p[0] * 3 + p[1] * 6 + p[2] + 5) / 10 : p[c];
            size_t s = i * size_t(out.colorChannels) + size_t(c);
            // The 16-bit case scales to 0..32768 and then subtracts 1 for odd inputs: 255 gives
            // 8355967 / 255 = 32768, minus 1 = 32767, and 128 gives 16448. The float case squares
            // the normalised value, so 128 becomes about 0.252.
            if (depth == 8) out.pixels[s] = uint8_t(v);
            else if (depth == 16) out.samples<uint16_t>()[s] = uint16_t((v * 32768 + 127) / 255 - (v & 1));
            else out.samples<float>()[s] = float(v) / 255.0f * float(v) / 255.0f;
        }
    }
    return out;
}

qhost::Descriptor GradeDescriptor(const ParameterValues& v) {
    const char* keys[8] = {"brgH", "conT", "bAdj", "satU", "lumC", "Rcoe", "Gcoe", "Bcoe"};
    qhost::Descriptor d;
    for (int i = 0; i < 8; ++i) d.items.push_back(qhost::DescriptorItem::Float(
        FourCC(*reinterpret_cast<const char(*)[5]>(keys[i])), v[size_t(i)]));
    return d;
}

struct PhotoCase {
    ColorModel model;
    int depth;
};

class PhotoThroughModule : public ::testing::TestWithParam<PhotoCase> {};

TEST_P(PhotoThroughModule, RecordedGradeMatchesTheEngine) {
    qhost::PluginModule module = qhost::PluginModule::Load(qhost::PluginModule::DefaultPath());
    qhost::FilterHost host(module.entry());
    Document doc = qhost::MakeDocument(Photo(GetParam().model, GetParam().depth));
    // expected is set from doc before Run, so the engine applied directly starts from the same
    // pixels the module will see.
    Document expected = doc;
    // The engine linked into this test and the one inside the module are
    // built from the same sources.
    ApplyEngineDirectly(expected, kGrade, host.buffers());
    // The grade comes only from the script, with the dialog not shown, so the run uses exactly
    // kGrade.
    host.SetScript(GradeDescriptor(kGrade), plugInDialogDontDisplay);
    qhost::RunOutcome outcome = host.Run(doc);
    ASSERT_EQ(outcome.result, noErr);
    // Exact equality, not a tolerance: the pixels must match bit for bit.
    EXPECT_TRUE(doc.image.pixels == expected.image.pixels);
    // Finish recorded the grade it used.
    std::optional<qhost::Descriptor> recorded = host.RecordedScript();
    ASSERT_TRUE(recorded.has_value());
    // Exact double comparison: the recorded descriptor must hold each value unchanged, at the same
    // index it was given in. at() throws if fewer than eight items were recorded.
    for (int i = 0; i < 8; ++i) EXPECT_EQ(recorded->items.at(size_t(i)).floatValue, kGrade[size_t(i)]);
    host.Unload();
    // The accounting is read after Unload, and each problem it lists becomes its own failure.
    for (const std::string& p : host.accounting().problems()) ADD_FAILURE() << p;
}

INSTANTIATE_TEST_SUITE_P(Depths, PhotoThroughModule,
                         ::testing::Values(PhotoCase{ColorModel::RGB, 8}, PhotoCase{ColorModel::RGB, 16},
                                           PhotoCase{ColorModel::RGB, 32}, PhotoCase{ColorModel::Grey, 8},
                                           PhotoCase{ColorModel::Grey, 16}, PhotoCase{ColorModel::Grey, 32}));

// Every run of the tool here starts from the defaults and draws no
// progress bar.
int RunTool(const std::string& args) { return tooltest::RunTool(args + " --quiet --fresh"); }

using tooltest::Exists;
using tooltest::ToolMessage;

// The engine applied directly to the pixels of the file.
qhost::ImageBuffer EngineResult(const std::string& in, const ParameterValues& values) {
    // The engine gets its own accounting and fault injector, with no host. Declared in this order,
    // buffers is built from the other two and destroyed before them.
    Document expected = qhost::MakeDocument(qhost::ReadImage(in));
    qhost::Accounting accounting;
    qhost::FaultInjector faults;
    qhost::BufferSuite buffers(accounting, faults);
    ApplyEngineDirectly(expected, values, buffers);
    return std::move(expected.image);
}

class PhotoThroughTool : public ::testing::TestWithParam<PhotoCase> {};

TEST_P(PhotoThroughTool, OutputMatchesTheEngineAtTheDefaults) {
    const PhotoCase& c = GetParam();
    const std::string ext = c.depth == 32 ? ".pfm" : ".pam";
    // Depth and model are both in the names, so no two cases share a file.
    const std::string in = "photo_in_" + std::to_string(c.depth) + std::to_string(int(c.model)) + ext;
    const std::string out = "photo_out_" + std::to_string(c.depth) + std::to_string(int(c.model)) + ext;
    qhost::WriteImage(in, Photo(c.model, c.depth));
    // A leftover output from an earlier run cannot make the read below pass.
    std::remove(out.c_str());
    ASSERT_EQ(RunTool("apply " + in + " " + out + " --tile 97x61"), 0) << ToolMessage();
    // Expected pixels come from the file as written, not from Photo, so any conversion made when
    // writing applies to both sides.
    const qhost::ImageBuffer expected = EngineResult(in, kDefaults);
    qhost::ImageBuffer got = qhost::ReadImage(out);
    EXPECT_EQ(got.depth, c.depth);
    EXPECT_EQ(got.colorChannels, expected.colorChannels);
    EXPECT_TRUE(got.pixels == expected.pixels);
}

// TIFF output is written strip by strip while the filter walks its tiles.
TEST(PhotoThroughToolToTiff, GradedOutputMatchesTheEngineAtEachDepth) {
    for (int depth : {8, 16, 32}) {
        // Each failure names the depth being run.
        SCOPED_TRACE(depth);
        const std::string in = "photo_tiff_in_" + std::to_string(depth) + ".tif";
        const std::string out = "photo_tiff_out_" + std::to_string(depth) + ".tif";
        qhost::WriteImage(in, Photo(ColorModel::RGB, depth));
        std::remove(out.c_str());
        // These option values are kGrade's, in its order.
        ASSERT_EQ(RunTool("apply " + in + " " + out +
                          " --tile 97x61 --brightness 1.3 --contrast 12 --bright-adjust 0.7 --saturation 1.5"
                          " --luminance-comp 0.8 --r-luma-coef 0.3 --g-luma-coef 0.6 --b-luma-coef 0.1"),
                  0)
            << ToolMessage();
        EXPECT_TRUE(qhost::ReadImage(out).pixels == EngineResult(in, kGrade).pixels);
    }
}

INSTANTIATE_TEST_SUITE_P(Depths, PhotoThroughTool,
                         ::testing::Values(PhotoCase{ColorModel::RGB, 8}, PhotoCase{ColorModel::RGB, 16},
                                           PhotoCase{ColorModel::RGB, 32}, PhotoCase{ColorModel::Grey, 8},
                                           PhotoCase{ColorModel::Grey, 16}, PhotoCase{ColorModel::Grey, 32}));

TEST(ToolFailures, OneLineReasonExitCodeAndNoOutput) {
    // An 8 x 8 CMYK image serves as an input the tool refuses and as a mask whose size does not
    // fit the photo.
    qhost::WriteImage("failures_cmyk.pam", qhost::MakeImageBuffer(8, 8, 8, ColorModel::CMYK));
    {
        std::ofstream truncated("failures_truncated.ppm", std::ios::binary);
        // The header promises 100 x 100 RGB samples (30000 bytes), but only 50 follow.
        truncated << "P6\n100 100\n255\n" << std::string(50, 'x');
    }
    {
        std::ofstream twice("failures_twice.pam", std::ios::binary);
        // The PAM header gives WIDTH twice.
        twice << "P7\nWIDTH 2\nWIDTH 1\nHEIGHT 1\nDEPTH 1\nMAXVAL 255\nENDHDR\n" << std::string(2, 'x');
    }
    // In these cases, command-line mistakes exit with 1, file problems with 2 and a plugin that
    // cannot be loaded with 3.
    struct Case {
        std::string args;
        int code;
        const char* message;
    } cases[] = {
        {"apply failures_twice.pam out.ppm", 2, "PAM header gives WIDTH twice"},
        {"apply missing.ppm out.ppm", 2, "missing.ppm"},
        {"apply failures_truncated.ppm out.ppm", 2, "truncated"},
        {"apply failures_cmyk.pam out.ppm", 2, "not available for a CMYK image"},
        {"apply " + kPhoto + " out.ppm --tile 0x5", 1, "--tile"},
        {"apply " + kPhoto + " out.ppm --selection 1,2,3", 1, "--selection"},
        // A selection outside the image is a mistake on the command line.
        {"apply " + kPhoto + " out.ppm --selection 400,0,100,100", 1, "does not lie within"},
        // A mask's problem names the mask.
        {"apply " + kPhoto + " out.ppm --mask failures_cmyk.pam", 2, "quillantrix: 'failures_cmyk.pam': the mask is 8x8"},
        {"apply " + kPhoto + " out.ppm --plugin missing.so", 3, "missing.so"},
        {"apply " + kPhoto + " out.pfm", 2, "out.pfm"},
        {"frobnicate", 1, ""},
    };
    for (const Case& c : cases) {
        // Removing the file first means the Exists check shows whether this run left output
        // behind.
        std::remove("out.ppm");
        EXPECT_EQ(RunTool(c.args), c.code) << c.args;
        std::string message = ToolMessage();
        // For "frobnicate" the expected text is empty, which find always matches, so only its exit
        // code is checked.
        EXPECT_NE(message.find(c.message), std::string::npos) << c.args << ": " << message;
        EXPECT_FALSE(Exists("out.ppm")) << c.args;
        EXPECT_FALSE(Exists("out.pfm")) << c.args;
    }
}

}  // namespace
