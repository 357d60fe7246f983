#pragma once
// The helpers the image surface, its GDI+ bridge and every reader and writer share. The module
// keeps no state between calls.

#include "imaging/ByteArray.h"
#include "imaging/ByteView.h"
#include "imaging/LongView.h"
#include "platform/ole_picture.h"
#include "platform/wintypes.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

class c32bppDIB;

namespace modParsers {

enum GrayScaleFormula : int32_t {
    gsfNone = -1,
    gsfBT601 = 0,
    gsfBT709 = 1,
    gsfEqual = 2,
    gsfRedHeavy = 3,
    gsfGreenHeavy = 4,
    gsfBlueHeavy = 5,
    gsfRedGreen = 6,
    gsfGreenBlue = 7,
};

// Shape of the region CreateRegion builds from the alpha channel.
enum RegionStyle : int32_t {
    rsBoundingBox = 0,
    rsScanLineSpans = 1,
    rsOpaqueRuns = 2,
};

// Bytes of one DWORD-aligned row; -1 when the row size does not fit in 32 bits (the caller's
// operation then fails).
int32_t ScanlineBytes(uint8_t bitsPerPixel, int32_t width);
int32_t SwapLongBytes(int32_t value);
bool IsDllExportAvailable(const std::string& library, const std::string& entry);
// The system-wide alpha classifier over a two-dimensional view of rows of B, G, R, A pixels.
// AlphaKind -1 on entry means "no alpha" without a scan; it ends as 1, 6 or 7.
void ValidateAlphaChannel(ByteView& pixels, bool Fix, bool& HasAlpha, int32_t& AlphaKind);
// The fix ValidateAlphaChannel makes for an outcome, applied to any pixels: AlphaKind 1 sets every
// alpha byte to 255, 6 premultiplies, anything else leaves the pixels alone.
void FixAlphaChannel(ByteView& pixels, int32_t AlphaKind);
void GetGrayscaleWeights(int32_t formula, float& red, float& green, float& blue);

// UseUnicode False lets the routine choose: wide calls when the desktop window is a Unicode
// window, else the narrow calls with the name in the system code page.
// For writing, the handle writes a replacement that reaches the file only through
// FinishWrittenFile.
winstub::FileHandle OpenFileHandle(const std::string& fileName, bool ForReading, bool UseUnicode);
// Closes a handle OpenFileHandle opened for writing. Only a complete file whose flush, close and
// replacement succeed takes the place of the old one (True); otherwise the old file stays as it
// was and nothing new is left behind.
bool FinishWrittenFile(winstub::FileHandle file, bool complete);
bool DeleteFileForced(const std::string& fileName, bool UseUnicode);
bool FileExists(const std::string& fileName, bool UseUnicode);

// A picture decoded by the system picture loader from length bytes at element start; none for
// bytes it does not decode and for a range that leaves the array.
winstub::IPicturePtr ArrayToStdPicture(const std::vector<uint8_t>& bytes, int32_t start, int32_t length);
winstub::IPicturePtr ArrayToStdPicture(std::span<const uint8_t> bytes, int32_t start, int32_t length);
// The picture does not own the handle: releasing it leaves the handle with its owner. Types:
// 1 bitmap, 2 metafile, 3 icon, 4 enhanced metafile.
winstub::IPicturePtr HandleToStdPicture(uint32_t handle, int32_t pictureType);

winstub::HRGN BuildAlphaRegion(c32bppDIB& image, RegionStyle shape);
winstub::HRGN BuildRegionFromRects(std::vector<winstub::RECT>& rects, int32_t first, int32_t last,
                                   int32_t left, int32_t width);
winstub::HRGN BuildRegionInChunks(std::vector<winstub::RECT>& rects, int32_t last, int32_t left,
                                  int32_t width);

// Views over memory they do not own; address nullptr detaches. One dimension: count elements.
// Two dimensions: rowBytes x rows (bytes) or pixels x rows (32-bit elements).
void OverlayByteArray(ByteView& view, uint8_t* address, size_t count);
void OverlayByteArray(ByteView& view, uint8_t* address, size_t rowBytes, size_t rows);
void OverlayLongArray(LongView& view, uint32_t* address, size_t count);
void OverlayLongArray(LongView& view, uint32_t* address, size_t pixelsPerRow, size_t rows);

// Data bytes of an array (0 without data); dimensionCount receives its rank.
int64_t GetArrayInfo(const ByteArray& array, int32_t* dimensionCount = nullptr);
int64_t GetArrayInfo(const std::vector<uint8_t>& array, int32_t* dimensionCount = nullptr);
// Whether the array currently holds data.
bool ReadLongAt(const ByteArray& array);
bool ReadLongAt(const std::vector<uint8_t>& array);

} // namespace modParsers
