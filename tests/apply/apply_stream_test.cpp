// The tool streams the document through the filter: its output must be
// the file the whole-image document gave (the engine's result on the whole
// image, written by the same writer), on every format and depth.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "engine_reference.h"
#include "filter_host.h"
#include "imagefile/image_io.h"
#include "tool_runner.h"


namespace {

using qhost::ColorModel;
using tooltest::ToolMessage;

const ParameterValues kGrade = {{1.3, 12.0, 0.7, 1.5, 0.8, 0.3, 0.6, 0.1}};
const char* const kGradeOptions =
    " --brightness 1.3 --contrast 12 --bright-adjust 0.7 --saturation 1.5"
    " --luminance-comp 0.8 --r-luma-coef 0.3 --g-luma-coef 0.6 --b-luma-coef 0.1";

// The sample photograph at the depth and colour model: 16-bit samples
// spread over the whole file range, floats as linear light.
qhost::ImageBuffer Photo(ColorModel model, int depth) {
    const qhost::ImageBuffer rgb = qhost::ReadImage(tooltest::kPhoto);
    qhost::ImageBuffer out = qhost::MakeImageBuffer(rgb.width, rgb.height, depth, model);
    const size_t pixels = size_t(rgb.width) * size_t(rgb.height);
    for (size_t i = 0; i < pixels; ++i) {
        const uint8_t* p = rgb.pixels.data() + i * size_t(rgb.channels());
        for (int c = 0; c < out.colorChannels; ++c) {
            const int v = model == ColorModel::Grey ? (p[0] * 3 + p[1] * 6 + p[2] + 5) / 10 : p[c];
            const size_t s = i * size_t(out.colorChannels) + size_t(c);
            if (depth == 8) out.pixels[s] = uint8_t(v);
            else if (depth == 16) out.samples<uint16_t>()[s] = uint16_t((v * 32768 + 127) / 255 - (v & 1));
            else out.samples<float>()[s] = float(v) / 255.0f * float(v) / 255.0f;
        }
    }
    return out;
}

// The whole-image document's result: the input read whole, the engine
// applied to it, written whole with what the input carries.
void WriteWholeImageResult(const std::string& in, const std::string& out) {
    qhost::ImageFileExtras extras;
    qhost::Document doc = qhost::MakeDocument(qhost::ReadImage(in, extras));
    qhost::Accounting accounting;
    qhost::FaultInjector faults;
    qhost::BufferSuite buffers(accounting, faults);
    ApplyEngineDirectly(doc, kGrade, buffers);
    qhost::ImageWriteOptions options;
    options.metadata = &extras.metadata;
    if (!extras.original16.empty()) options.original16 = &extras.original16;
    qhost::WriteImageAs(qhost::ImageFileFormatForPath(out), out, doc.image, out, options);
}

struct FormatCase {
    const char* extension;
    ColorModel model;
    int depth;
};

TEST(StreamedApply, OutputBytesMatchTheWholeImageDocument) {
    const FormatCase cases[] = {
        {".tif", ColorModel::RGB, 8},   {".tif", ColorModel::RGB, 16},  {".tif", ColorModel::RGB, 32},
        {".tif", ColorModel::Grey, 16}, {".png", ColorModel::RGB, 8},   {".png", ColorModel::RGB, 16},
        {".png", ColorModel::Grey, 8},  {".jpg", ColorModel::RGB, 8},   {".jpg", ColorModel::Grey, 8},
        {".ppm", ColorModel::RGB, 8},   {".pgm", ColorModel::Grey, 16}, {".pam", ColorModel::RGB, 16},
        {".pfm", ColorModel::RGB, 32},
    };
    for (const FormatCase& c : cases) {
        const std::string name = "stream_" + std::to_string(c.depth) + "_" + std::to_string(int(c.model));
        SCOPED_TRACE(name + c.extension);
        const std::string in = name + "_in" + c.extension;
        const std::string out = name + "_out" + c.extension;
        const std::string whole = name + "_whole" + c.extension;
        qhost::WriteImage(in, Photo(c.model, c.depth));
        std::remove(out.c_str());
        ASSERT_EQ(tooltest::RunTool("apply " + in + " " + out + kGradeOptions + " --quiet --fresh"), 0) << ToolMessage();
        WriteWholeImageResult(in, whole);
        EXPECT_TRUE(tooltest::ReadFile(out) == tooltest::ReadFile(whole));
    }
}


}  // namespace
