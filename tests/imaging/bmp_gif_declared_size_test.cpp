// Tiny BMP, ICO and GIF files in every header form, declaring images far larger than their bytes
// could fill, loaded from a file the way the tool loads a photo, with GDI+ on and off. Each load
// is refused, or succeeds with the memory of its own pixels, under the profile's cap: the image
// allocator's counters and the process's resident set both show it.

#include "imaging/c32bppDIB.h"
#include "platform/environment.h"
#include "support/little_endian.h"
#include "support/peak_memory.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

using namespace winstub;
using littleendian::putDword;
using littleendian::putWord;
using littleendian::setDword;

namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint64_t mebibyte = uint64_t(1) << 20;
// Row buffers and the tool's own working memory, far below any declared image.
constexpr uint64_t smallPeak = 2 * mebibyte;
constexpr uint64_t residentSlack = 64 * mebibyte;
constexpr uint32_t hugeSide = 16000;

// The sanitized build keeps a shadow byte for every eight bytes a program touches.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool shadowed = true;
#elif defined(__has_feature)
constexpr bool shadowed = __has_feature(address_sanitizer);
#else
constexpr bool shadowed = false;
#endif

uint64_t residentBoundFor(uint64_t touched)
{
    return touched + (shadowed ? touched / 8 : 0) + residentSlack;
}

// Pads a file to the hundred bytes these headers come in.
Bytes padded(Bytes out, size_t size = 100)
{
    if (out.size() < size)
        out.resize(size, 0x5A);
    setDword(out, 2, uint32_t(out.size()));
    return out;
}

Bytes fileHeader(uint32_t pixelOffset)
{
    Bytes out{'B', 'M'};
    putDword(out, 0);
    putDword(out, 0);
    putDword(out, pixelOffset);
    return out;
}

Bytes coreHeaderBmp(uint16_t side)
{
    Bytes out = fileHeader(26);
    putDword(out, 12);
    putWord(out, side);
    putWord(out, side);
    putWord(out, 1);
    putWord(out, 24);
    return padded(out);
}

// A header of headerSize bytes (16 to 64 for OS/2 2.x, 40 and later for Windows) with the fields
// it has room for; bit fields bring their three masks after a 40-byte header.
Bytes infoHeaderBmp(uint32_t headerSize, int32_t width, int32_t height, uint16_t bitCount, uint32_t compression,
                    const Bytes& afterHeader = {})
{
    Bytes info;
    putDword(info, headerSize);
    putDword(info, uint32_t(width));
    putDword(info, uint32_t(height));
    putWord(info, 1);
    putWord(info, bitCount);
    putDword(info, compression);
    info.resize(headerSize, 0);
    info.insert(info.end(), afterHeader.begin(), afterHeader.end());
    Bytes out = fileHeader(uint32_t(14 + info.size()));
    out.insert(out.end(), info.begin(), info.end());
    return out;
}

Bytes palette(size_t entries)
{
    Bytes out;
    for (size_t i = 0; i < entries; ++i)
        out.insert(out.end(), {uint8_t(i * 40), uint8_t(i * 20), uint8_t(i * 60), 0});
    return out;
}

Bytes runLengthBmp(uint32_t side, uint16_t bitCount, const Bytes& runs)
{
    Bytes out = infoHeaderBmp(40, int32_t(side), int32_t(side), bitCount, bitCount == 8 ? 1 : 2,
                              palette(bitCount == 8 ? 256 : 16));
    out.insert(out.end(), runs.begin(), runs.end());
    setDword(out, 2, uint32_t(out.size()));
    return out;
}

// One BMP entry whose header declares width x 2 * height (colour image and mask); the
// directory's own sizes are 0, read as 256. A directory whose entry claims more bytes than the
// file has is declined by the icon reader and reaches the picture loader.
Bytes iconFile(int32_t width, int32_t height, bool directoryValid)
{
    Bytes header = infoHeaderBmp(40, width, 2 * height, 24, 0);
    Bytes bitmap(header.begin() + 14, header.end());
    bitmap.resize(bitmap.size() + 60, 0x33);
    Bytes out;
    putWord(out, 0);
    putWord(out, 1);
    putWord(out, 1);
    out.insert(out.end(), {0, 0, 0, 0});
    putWord(out, 1);
    putWord(out, 24);
    putDword(out, uint32_t(bitmap.size() + (directoryValid ? 0 : 1000)));
    putDword(out, 22);
    out.insert(out.end(), bitmap.begin(), bitmap.end());
    return out;
}

// A two-colour GIF whose first frame holds one pixel's codes (clear, index 1, end).
Bytes gifFile(uint16_t screenWidth, uint16_t screenHeight, uint16_t frameWidth, uint16_t frameHeight)
{
    Bytes out{'G', 'I', 'F', '8', '9', 'a'};
    putWord(out, screenWidth);
    putWord(out, screenHeight);
    out.insert(out.end(), {0x80, 0, 0, 0, 0, 0, 255, 255, 255});
    out.push_back(',');
    putWord(out, 0);
    putWord(out, 0);
    putWord(out, frameWidth);
    putWord(out, frameHeight);
    out.insert(out.end(), {0, 2, 2, 0x4C, 0x01, 0, ';'});
    out.resize(100, 0);
    return out;
}

std::string writeFile(const Bytes& bytes, const std::string& name)
{
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("declared-size-" + std::to_string(getpid()) + "-" + name);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return path.string();
}

struct Row {
    const char* name;
    Bytes bytes;
    bool loads;
    uint64_t imageMemory;   // the most image memory the load may hold at once
};

TEST(BmpGifDeclaredSize, TinyFilesStayWithinTheCapOnEveryRoad)
{
    const uint64_t cap = Environment::current().pixelMemoryCap;
    // Runs that write 200 pixels of the bottom row of a 67-megapixel picture, then end it.
    constexpr uint32_t largeRunSide = 8200;
    const uint64_t largeRunImage = uint64_t(largeRunSide) * largeRunSide * 4;
    const Row rows[] = {
        {"core header, 16000 x 16000", coreHeaderBmp(hugeSide), false, smallPeak},
        {"core header, 11000 x 11000", coreHeaderBmp(11000), false, smallPeak},
        {"OS/2 2.x 64-byte header", padded(infoHeaderBmp(64, hugeSide, hugeSide, 24, 0)), false, smallPeak},
        {"OS/2 2.x 16-byte header", padded(infoHeaderBmp(16, hugeSide, hugeSide, 24, 0)), false, smallPeak},
        {"40-byte header, top-down", padded(infoHeaderBmp(40, hugeSide, -int32_t(hugeSide), 24, 0)), false, smallPeak},
        {"40-byte header, bit fields",
         padded(infoHeaderBmp(40, hugeSide, hugeSide, 32, 3, {0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0})), false,
         smallPeak},
        {"version 5 header, 8 bpp", padded(infoHeaderBmp(124, hugeSide, hugeSide, 8, 0, palette(2)), 200), false,
         smallPeak},
        {"icon entry", iconFile(hugeSide, 2 * hugeSide, true), false, smallPeak},
        {"icon entry, directory declined", iconFile(hugeSide, 2 * hugeSide, false), false, smallPeak},
        // Nothing bounds what runs may declare; the picture's zeroed rows cost nothing until
        // written, and the image the loader draws it into would take the load past the cap.
        {"RLE8, ended at once", runLengthBmp(hugeSide, 8, {10, 5, 0, 1}), false, cap},
        {"RLE4, ended at once", runLengthBmp(hugeSide, 4, {10, 0x12, 0, 1}), false, cap},
        {"RLE8, 67 megapixels", runLengthBmp(largeRunSide, 8, {200, 3, 0, 1}), true, 2 * largeRunImage},
        {"GIF frame 16000 x 16000", gifFile(1, 1, hugeSide, hugeSide), false, smallPeak},
        {"GIF screen and frame 16000 x 16000", gifFile(hugeSide, hugeSide, hugeSide, hugeSide), false, smallPeak},
        // The picture loader's canvas of palette indexes for the screen, zeroed as the
        // background, before the frame's codes run out.
        {"GIF screen 16000 x 16000, frame cut", gifFile(hugeSide, hugeSide, 8, 8), false,
         uint64_t(hugeSide) * hugeSide + smallPeak},
    };
    for (const Row& row : rows) {
        const std::string path = writeFile(row.bytes, "file");
        for (const bool gdiplus : {true, false}) {
            ScopedProfile profile;
            profile->gdiplusPresent = gdiplus;
            const char* road = gdiplus ? "GDI+ on" : "GDI+ off";
            const uint64_t residentBefore = peakmemory::measure([] {}).residentBytes;
            bool loaded = false;
            int32_t width = 0;
            uint32_t corner = 0;
            uint32_t skipped = 0;
            const peakmemory::Peaks peaks = peakmemory::measure([&] {
                c32bppDIB image;
                loaded = image.LoadPicture_File(path, 256, 256, false, 32);
                width = image.Width();
                if (loaded) {
                    // Memory rows are bottom-up: the runs' row comes first.
                    const auto* bottom = reinterpret_cast<const uint32_t*>(image.BitsPointer());
                    corner = bottom[0];
                    skipped = bottom[size_t(image.Width()) * 2 + 5];
                }
            });
            EXPECT_EQ(loaded, row.loads) << row.name << ", " << road << " (" << row.bytes.size() << " bytes)";
            EXPECT_LE(peaks.imageMemoryBytes, std::min(row.imageMemory + smallPeak, cap)) << row.name << ", " << road;
            const uint64_t residentBound = residentBoundFor(row.loads ? row.imageMemory : 0);
            EXPECT_LE(peaks.residentBytes - std::min(peaks.residentBytes, residentBefore), residentBound)
                << row.name << ", " << road;
            if (loaded) {
                EXPECT_EQ(width, int32_t(largeRunSide)) << row.name;
                EXPECT_EQ(corner, 0xFF000000u | 180u << 16 | 60u << 8 | 120u) << row.name << ": index 3, opaque";
                EXPECT_EQ(skipped, 0xFF000000u) << row.name << ": a skipped pixel is opaque black";
            }
        }
        std::remove(path.c_str());
    }
}

} // namespace
