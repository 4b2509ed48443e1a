// Files as cameras and editors leave them, made here with the libraries
// themselves: a colour profile, resolution, EXIF, XMP and IPTC, descriptive
// TIFF tags and PNG chunks, compressed TIFF, several pages, and the
// damaged layouts other readers refuse.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "image/image_buffer.h"

namespace imageio_test {

// A small but well-formed RGB display profile (header and an empty tag
// table), distinct per seed.
std::vector<uint8_t> TestIccProfile(uint8_t seed = 1);

// The EXIF, XMP and IPTC every tagged fixture carries (added with exiv2):
// Exif.Photo.ExposureTime 1/250, Exif.Photo.FNumber 28/10,
// Exif.Photo.DateTimeOriginal, Exif.Image.Make "Quillcam", Exif.Image.Model,
// Exif.Image.Orientation `orientation`, GPS latitude, Xmp.dc.creator,
// Iptc.Application2.Keywords "harbour".
void AddCameraMetadata(const std::string& path, uint16_t orientation = 1);

// A tagged 8-bit RGB TIFF: the pattern image, the profile, 300 dpi, Artist,
// Copyright, DateTime, white point and primaries, camera metadata, in the
// given compression (libtiff's code) with a horizontal predictor where it
// applies.
void MakeTaggedTiff(const std::string& path, uint16_t compression, int depth = 8);
// A tagged PNG: the profile, 2835 pixels per metre, gAMA, cHRM, a tEXt
// and an iTXt chunk, camera metadata (EXIF as eXIf).
void MakeTaggedPng(const std::string& path);
// A JPEG at quality 85 with the profile, 72 dpi and camera metadata with
// orientation 6 (rotate 90 degrees to display).
void MakeTaggedJpeg(const std::string& path);
// Two 16 x 8 greyscale pages.
void MakeTwoPageTiff(const std::string& path);
// 8 x 64 greyscale whose RowsPerStrip says 1 while one strip offset and
// count cover all 64 rows.
void MakeStripCountMismatchTiff(const std::string& path);
// Planar RGB, one strip per plane, with two strip offsets and counts for
// three planes.
void MakeShortPlanarTiff(const std::string& path);
// A 16-bit RGB TIFF whose samples are the given file values.
void MakeTiff16(const std::string& path, int32_t width, int32_t height, const std::vector<uint16_t>& samples);

}  // namespace imageio_test
