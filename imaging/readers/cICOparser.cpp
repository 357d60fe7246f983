// ICO and CUR reader.

#include "imaging/readers/cICOparser.h"

#include "imaging/c32bppDIB.h"
#include "imaging/c32bppDIBInternals.h"
#include "imaging/readers/HostAlpha.h"
#include "imaging/readers/cPNGparser.h"
#include "platform/gdi_bitmap.h"
#include "platform/gdi_dc.h"
#include "platform/user32_icon.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

using namespace winstub;

namespace {

// The directory header is three 16-bit words, read at offsets 0, 2 and 4: reserved, type and entry
// count.
constexpr int64_t directoryHeaderBytes = 6;
// Each entry holds four bytes (width, height, colour count, reserved), two words (planes, bit
// count) and two dwords (size, offset), read at offsets 0 to 12 of the entry.
constexpr int64_t directoryEntryBytes = 16;
// Equals sizeof(BITMAPINFOHEADER), as the static_assert in DecodeBmpEntry checks, and is the
// smallest header size LocateColorBits accepts.
constexpr int64_t infoHeaderBytes = 40;
// The reader's own marks stored in wPlanes by ReadDirectory and ValidatePngEntry; IsIconPNG tests
// for planesPng, whatever the file's planes field held.
constexpr uint16_t planesBmp = 1;
constexpr uint16_t planesPng = 255;
// "DR" of "IHDR", where a BMP header holds its bit count.
constexpr uint16_t pngMarker = 0x5244;
// Used for the width or height when the caller asks for less than 1.
constexpr int32_t defaultWantedSize = 32;
// An entry's size bytes cannot describe more.
constexpr int32_t largestIconSide = 256;
// ValidatePngEntry compares the first eight bytes of an entry with this before it reads any IHDR
// field.
constexpr std::array<uint8_t, 8> pngSignature = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};

// Bytes of a 4-byte-aligned row.
int64_t rowBytes(int64_t bitsPerPixel, int64_t width)
{
    // Rounds the bit count up to a multiple of 32 bits: 24 bpp at width 5 gives (120 + 31) & ~31 =
    // 128 bits, so 16 bytes; 1 bpp at width 20 gives 32 bits, so 4 bytes.
    return ((bitsPerPixel * width + 31) & ~int64_t(31)) / 8;
}

// The inverse of the 0-means-256 rule used by Width and Height; callers pass only sides from 1 to
// 256.
uint8_t sizeByte(int32_t side)
{
    return side == largestIconSide ? 0 : uint8_t(side);
}

// A 1-bpp DIB header with its two-colour table.
struct MonochromeInfo {
    // Laid out as a header followed at once by two colours, so it can be passed to GetDIBits as a
    // BITMAPINFO with a two-entry table.
    BITMAPINFOHEADER header;
    RGBQUAD colors[2];
};

} // namespace

// Index is 1-based. A debug build stops at the assert; otherwise a bad index just returns false,
// and each caller answers 0 or false.
bool cICOparser::validIndex(int32_t Index) const
{
    const bool valid = Index >= 1 && Index <= IconCount();
    assert(valid && "icon entry number out of range");
    return valid;
}

int32_t cICOparser::Height(int32_t Index) const
{
    if (!validIndex(Index))
        return 0;
    return entry(Index).bHeight == 0 ? largestIconSide : entry(Index).bHeight;
}

int32_t cICOparser::Width(int32_t Index) const
{
    if (!validIndex(Index))
        return 0;
    return entry(Index).bWidth == 0 ? largestIconSide : entry(Index).bWidth;
}

bool cICOparser::IsIconPNG(int32_t Index) const
{
    return validIndex(Index) && entry(Index).wPlanes == planesPng;
}

int32_t cICOparser::bitDepth(int32_t Index) const
{
    return validIndex(Index) ? entry(Index).wBitCount : 0;
}

int32_t cICOparser::IconCount() const
{
    // Bounded by both the header's count and the entries actually held, so a negative count, or a
    // count left at 0 by a failed handle conversion, gives 0.
    return std::min<int32_t>(std::max<int32_t>(m_Header.idCount, 0), int32_t(m_Entries.size()));
}

int32_t cICOparser::ColorCount(int32_t Index) const
{
    // Only palette depths (8 bits or fewer) have a colour table; with no stream loaded, contains
    // fails and the answer is 0.
    if (!validIndex(Index) || entry(Index).wBitCount > 8 || !m_Stream.contains(entry(Index).dwImageOffset, 1))
        return 0;
    const IconDirEntry& e = entry(Index);
    // The byte at the image offset is the low byte of the header size.
    const int64_t count =
        (int64_t(e.dwBytesInRes) - ColorBitsSize(Index) - MaskBitsSize(Index) - m_Stream.byteAt(e.dwImageOffset)) / 4;
    // Sizes from a damaged directory can give a huge or negative count; clamping keeps the
    // narrowing defined.
    return int32_t(std::clamp<int64_t>(count, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

bool cICOparser::LocateColorBits(int32_t Index, int64_t& offset) const
{
    if (!validIndex(Index))
        return false;
    const IconDirEntry& e = entry(Index);
    if (!m_Stream.contains(e.dwImageOffset, 4))
        return false;
    const int64_t headerSize = m_Stream.dwordAt(e.dwImageOffset);
    // A header smaller than a BITMAPINFOHEADER, or larger than the entry itself, cannot describe
    // the entry.
    if (headerSize < infoHeaderBytes || headerSize > e.dwBytesInRes)
        return false;
    // A short colour table holds ColorCount entries, as the header announces to the system call;
    // otherwise the table is full.
    const int32_t bits = e.wBitCount;
    const int32_t colors = ColorCount(Index);
    int64_t table = 0;
    // Example: 4 bpp with 10 colours gives a 40-byte table; with 16 colours the first test fails
    // and the full table of 16 x 4 = 64 bytes is used; 16, 24 and 32 bpp get no table.
    if (bits <= 8 && colors > 0 && colors < (int32_t(1) << bits))
        table = int64_t(colors) * 4;
    else if (bits < 16)
        table = (int64_t(1) << bits) * 4;
    // Example: an image at offset 22 with a 40-byte header and a 64-byte table has its bits at
    // 126.
    offset = int64_t(e.dwImageOffset) + headerSize + table;
    return true;
}

int32_t cICOparser::ColorByteOffset(int32_t Index) const
{
    int64_t offset = 0;
    // A position that cannot be found and one beyond the 32-bit range both answer 0.
    if (!LocateColorBits(Index, offset) || offset > std::numeric_limits<int32_t>::max())
        return 0;
    return int32_t(offset);
}

int64_t cICOparser::ColorBitsSize(int32_t Index) const
{
    return rowBytes(bitDepth(Index), Width(Index)) * Height(Index);
}

int64_t cICOparser::MaskBitsSize(int32_t Index) const
{
    return rowBytes(1, Width(Index)) * Height(Index);
}

int64_t cICOparser::MaskByteOffset(int32_t Index) const
{
    if (!validIndex(Index))
        return 0;
    // The AND mask fills the last MaskBitsSize bytes of the entry.
    return int64_t(entry(Index).dwImageOffset) + entry(Index).dwBytesInRes - MaskBitsSize(Index);
}

bool cICOparser::LoadStream(std::vector<uint8_t>& in, int32_t desiredWidth, int32_t desiredHeight, c32bppDIB* host,
                            int32_t& streamOffset, int32_t& streamLength, int32_t& icoBitDepth,
                            uint32_t* GlobalToken)
{
    const int64_t arraySize = int64_t(in.size());
    // A negative offset or length, or an offset past the array, is refused before any view is
    // made.
    if (streamOffset < 0 || streamOffset > arraySize || streamLength < 0)
        return false;
    // A length of 0 means everything from the offset to the array's end, and the caller's
    // streamLength is updated to that length.
    if (streamLength == 0) {
        if (arraySize - streamOffset > std::numeric_limits<int32_t>::max())
            return false;
        streamLength = int32_t(arraySize - streamOffset);
    }
    if (int64_t(streamOffset) + streamLength > arraySize)
        return false;

    // The view lies over the caller's vector, so ReadDirectory and DecodeBmpEntry write their
    // header patches straight into it. It is cleared before every return, which is why ColorCount
    // and ColorByteOffset answer 0 outside this call.
    m_Stream = StreamView(in.data() + streamOffset, streamLength);
    bool result = false;
    try {
        result = ReadDirectory();
    } catch (...) {
        result = false;
    }
    // Without a host, only the directory is read, and the result says whether the bytes form an
    // icon or cursor directory.
    if (!result || !host) {
        m_Stream = StreamView();
        return result;
    }

    try {
        const int32_t wantedWidth = desiredWidth < 1 ? defaultWantedSize : desiredWidth;
        const int32_t wantedHeight = desiredHeight < 1 ? defaultWantedSize : desiredHeight;
        // The caller's icoBitDepth is the depth that SelectBestEntry scores entries against.
        const int32_t chosen = SelectBestEntry(wantedWidth, wantedHeight, icoBitDepth);
        if (chosen != 0 && IsIconPNG(chosen)) {
            const IconDirEntry& e = entry(chosen);
            // The PNG loader takes the whole array, so the entry's offset is moved from
            // stream-relative to array-relative.
            const int64_t start = int64_t(streamOffset) + e.dwImageOffset;
            cPNGparser png;
            // Only the PNG path replaces the result. After a BMP entry, the result stays true from
            // the directory, and a failed decode shows only as a host with no image.
            result = start <= std::numeric_limits<int32_t>::max() &&
                     png.LoadStream(in, *host, int32_t(start), int32_t(e.dwBytesInRes), GlobalToken);
            if (host->Handle())
                c32bppDIBInternals::ImageType(*host, itcIconPng);
        } else if (chosen != 0) {
            DecodeBmpEntry(chosen, *host);
        }
    } catch (...) {
        // The entry was taken as an icon but could not be decoded.
        host->DestroyDIB();
    }
    m_Stream = StreamView();
    return result;
}

bool cICOparser::ReadDirectory()
{
    // Cleared first, so a directory that fails part way leaves no entries from an earlier stream.
    m_Header = IconDirHeader{};
    m_Entries.clear();
    const int64_t length = m_Stream.size();
    if (length < directoryHeaderBytes)
        return false;
    m_Header.idReserved = int16_t(m_Stream.wordAt(0));
    m_Header.idType = int16_t(m_Stream.wordAt(2));
    m_Header.idCount = int16_t(m_Stream.wordAt(4));
    // Type 1 is an icon and type 2 a cursor; any other type, or a nonzero reserved word, is
    // refused.
    if (m_Header.idCount < 1 || m_Header.idReserved != 0 || m_Header.idType < 1 || m_Header.idType > 2)
        return false;
    const int64_t count = m_Header.idCount;
    if (directoryHeaderBytes + directoryEntryBytes * count > length)
        return false;

    m_Entries.resize(size_t(count));
    // Every entry must lie inside the stream before anything is read or written at its offset.
    bool valid = true;
    // Adds up in 64 bits. At most 32767 entries of under 4 GiB each cannot overflow it, and the
    // sum of the directory and every entry must fit in the stream.
    uint64_t total = uint64_t(directoryHeaderBytes + directoryEntryBytes * count);
    for (int64_t i = 0; i < count; ++i) {
        const int64_t at = directoryHeaderBytes + directoryEntryBytes * i;
        IconDirEntry& e = m_Entries[size_t(i)];
        e.bWidth = m_Stream.byteAt(at);
        e.bHeight = m_Stream.byteAt(at + 1);
        e.bColorCount = m_Stream.byteAt(at + 2);
        e.bReserved = m_Stream.byteAt(at + 3);
        e.wPlanes = m_Stream.wordAt(at + 4);
        e.wBitCount = m_Stream.wordAt(at + 6);
        e.dwBytesInRes = m_Stream.dwordAt(at + 8);
        e.dwImageOffset = m_Stream.dwordAt(at + 12);
        total += e.dwBytesInRes;
        // The 16-byte minimum keeps the word read at offset 14 of the entry, in the next loop,
        // inside the stream.
        if (e.dwBytesInRes < directoryEntryBytes ||
            uint64_t(e.dwImageOffset) + e.dwBytesInRes > uint64_t(length))
            valid = false;
    }
    if (!valid || total > uint64_t(length))
        return false;

    for (int32_t i = 1; i <= int32_t(count); ++i) {
        IconDirEntry& e = entry(i);
        // Each entry starts as BMP data; ValidatePngEntry changes the mark to PNG.
        e.wPlanes = planesBmp;
        // Offset 14 is biBitCount in a BITMAPINFOHEADER. In a PNG the IHDR chunk type sits at
        // bytes 12 to 15, so the same word reads as pngMarker.
        const int64_t bitCountAt = int64_t(e.dwImageOffset) + 14;
        const uint16_t word = m_Stream.wordAt(bitCountAt);
        if (word == pngMarker) {
            // Assigned, not combined: the last PNG entry's check decides.
            valid = ValidatePngEntry(i);
        } else if (word != 0) {
            // The image header's own bit count replaces the directory's.
            e.wBitCount = word;
        } else if (e.wBitCount != 0) {
            // A header with no bit count takes the directory's, written into the caller's array so
            // that the system call later reads a usable header.
            m_Stream.putWord(bitCountAt, e.wBitCount);
        } else {
            // With neither header nor directory giving a bit count, the entry cannot be decoded.
            valid = false;
        }
    }
    return valid;
}

bool cICOparser::ValidatePngEntry(int32_t Index)
{
    IconDirEntry& e = entry(Index);
    e.wPlanes = planesPng;
    try {
        // Reads stay inside the entry.
        const CheckedBytes png = m_Stream.sub(e.dwImageOffset, e.dwBytesInRes);
        // Both the signature and the IHDR type at offset 12 must match before any field is read.
        if (!png.equals(0, pngSignature.data(), int64_t(pngSignature.size())) || !png.equals(12, "IHDR", 4))
            return false;
        // Width and height are read big-endian from IHDR: 256 is stored as 0, 1 to 255 as is. Any
        // other side leaves the directory's byte in place and clears the bit count.
        const uint32_t width = png.bigEndianDwordAt(16);
        if (width == uint32_t(largestIconSide))
            e.bWidth = 0;
        else if (width >= 1 && width <= 255)
            e.bWidth = uint8_t(width);
        else
            e.wBitCount = 0;
        const uint32_t height = png.bigEndianDwordAt(20);
        if (height == uint32_t(largestIconSide))
            e.bHeight = 0;
        else if (height >= 1 && height <= 255)
            e.bHeight = uint8_t(height);
        else
            e.wBitCount = 0;
        // A bit count of 0 here, from the directory or from an out-of-range side, is taken from
        // the PNG's own depth and colour type.
        if (e.wBitCount == 0) {
            const uint8_t depth = png.byteAt(24);
            uint16_t bits = depth;
            // Examples: depth 16 gives 32 bits whatever the colour type; depth 8 with colour type
            // 6 gives 32, with type 2 gives 24, and with type 0 or 3 stays 8; depth 0 gives 0, and
            // the entry fails.
            if (depth == 16) {
                bits = 32;
            } else if (depth != 0) {
                const uint8_t colorType = png.byteAt(25);
                if (colorType == 4 || colorType == 6)
                    bits = 32;
                else if (colorType == 2)
                    bits = 24;
            }
            e.wBitCount = bits;
        }
        return e.wBitCount > 0;
    } catch (const CheckedBytes::Overrun&) {
        e.wBitCount = 0;
        return false;
    }
}

int32_t cICOparser::SelectBestEntry(int32_t width, int32_t height, int32_t bitDepth) const
{
    const int32_t count = IconCount();
    // A lone entry is taken without scoring, unless it has no bit count; 0 means no entry.
    if (count < 2)
        return count == 1 && entry(1).wBitCount != 0 ? 1 : 0;

    // Indexed 1 to count; entries skipped for a zero bit count keep a score of 0.
    std::vector<int64_t> scores(size_t(count) + 1, 0);
    // Only positive scores below this bound are taken by the first loop.
    int64_t best = 10000;
    int32_t choice = 0;
    for (int32_t i = 1; i <= count; ++i) {
        if (entry(i).wBitCount == 0)
            continue;
        // Smaller than wanted counts twice as far off as larger.
        int64_t widthTerm = int64_t(Width(i)) - width;
        if (Width(i) < width)
            widthTerm *= 2;
        int64_t heightTerm = int64_t(Height(i)) - height;
        if (Height(i) < height)
            heightTerm *= 2;
        int64_t score = widthTerm + heightTerm + std::llabs(int64_t(bitDepth) - this->bitDepth(i));
        // Depths above 32 bits are pushed far from any match.
        if (entry(i).wBitCount > 32)
            score = -10000;
        // The first exact match in directory order is returned at once.
        if (score == 0)
            return i;
        scores[size_t(i)] = score;
        if (score > 0 && score < best) {
            best = score;
            choice = i;
        }
    }
    if (choice != 0)
        return choice;

    // Nothing at least as large as wanted: the closest, preferring 32 bits.
    for (int32_t i = count; i >= 1; --i) {
        // Each score's distance, plus its depth's distance from 32 bits. Example: wanting 48x48 at
        // 32 bits, a 16x16 32-bit entry gives 128 + 0 = 128, while a 32x32 8-bit entry gives 40 +
        // 24 = 64 and is chosen. Running downward with a strict test, ties go to the later entry.
        const int64_t score = std::llabs(scores[size_t(i)]) + std::llabs(32 - int64_t(this->bitDepth(i)));
        if (score < best) {
            best = score;
            choice = i;
        }
        if (choice == 0)
            choice = 1;
    }
    return choice;
}

void cICOparser::DecodeBmpEntry(int32_t Index, c32bppDIB& host)
{
    // The host is made at the directory's size before any check, so each failure below has to
    // destroy it.
    if (!host.InitializeDIB(Width(Index), Height(Index)))
        return;
    const IconDirEntry& e = entry(Index);
    const int64_t entryEnd = int64_t(e.dwImageOffset) + e.dwBytesInRes;
    bool decoded = false;
    HDC screen = 0;
    HBITMAP bitmap = 0;
    try {
        if (e.dwBytesInRes < infoHeaderBytes)
            throw ParseError{};
        // The header goes back patched into the caller's array: the colour count the table
        // really has, the height of the colour image alone, no size or resolution.
        BITMAPINFOHEADER header;
        static_assert(sizeof header == infoHeaderBytes);
        // Copied out and back rather than patched in place; copyTo throws when the 40 bytes are
        // not inside the stream.
        m_Stream.copyTo(reinterpret_cast<uint8_t*>(&header), e.dwImageOffset, infoHeaderBytes);
        header.biClrUsed = DWORD(ColorCount(Index));
        header.biHeight = Height(Index);
        header.biSizeImage = 0;
        header.biXPelsPerMeter = 0;
        header.biYPelsPerMeter = 0;
        m_Stream.copyFrom(e.dwImageOffset, &header, infoHeaderBytes);

        // The system call reads the table and the bits the header describes: both must lie
        // inside the entry.
        int64_t bitsAt = 0;
        if (!LocateColorBits(Index, bitsAt) || header.biWidth < 1 || header.biWidth > largestIconSide)
            throw ParseError{};
        // Example: a 32-pixel-wide 4-bpp image has 16-byte rows, so 16 x 32 = 512 bytes of bits.
        const int64_t bitsSize = rowBytes(header.biBitCount, header.biWidth) * Height(Index);
        if (bitsAt + bitsSize > entryEnd)
            throw ParseError{};
        const uint8_t* bits = m_Stream.at(bitsAt, bitsSize);
        // The header and colour table are contiguous in the stream, so this pointer serves as the
        // BITMAPINFO. The header already carries the patched colour count, which sets the table's
        // length.
        const auto* info = reinterpret_cast<const BITMAPINFO*>(m_Stream.at(e.dwImageOffset, bitsAt - e.dwImageOffset));

        screen = GetDC(0);
        bitmap = CreateDIBitmap(screen, &header, CBM_INIT, bits, info, DIB_RGB_COLORS);
        if (bitmap) {
            // Asks for the host's size at 32 bits, so GetDIBits converts the device bitmap
            // straight into the host's pixels.
            BITMAPINFO target{};
            target.bmiHeader = header;
            target.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
            target.bmiHeader.biWidth = host.Width();
            target.bmiHeader.biHeight = host.Height();
            target.bmiHeader.biPlanes = 1;
            target.bmiHeader.biBitCount = 32;
            target.bmiHeader.biSizeImage = DWORD(int64_t(host.Width()) * host.Height() * 4);
            // Transparency is applied only after the pixels have been copied.
            decoded = GetDIBits(screen, bitmap, 0, UINT(host.Height()), host.BitsPointer(), &target,
                                DIB_RGB_COLORS) != 0 &&
                      ApplyIconTransparency(Index, host);
        }
    } catch (...) {
        decoded = false;
    }
    // Runs on every path, including after an exception, so the bitmap and the screen DC are always
    // released.
    if (bitmap)
        DeleteObject(bitmap);
    if (screen)
        ReleaseDC(0, screen);
    if (!decoded)
        host.DestroyDIB();
}

bool cICOparser::ApplyIconTransparency(int32_t Index, c32bppDIB& host)
{
    const IconDirEntry& e = entry(Index);
    const int64_t width = host.Width();
    const int64_t height = host.Height();
    const int64_t entryEnd = int64_t(e.dwImageOffset) + e.dwBytesInRes;
    uint8_t* pixels = host.BitsPointer();
    if (!pixels)
        return false;
    const int64_t pixelCount = width * height;
    // Only type 1 counts as an icon; type 2 from a file, and type 0 from a cursor handle, are
    // marked as cursors.
    const bool icon = m_Header.idType == 1;

    if (e.wBitCount == 32) {
        // The entry's own alpha decides; the AND mask is not consulted.
        int64_t bitsAt = 0;
        if (!LocateColorBits(Index, bitsAt) || bitsAt + pixelCount * 4 > entryEnd)
            return false;
        const uint8_t* source = m_Stream.at(bitsAt, pixelCount * 4);
        // Premultiplies the host's colours by the entry's alpha. Example: a channel of 200 at
        // alpha 128 becomes 200 * 128 / 255 = 100. Alpha 0 clears all four bytes.
        for (int64_t k = 0; k < pixelCount; ++k) {
            const uint32_t alpha = source[k * 4 + 3];
            uint8_t* pixel = pixels + k * 4;
            if (alpha == 0) {
                std::memset(pixel, 0, 4);
            } else if (alpha != 255) {
                for (int c = 0; c < 3; ++c)
                    pixel[c] = uint8_t(pixel[c] * alpha / 255);
            }
            pixel[3] = uint8_t(alpha);
        }
        c32bppDIBInternals::ImageType(host, icon ? itcIconAlpha : itcCursorAlpha);
        host.Alpha(true);
        return true;
    }

    // Mask rows are 4-byte aligned: a width of 20 needs 4 bytes a row.
    const int64_t maskRow = rowBytes(1, width);
    const int64_t maskAt = MaskByteOffset(Index);
    // A mask starting before the image means the entry is too small to hold it.
    if (maskAt < e.dwImageOffset || maskAt + maskRow * height > entryEnd)
        return false;
    const uint8_t* mask = m_Stream.at(maskAt, maskRow * height);
    bool anyTransparent = false;
    for (int64_t r = 0; r < height; ++r) {
        const uint8_t* maskBits = mask + r * maskRow;
        uint8_t* row = pixels + r * width * 4;
        for (int64_t x = 0; x < width; ++x) {
            uint8_t* pixel = row + x * 4;
            // The high bit comes first: x = 10 tests byte 1 against 0x80 >> 2 = 0x20. A set bit
            // clears the pixel; a clear bit keeps the colour at full alpha.
            if (maskBits[x / 8] & (0x80 >> (x & 7))) {
                std::memset(pixel, 0, 4);
                anyTransparent = true;
            } else {
                pixel[3] = 255;
            }
        }
    }
    c32bppDIBInternals::ImageType(host, icon ? itcIcon : itcCursor);
    // The host is marked as having alpha only when the mask made some pixel transparent.
    host.Alpha(anyTransparent);
    return true;
}

bool cICOparser::ConvertstdPicTo32bpp(HICON& handle, c32bppDIB& host)
{
    // One blank entry and an empty stream: the entry is filled from the handle's bitmaps.
    m_Header = IconDirHeader{};
    m_Entries.assign(1, IconDirEntry{});
    m_Stream = StreamView();
    ICONINFO info{};
    // GetIconInfo yields bitmaps that are deleted below, on every path that gets past this check.
    if (handle == 0 || !GetIconInfo(handle, &info))
        return false;
    m_Header.idType = info.fIcon ? 1 : 0;
    IconDirEntry& e = m_Entries[0];

    HDC screen = GetDC(0);
    std::vector<uint8_t> maskBits;
    bool ok = true;
    bool created = false;
    // Stays 1 unless the colour bitmap has some nonzero alpha, and 1 selects the mask path.
    uint16_t bitCount = 1;
    const auto sideAllowed = [](int64_t side) { return side >= 1 && side <= largestIconSide; };
    try {
        if (info.hbmColor) {
            BITMAPINFO query{};
            // Passing no bits buffer asks GetDIBits only for the bitmap's size, filled into query.
            ok = GetDIBits(screen, info.hbmColor, 0, 0, nullptr, &query, DIB_RGB_COLORS) != 0;
            const int64_t width = query.bmiHeader.biWidth;
            // A top-down bitmap reports a negative height.
            const int64_t height = std::llabs(int64_t(query.bmiHeader.biHeight));
            ok = ok && sideAllowed(width) && sideAllowed(height) && host.InitializeDIB(int32_t(width), int32_t(height));
            // Records whether this call made the host, so a failure destroys only an image it
            // made.
            created = ok;
            if (ok) {
                BITMAPINFO read{};
                read.bmiHeader.biWidth = int32_t(width);
                read.bmiHeader.biHeight = int32_t(height);
                read.bmiHeader.biBitCount = 32;
                read.bmiHeader.biSizeImage = DWORD(width * height * 4);
                ok = GetDIBits(screen, info.hbmColor, 0, UINT(height), host.BitsPointer(), &read, DIB_RGB_COLORS) != 0;
            }
            if (ok) {
                const uint8_t* pixels = host.BitsPointer();
                // Stops at the first nonzero alpha.
                for (int64_t k = 0; k < width * height && bitCount == 1; ++k)
                    if (pixels[k * 4 + 3] != 0)
                        bitCount = 32;
            }
            if (ok && bitCount == 32) {
                // Straight alpha is premultiplied; the entry is taken as alpha whatever the outcome.
                HostAlpha::classify(host);
                c32bppDIBInternals::ImageType(host, info.fIcon ? itcIconAlpha : itcCursorAlpha);
                host.Alpha(true);
                e.bWidth = sizeByte(int32_t(width));
                e.bHeight = sizeByte(int32_t(height));
                e.wBitCount = 32;
                e.wPlanes = planesBmp;
            }
        }
        // Taken when there is no colour bitmap, or when every alpha byte of the colour bitmap is
        // 0.
        if (ok && bitCount == 1) {
            BITMAPINFO query{};
            ok = GetDIBits(screen, info.hbmMask, 0, 0, nullptr, &query, DIB_RGB_COLORS) != 0;
            int64_t width = host.Width();
            int64_t height = host.Height();
            if (ok && !info.hbmColor) {
                // A monochrome icon's mask holds two halves; the image is one of them high.
                width = query.bmiHeader.biWidth;
                height = std::llabs(int64_t(query.bmiHeader.biHeight)) / 2;
                ok = sideAllowed(width) && sideAllowed(height) && host.InitializeDIB(int32_t(width), int32_t(height));
                created = ok;
                if (ok) {
                    // The monochrome icon is drawn onto the host through the DC that
                    // LoadDIBinDC(true) returns; LoadDIBinDC(false) then ends that use.
                    if (const HDC dc = host.LoadDIBinDC(true))
                        DrawIcon(dc, 0, 0, handle);
                    host.LoadDIBinDC(false);
                }
            }
            if (ok) {
                const int64_t maskRow = rowBytes(1, width);
                // Example: a 32x32 mask has 4-byte rows, so 128 bytes.
                maskBits.assign(size_t(maskRow * height), 0);
                MonochromeInfo read{};
                read.header.biWidth = int32_t(width);
                read.header.biHeight = int32_t(height);
                read.header.biBitCount = 1;
                read.header.biSizeImage = DWORD(maskBits.size());
                read.header.biClrUsed = 2;
                // Colour 0 stays all zero and colour 1 is set to white, which gives the two-entry
                // table GetDIBits fills the 1-bit rows against.
                read.colors[1] = RGBQUAD{255, 255, 255, 0};
                ok = GetDIBits(screen, info.hbmMask, 0, UINT(height), maskBits.data(),
                               reinterpret_cast<BITMAPINFO*>(&read), DIB_RGB_COLORS) != 0;
                e.bWidth = sizeByte(int32_t(width));
                e.bHeight = sizeByte(int32_t(height));
                // With offset 0 and a size equal to the mask buffer, MaskByteOffset(1) comes to 0,
                // so ApplyIconTransparency reads the mask from the buffer's start.
                e.dwBytesInRes = uint32_t(maskBits.size());
                e.dwImageOffset = 0;
                e.wBitCount = 1;
                e.wPlanes = planesBmp;
            }
        }
    } catch (...) {
        ok = false;
    }
    // The bitmaps can be released at this point, since the mask bits have already been copied into
    // maskBits.
    ReleaseDC(0, screen);
    if (info.hbmColor)
        DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);

    if (ok && bitCount == 1) {
        // Needed for validIndex(1) inside ApplyIconTransparency.
        m_Header.idCount = 1;
        // Views the local mask buffer, and is cleared again before that buffer goes out of scope.
        m_Stream = StreamView(maskBits.data(), int64_t(maskBits.size()));
        try {
            ok = ApplyIconTransparency(1, host);
        } catch (...) {
            ok = false;
        }
        m_Stream = StreamView();
    }
    // On failure the count drops to 0, so IconCount and the index checks answer 0 afterwards.
    m_Header.idCount = ok ? 1 : 0;
    if (!ok && created)
        host.DestroyDIB();
    return ok;
}
