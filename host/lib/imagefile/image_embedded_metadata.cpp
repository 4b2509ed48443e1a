/*
 * Moves EXIF, XMP and IPTC between image files and plain byte blocks through exiv2.
 * ReadEmbeddedMetadata opens a file, keeps only the EXIF worth carrying and encodes each kind of
 * metadata into ImageMetadata. WriteEmbeddedMetadataToTiff decodes those blocks and merges them
 * into a TIFF whose pixels are already written, and PhotoshopIptcBlock wraps IPTC as a Photoshop
 * resource. Each entry point that uses exiv2 calls InitialiseOnce first, and every exiv2 exception
 * becomes a single line of text.
 */
#include "imagefile/image_embedded_metadata.h"

#include <algorithm>
#include <mutex>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <exiv2/exiv2.hpp>
#pragma GCC diagnostic pop

#include "imagefile/image_error.h"

#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

namespace qhost {

namespace {

void InitialiseOnce() {
    static std::once_flag once;
    // std::call_once runs the setup a single time, even when several threads use metadata at once.
    // Muting the log keeps exiv2 from printing on its own, because failures reach the caller
    // through the returned or thrown messages.
    std::call_once(once, [] {
        Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
        // The XMP parser is set up here, before any function below reads or writes an XMP packet.
        Exiv2::XmpParser::initialize();
    });
}

// IFD0 tags that describe how the source file lays out its pixels, or that
// hold blocks carried on their own (profile, XMP, IPTC, Photoshop
// resources): none of them belongs in the EXIF of another file.
bool IsLayoutOrBlockTag(uint16_t tag) {
    static const uint16_t kTags[] = {
        0x00fe, 0x00ff, 0x0100, 0x0101, 0x0102, 0x0103, 0x0106, 0x0107, 0x0108, 0x0109, 0x010a,
        0x0111, 0x0115, 0x0116, 0x0117, 0x0118, 0x0119, 0x011a, 0x011b, 0x011c, 0x0122, 0x0123,
        0x0124, 0x0125, 0x0128, 0x012d, 0x013d, 0x013e, 0x013f, 0x0140, 0x0142, 0x0143, 0x0144,
        0x0145, 0x0146, 0x014a, 0x014c, 0x0152, 0x0153, 0x0154, 0x0155, 0x0156, 0x015b, 0x0200,
        0x0201, 0x0202, 0x0203, 0x0205, 0x0206, 0x0207, 0x0208, 0x0209, 0x0211, 0x0212, 0x0213,
        0x0214, 0x02bc, 0x83bb, 0x8649, 0x8773,
    };
    // A linear search over the small table, run once for each tag of the Image group.
    return std::find(std::begin(kTags), std::end(kTags), tag) != std::end(kTags);
}

// The EXIF worth carrying to another file: the layout of the source, its
// thumbnail (which would show the image as it was before filtering) and
// any further images are left out.
Exiv2::ExifData CarriedExif(const Exiv2::ExifData& all) {
    Exiv2::ExifData carried;
    for (const Exiv2::Exifdatum& datum : all) {
        const std::string group = datum.groupName();
        // compare(0, 8, ...) matches a prefix, so every group whose name starts with SubImage is
        // skipped. A shorter group name compares unequal and is kept.
        if (group == "Thumbnail" || group.compare(0, 8, "SubImage") == 0 || group == "Image2" ||
            group == "Image3")
            continue;
        // Only tags of the Image group are checked against the list. The same tag numbers in any
        // other group are carried.
        if (group == "Image" && IsLayoutOrBlockTag(datum.tag())) continue;
        carried.add(datum);
    }
    return carried;
}

std::string ExivMessage(const std::exception& e) {
    std::string text = e.what();
    // Every byte below 0x20 becomes a space, so an exiv2 message such as "bad\ndata" stays on one
    // line as "bad data".
    std::replace_if(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; }, ' ');
    return text;
}

}  // namespace

std::string ReadEmbeddedMetadata(const std::string& path, ImageMetadata& metadata) {
    InitialiseOnce();
    try {
        Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(path, false);
        image->readMetadata();
        // Only the filtered subset is encoded, always in little-endian order, whatever the byte
        // order of the source.
        const Exiv2::ExifData exif = CarriedExif(image->exifData());
        // When nothing is carried, metadata.exif keeps what the caller passed in.
        if (!exif.empty()) {
            Exiv2::Blob blob;
            Exiv2::ExifParser::encode(blob, Exiv2::littleEndian, exif);
            metadata.exif.assign(blob.begin(), blob.end());
        }
        metadata.xmp = image->xmpPacket();
        if (!image->iptcData().empty()) {
            const Exiv2::DataBuf iptc = Exiv2::IptcParser::encode(image->iptcData());
            metadata.iptc.assign(iptc.pData_, iptc.pData_ + iptc.size_);
        }
    } catch (const std::exception& e) {
        // Any exception clears all three blocks, so a partial result (for example EXIF read but
        // IPTC failing) is never returned. The caller still gets the message and keeps the pixels.
        metadata.exif.clear();
        metadata.xmp.clear();
        metadata.iptc.clear();
        return "its EXIF, XMP and IPTC metadata could not be read (" + ExivMessage(e) + ")";
    }
    // An empty string means nothing was left out.
    return {};
}

void WriteEmbeddedMetadataToTiff(const std::string& path, const ImageMetadata& metadata,
                                 const std::string& displayName) {
    // With nothing to carry, the function returns before exiv2 is touched, and the TIFF is not
    // reopened.
    if (!metadata.carriesExifXmpOrIptc()) return;
    InitialiseOnce();
    try {
        Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(path, false);
        image->readMetadata();
        // The file's own tags stay; the carried ones are added over them.
        Exiv2::ExifData merged = image->exifData();
        if (!metadata.exif.empty()) {
            Exiv2::ExifData carried;
            Exiv2::ExifParser::decode(carried, metadata.exif.data(), uint32_t(metadata.exif.size()));
            for (const Exiv2::Exifdatum& datum : carried) {
                const Exiv2::ExifKey key(datum.key());
                auto existing = merged.findKey(key);
                // ExifData::add appends, so the existing datum is erased first. A key present in
                // both ends up once, with the carried value.
                if (existing != merged.end()) merged.erase(existing);
                merged.add(datum);
            }
        }
        image->setExifData(merged);
        if (!metadata.iptc.empty()) {
            Exiv2::IptcData iptc;
            // A decode that does not return 0 is skipped without throwing, and the file's own IPTC
            // stays.
            if (Exiv2::IptcParser::decode(iptc, metadata.iptc.data(), uint32_t(metadata.iptc.size())) == 0)
                image->setIptcData(iptc);
        }
        if (!metadata.xmp.empty()) {
            image->setXmpPacket(metadata.xmp);
            // With true, exiv2 writes the packet text as given instead of rebuilding it from
            // parsed XMP data.
            image->writeXmpFromPacket(true);
        }
        // All the changes made above reach the file here, in one call.
        image->writeMetadata();
    } catch (const std::exception& e) {
        // The message names displayName, not path.
        throw ImageFileError::Problem(displayName, "cannot write the metadata: " + ExivMessage(e));
    }
}

std::vector<uint8_t> PhotoshopIptcBlock(const std::vector<uint8_t>& iptc) {
    InitialiseOnce();
    Exiv2::IptcData data;
    // Empty input, or IPTC that fails to decode, gives an empty block instead of an exception.
    if (iptc.empty() || Exiv2::IptcParser::decode(data, iptc.data(), uint32_t(iptc.size())) != 0) return {};
    // A null buffer of size 0 means the block is built fresh and holds only the IPTC record.
    const Exiv2::DataBuf block = Exiv2::Photoshop::setIptcIrb(nullptr, 0, data);
    return std::vector<uint8_t>(block.pData_, block.pData_ + block.size_);
}

}  // namespace qhost
