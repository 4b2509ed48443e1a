// The host's image loading on any file content (TIFF, PNG, JPEG and the
// netpbm formats, chosen by the content), with the metadata: an image whose
// buffer is consistent, or ImageFileError, nothing else.
#include <string>

#include "fuzz_input.h"
#include "imagefile/image_io.h"
#include "scratch_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const ScratchFile file("image");
    if (!file.write(data, size)) return 0;
    try {
        qhost::ImageFileExtras extras;
        const qhost::ImageBuffer image = qhost::ReadImage(file.path(), extras);
        FUZZ_CHECK(qhost::ImageBufferProblem(image).empty());
        FUZZ_CHECK(extras.original16.empty() || extras.original16.size() == image.sampleCount());
    } catch (const qhost::ImageFileError&) {
    }
    return 0;
}
