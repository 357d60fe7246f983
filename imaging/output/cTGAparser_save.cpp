// The writing half of the TGA parser: true colour (24 or 32 bits), 8-bit grey or colour-mapped
// when asked to reduce, run-length encoding kept only when it is shorter, the 2.0 extension area
// for premultiplied output, and the 2.0 footer.

#include "imaging/readers/cTGAparser.h"

#include "imaging/c32bppDIB.h"
#include "imaging/modParsers.h"
#include "imaging/output/DateValue.h"
#include "imaging/output/LittleEndian.h"
#include "imaging/output/cPNGwriter.h"
#include "platform/codepage.h"
#include "platform/environment.h"
#include "platform/kernel_files.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <new>

using namespace winstub;

namespace {

// Builds a complete TGA file in memory from a 32-bit image and can also write it to disk.
// SaveAsTGA calls BuildTGA, which picks the pixel form: grey or palette bytes from ReduceToPalette
// when reduction is asked for and the image has no alpha and at most 256 colours, premultiplied
// bytes taken straight from the image, or straight-alpha or 24-bit bytes from GetPixelBytes.
// EncodeRLE then tries run-length packets, and BuildTGA keeps them only when they are shorter. The
// buffer is laid out as header, colour map, pixels, an extension area for premultiplied output
// only, and the footer pointing to it.
constexpr size_t headerBytes = 18;
// Two 4-byte offsets, then the 17-character signature with its 0 byte: 8 + 18 = 26.
constexpr size_t footerBytes = 26;
constexpr int32_t extensionAreaBytes = 495;
constexpr uint8_t typeColorMapped = 1;
constexpr uint8_t typeTrueColor = 2;
constexpr uint8_t typeGrey = 3;
constexpr uint8_t runLengthFlag = 8;
constexpr uint8_t eightAttributeBits = 8;
constexpr int32_t maximumPaletteEntries = 256;
// A packet's header byte stores its pixel count minus 1, so one packet holds at most 128 pixels.
constexpr int32_t maximumPacketPixels = 128;
constexpr int32_t minimumWidthForRunLength = 3;
constexpr uint16_t maximumDimension = 0xFFFF;
constexpr const char* softwareId = "Morvane c32bppDIB Suite";
constexpr uint16_t softwareVersion = 3;
constexpr uint8_t softwareVersionLetter = 1;
constexpr uint8_t attributesPremultiplied = 4;
constexpr char footerSignature[] = "TRUEVISION-XFILE.";
constexpr uint32_t opaqueAlpha = 0xFF000000u;

// Buffers are held to the 32-bit range as well as to the platform's pixel memory limit, which also
// keeps the file size within the DWORD that WriteFile takes.
bool allowedBuffer(int64_t bytes)
{
    return bytes >= 0 && bytes <= std::numeric_limits<int32_t>::max() && pixelMemoryAllowed(uint64_t(bytes));
}

} // namespace

bool cTGAparser::SaveAsTGA(const std::string& filename, std::vector<uint8_t>& outStream, c32bppDIB* cHost,
                           bool allowPreMultipliedAlpha, bool useCompression, bool useBitReduction)
{
    if (!cHost || !cHost->Handle() || !cHost->BitsPointer())
        return false;
    bool built = false;
    try {
        // Any exception while building counts as failure and leaves an empty stream.
        built = BuildTGA(outStream, *cHost, allowPreMultipliedAlpha, useCompression, useBitReduction);
    } catch (...) {
        built = false;
    }
    if (!built) {
        outStream.clear();
        return false;
    }
    // An empty filename builds the stream only.
    if (filename.empty())
        return true;

    const FileHandle file = modParsers::OpenFileHandle(filename, false, false);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    // A short write counts as incomplete, and FinishWrittenFile is told whether the write
    // completed.
    const bool complete = WriteFile(file, outStream.data(), DWORD(outStream.size()), &written, nullptr)
        && written == outStream.size();
    return modParsers::FinishWrittenFile(file, complete);
}

bool cTGAparser::BuildTGA(std::vector<uint8_t>& outStream, c32bppDIB& cHost, bool allowPreMultipliedAlpha,
                          bool useCompression, bool useBitReduction)
{
    const int32_t width = cHost.Width();
    const int32_t height = cHost.Height();
    // The header holds 16-bit sizes; a larger image cannot be written without corrupting them.
    if (width < 1 || height < 1 || width > maximumDimension || height > maximumDimension)
        return false;
    const bool hasAlpha = cHost.Alpha();
    if (width < minimumWidthForRunLength)
        useCompression = false;

    uint8_t imageType = typeTrueColor;
    uint8_t depth = hasAlpha ? 32 : 24;
    std::vector<uint8_t> colorMap;
    std::vector<uint8_t> ownPixels;
    std::span<const uint8_t> pixels;

    bool reduced = false;
    // Only images without alpha are reduced; if ReduceToPalette fails, e.g. on more than 256
    // colours, true colour is used.
    if (useBitReduction && !hasAlpha) {
        bool isGrey = false;
        reduced = ReduceToPalette(cHost, ownPixels, colorMap, isGrey);
        if (reduced) {
            imageType = isGrey ? typeGrey : typeColorMapped;
            depth = 8;
            pixels = ownPixels;
        }
    }
    if (!reduced) {
        colorMap.clear();
        if (hasAlpha && allowPreMultipliedAlpha) {
            // Written straight from the image's memory.
            pixels = std::span<const uint8_t>(cHost.BitsPointer(), size_t(cHost.scanWidth()) * size_t(height));
        } else {
            if (!GetPixelBytes(cHost, ownPixels))
                return false;
            pixels = ownPixels;
        }
    }

    std::vector<uint8_t> encoded;
    if (useCompression) {
        // depth / 8 gives 1, 3 or 4 bytes per pixel.
        const size_t length = EncodeRLE(pixels, depth / 8, width, height, encoded);
        // An encoding as long as or longer than the raw pixels is dropped, and the image type
        // keeps its uncompressed value.
        if (length < pixels.size()) {
            encoded.resize(length);
            pixels = encoded;
            imageType |= runLengthFlag;
        }
    }

    std::vector<uint8_t> extension;
    const bool withExtension = hasAlpha && allowPreMultipliedAlpha;
    if (withExtension)
        BuildExtensionArea(extension);

    const int64_t total = int64_t(headerBytes) + int64_t(colorMap.size()) + int64_t(pixels.size())
        + int64_t(extension.size()) + int64_t(footerBytes);
    if (!allowedBuffer(total))
        return false;
    std::vector<uint8_t> file(size_t(total), 0);
    uint8_t* header = file.data();
    // Byte 1 says whether a colour map follows; bytes 5 and 6 give its entry count and byte 7 its
    // 24-bit entry size.
    header[1] = colorMap.empty() ? 0 : 1;
    header[2] = imageType;
    if (!colorMap.empty()) {
        LittleEndian::put16(header + 5, uint32_t(colorMap.size() / 3));
        header[7] = 24;
    }
    LittleEndian::put16(header + 12, uint32_t(width));
    LittleEndian::put16(header + 14, uint32_t(height));
    header[16] = depth;
    // The descriptor declares 8 alpha bits and leaves the origin bits clear, so readers place the
    // first stored row at the bottom left.
    header[17] = hasAlpha ? eightAttributeBits : 0;

    size_t position = headerBytes;
    std::copy(colorMap.begin(), colorMap.end(), file.begin() + position);
    position += colorMap.size();
    std::copy(pixels.begin(), pixels.end(), file.begin() + position);
    position += pixels.size();
    // An offset of 0 in the footer means there is no extension area.
    const size_t extensionOffset = withExtension ? position : 0;
    std::copy(extension.begin(), extension.end(), file.begin() + position);
    position += extension.size();
    uint8_t* footer = file.data() + position;
    LittleEndian::put32(footer, uint32_t(extensionOffset));
    std::memcpy(footer + 8, footerSignature, sizeof footerSignature);   // with its 0 byte

    outStream = std::move(file);
    return true;
}

bool cTGAparser::GetPixelBytes(c32bppDIB& cHost, std::vector<uint8_t>& pixels)
{
    const size_t count = size_t(cHost.Width()) * size_t(cHost.Height());
    const uint8_t* source = cHost.BitsPointer();
    // Without alpha the fourth byte of each pixel is dropped, leaving three bytes per pixel.
    if (!cHost.Alpha()) {
        if (!allowedBuffer(int64_t(count) * 3))
            return false;
        pixels.resize(count * 3);
        uint8_t* out = pixels.data();
        for (size_t k = 0; k < count; ++k, source += 4, out += 3) {
            out[0] = source[0];
            out[1] = source[1];
            out[2] = source[2];
        }
        return true;
    }
    pixels.resize(count * 4);
    uint8_t* out = pixels.data();
    for (size_t k = 0; k < count; ++k, source += 4, out += 4) {
        const uint32_t alpha = source[3];
        if (alpha == 255) {
            std::memcpy(out, source, 4);
        } else if (alpha == 0) {
            // A fully transparent pixel is written as all zeros.
            std::memset(out, 0, 4);
        } else {
            // A colour above its alpha is a malformed premultiplied pixel, not a reason to lose
            // the save: its straight value is held at the top of the range.
            for (int channel = 0; channel < 3; ++channel)
                out[channel] = uint8_t(std::min(source[channel] * 255u / alpha, 255u));
            out[3] = uint8_t(alpha);
        }
    }
    return true;
}

bool cTGAparser::ReduceToPalette(c32bppDIB& cHost, std::vector<uint8_t>& pixels, std::vector<uint8_t>& colorMap,
                                 bool& isGrey)
{
    const size_t count = size_t(cHost.Width()) * size_t(cHost.Height());
    const uint8_t* bits = cHost.BitsPointer();
    // Only images without alpha are reduced, so the fourth byte carries nothing and does not split
    // a colour in two.
    auto valueAt = [bits](size_t k) {
        uint32_t value;
        std::memcpy(&value, bits + k * 4, 4);
        return int32_t(value | opaqueAlpha);
    };

    // Kept sorted by FindSortedColor, whose position is the 1-based place where the value is or
    // would go.
    std::array<int32_t, maximumPaletteEntries> table{};
    int32_t entries = 0;
    bool found = false;
    int32_t position = 0;
    isGrey = true;
    // The complement never equals the first value, so the first pixel is always looked up.
    int32_t previous = ~valueAt(0);
    for (size_t k = 0; k < count; ++k) {
        const int32_t value = valueAt(k);
        if (value == previous)
            continue;
        previous = value;
        cPNGwriter::FindSortedColor(table, value, entries, found, position);
        if (found)
            continue;
        // A 257th colour ends the reduction.
        if (entries == maximumPaletteEntries)
            return false;
        // Entries from the insertion point on move up one place so the table stays sorted.
        std::copy_backward(table.begin() + (position - 1), table.begin() + entries, table.begin() + entries + 1);
        table[size_t(position - 1)] = value;
        ++entries;
        const uint32_t v = uint32_t(value);
        // One entry whose three colour bytes differ makes the image colour-mapped instead of grey.
        if ((v & 0xFF) != ((v >> 8) & 0xFF) || (v & 0xFF) != ((v >> 16) & 0xFF))
            isGrey = false;
    }

    pixels.resize(count);
    if (isGrey) {
        // Grey images store each pixel's first byte as its grey level and need no map.
        for (size_t k = 0; k < count; ++k)
            pixels[k] = bits[k * 4];
        colorMap.clear();
        return true;
    }
    previous = ~valueAt(0);
    uint8_t previousIndex = 0;
    for (size_t k = 0; k < count; ++k) {
        const int32_t value = valueAt(k);
        if (value != previous) {
            cPNGwriter::FindSortedColor(table, value, entries, found, position);
            previous = value;
            // The index is the colour's place in the sorted table, which is also its place in the
            // colour map.
            previousIndex = uint8_t(position - 1);
        }
        pixels[k] = previousIndex;
    }
    colorMap.resize(size_t(entries) * 3);
    for (int32_t k = 0; k < entries; ++k)
        std::memcpy(colorMap.data() + size_t(k) * 3, &table[size_t(k)], 3);   // blue, green, red
    return true;
}

size_t cTGAparser::EncodeRLE(std::span<const uint8_t> pixels, int32_t bytesPerPixel, int32_t width, int32_t height,
                             std::vector<uint8_t>& encoded)
{
    const size_t b = size_t(bytesPerPixel);
    const size_t rawSize = pixels.size();
    encoded.clear();
    // Reserved at the raw size, the point at which the encoding is abandoned.
    encoded.reserve(rawSize);
    auto pixelAt = [&](size_t row, int32_t x) { return pixels.data() + (row * size_t(width) + size_t(x)) * b; };
    auto samePixel = [&](size_t row, int32_t x) { return std::memcmp(pixelAt(row, x), pixelAt(row, x - 1), b) == 0; };
    auto writeRun = [&](size_t row, int32_t first, int32_t count) {
        // Run packet: high bit set plus count minus 1, then the pixel once.
        encoded.push_back(uint8_t(0x80 + count - 1));
        encoded.insert(encoded.end(), pixelAt(row, first), pixelAt(row, first) + b);
    };
    auto writeRaw = [&](size_t row, int32_t first, int32_t count) {
        if (count <= 0)
            return;
        // Raw packet: count minus 1, then every pixel.
        encoded.push_back(uint8_t(count - 1));
        encoded.insert(encoded.end(), pixelAt(row, first), pixelAt(row, first) + b * size_t(count));
    };

    enum class State { undecided, run, raw };
    // Packets never cross rows; e.g. the row A A B C gives a run of two A's (0x81 A), then raw B C
    // (0x01 B C).
    for (size_t row = 0; row < size_t(height); ++row) {
        // Encoded data that is not shorter than the raw data is not used, so there is no need to
        // finish it.
        if (encoded.size() >= rawSize)
            return encoded.size();
        int32_t start = 0;
        State state = State::undecided;
        for (int32_t x = start + 1; x < width; ++x) {
            if (samePixel(row, x)) {
                if (state == State::raw) {
                    // The pixel before x starts the new run, so the raw packet ends before it;
                    // e.g. A B B writes raw A, then a run of two B's.
                    writeRaw(row, start, x - 1 - start);
                    start = x - 1;
                }
                state = State::run;
            } else {
                if (state == State::run) {
                    writeRun(row, start, x - start);
                    start = x;
                    state = State::raw;
                    continue;
                }
                state = State::raw;
            }
            // A packet that reaches 128 pixels is written at once.
            if (x - start + 1 == maximumPacketPixels) {
                if (state == State::run)
                    writeRun(row, start, maximumPacketPixels);
                else
                    writeRaw(row, start, maximumPacketPixels);
                start = x + 1;
                state = State::undecided;
                ++x;   // the next packet's first pixel is not compared with the packet just written
            }
        }
        // The rest of the row goes out in the current state's packet form; a lone undecided pixel
        // goes out as a raw packet.
        if (start < width) {
            if (state == State::run)
                writeRun(row, start, width - start);
            else
                writeRaw(row, start, width - start);
        }
    }
    return encoded.size();
}

int32_t cTGAparser::BuildExtensionArea(std::vector<uint8_t>& area)
{
    area.assign(size_t(extensionAreaBytes), 0);
    // The area begins with its own size.
    LittleEndian::put16(area.data(), uint32_t(extensionAreaBytes));
    const DateValue::Parts now = DateValue::now().parts();
    // The stamp's six 16-bit fields start at byte 367 in this order.
    const int32_t stamp[6] = {now.month, now.day, now.year, now.hour, now.minute, now.second};
    for (int k = 0; k < 6; ++k)
        LittleEndian::put16(area.data() + 367 + 2 * k, uint32_t(stamp[k]));
    std::string narrowId;
    if (!utf8ToNarrow(softwareId, narrowId))
        narrowId = softwareId;
    // The software name is cut to 40 bytes; the zeroed area pads a shorter one.
    std::memcpy(area.data() + 426, narrowId.data(), std::min<size_t>(narrowId.size(), 40));
    LittleEndian::put16(area.data() + 467, softwareVersion);
    area[469] = softwareVersionLetter;
    // The four bytes at 470 are set to 255.
    std::memset(area.data() + 470, 255, 4);
    // This attributes byte marks the alpha as premultiplied.
    area[494] = attributesPremultiplied;
    return extensionAreaBytes;
}
