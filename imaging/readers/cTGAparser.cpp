// TGA reader: types 1, 2, 3 and their run-length forms 9, 10, 11.

#include "imaging/readers/cTGAparser.h"

#include "imaging/c32bppDIB.h"
#include "imaging/c32bppDIBInternals.h"
#include "imaging/modParsers.h"
#include "platform/environment.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <new>
#include <vector>

namespace {

constexpr int64_t headerBytes = 18;
constexpr int64_t footerBytes = 26;
constexpr int64_t extensionAreaBytes = 495;
constexpr int64_t extensionAttributesAt = 494;
constexpr char signature[] = "TRUEVISION-XFILE.";
constexpr int64_t signatureBytes = sizeof(signature) - 1;
// The window at the end of the stream searched for the footer's signature, when validating the
// header and when looking for the extension area.
constexpr int64_t footerWindow = 23;
constexpr int64_t extensionWindow = 30;
constexpr uint8_t attributeBitsMask = 0x0F;
constexpr uint8_t rightToLeft = 0x10;
constexpr uint8_t topFirst = 0x20;
constexpr int64_t pixelsPerPacket = 128;
constexpr int64_t paletteEntries = 256;

bool isColorMapped(uint8_t imageType) { return imageType == 1 || imageType == 9; }
bool isRunLength(uint8_t imageType) { return imageType >= 9; }

int64_t entryBytes(uint8_t bits)
{
    switch (bits) {
    case 8: return 1;
    case 15: case 16: return 2;
    case 24: return 3;
    case 32: return 4;
    default: return 0;
    }
}

} // namespace

bool cTGAparser::inStream(int64_t position, int64_t count) const
{
    return position >= 0 && count >= 0 && position <= m_Length && count <= m_Length - position;
}

const uint8_t* cTGAparser::streamAt(int64_t position, int64_t count) const
{
    if (!inStream(position, count))
        throw ParseError{};
    return m_Data + position;
}

bool cTGAparser::LoadStream(std::span<const uint8_t> in, c32bppDIB& host, int32_t streamOffset,
                            int32_t streamLength)
{
    if (streamOffset < 0 || streamLength < 0 || int64_t(streamOffset) + streamLength > int64_t(in.size()))
        return false;
    m_Data = in.data() + streamOffset;
    m_Length = streamLength;
    m_Host = &host;
    bool decoded = false;
    try {
        bool headerValid = false;
        ValidateTGAHeader(headerValid);
        if (headerValid)
            decoded = isColorMapped(m_Header.imageType) ? ParseColorMapped() : ParseTrueColor();
    } catch (...) {
        decoded = false;
    }
    m_Data = nullptr;
    m_Length = 0;
    m_Host = nullptr;
    return decoded && host.Handle() != 0;
}

bool cTGAparser::hasSignature(int64_t windowBytes, int64_t minimumLead, int64_t& signatureAt) const
{
    const int64_t start = m_Length - windowBytes;
    const uint8_t* window = streamAt(start, windowBytes);
    for (int64_t k = 0; k + signatureBytes <= windowBytes; ++k) {
        bool match = true;
        for (int64_t c = 0; c < signatureBytes && match; ++c)
            match = std::toupper(window[k + c]) == signature[c];
        if (match) {
            signatureAt = start + k;
            return k >= minimumLead;
        }
    }
    return false;
}

bool cTGAparser::ValidateTGAHeader(bool& headerValid)
{
    headerValid = false;
    int64_t signatureAt = 0;
    const bool footer = m_Length >= footerWindow + 1 && hasSignature(footerWindow, 0, signatureAt);
    if (m_Length <= headerBytes)
        return footer;

    const uint8_t* h = streamAt(0, headerBytes);
    ReadHeader& header = m_Header;
    header.idLength = h[0];
    header.colorMapType = h[1];
    header.imageType = h[2];
    header.firstEntryIndex = uint16_t(h[3] | h[4] << 8);
    header.colorMapLength = uint16_t(h[5] | h[6] << 8);
    header.colorMapEntrySize = h[7];
    header.width = uint16_t(h[12] | h[13] << 8);
    header.height = uint16_t(h[14] | h[15] << 8);
    header.pixelDepth = h[16];
    header.descriptor = h[17];

    switch (header.imageType) {
    case 1: case 2: case 3: case 9: case 10: case 11: break;
    default: return footer;
    }
    if (header.width == 0 || header.height == 0)
        return footer;
    int64_t bytesPerPixel = 0;
    if (header.pixelDepth == 8)
        bytesPerPixel = 1;
    else if (isColorMapped(header.imageType))
        return footer;
    else if (header.pixelDepth == 15 || header.pixelDepth == 16 || header.pixelDepth == 24 || header.pixelDepth == 32)
        bytesPerPixel = entryBytes(header.pixelDepth);
    else
        return footer;
    if (isColorMapped(header.imageType) && header.colorMapType != 1)
        return footer;
    int64_t mapBytes = 0;
    if (header.colorMapType == 1) {
        const int64_t m = entryBytes(header.colorMapEntrySize);
        if (header.colorMapLength == 0 || m == 0)
            return footer;
        mapBytes = int64_t(header.colorMapLength) * m;
    }
    int64_t needed = headerBytes + header.idLength + mapBytes;
    if (!isRunLength(header.imageType))
        needed += int64_t(header.width) * bytesPerPixel * header.height;
    if (footer)
        needed += footerBytes;
    headerValid = m_Length >= needed;
    return headerValid || footer;
}

void cTGAparser::Init5BitTable()
{
    if (m_5bit[31] != 0)
        return;
    // The low three bits of the value fill the three new low bits.
    for (int v = 0; v < 32; ++v)
        m_5bit[size_t(v)] = uint8_t(v * 8 + v % 8);
}

bool cTGAparser::AlphaFromExtension() const
{
    if (m_Length <= 43)
        return true;
    int64_t signatureAt = 0;
    if (!hasSignature(extensionWindow, 8, signatureAt))
        return true;
    const uint8_t* o = streamAt(signatureAt - 8, 4);
    const int64_t offset = int64_t(uint32_t(o[0]) | uint32_t(o[1]) << 8 | uint32_t(o[2]) << 16 | uint32_t(o[3]) << 24);
    if (offset <= 0 || offset + extensionAreaBytes >= m_Length)
        return true;
    const uint8_t* area = streamAt(offset, extensionAreaBytes);
    if ((area[0] | area[1] << 8) != extensionAreaBytes)
        return true;
    // 3 useful alpha, 4 premultiplied; 0 to 2 say the alpha bits mean nothing.
    return area[extensionAttributesAt] > 2;
}

void cTGAparser::convertPixels(const uint8_t* source, uint8_t* target, int64_t count, PixelFormat format,
                               bool alphaFromTopBit) const
{
    // One loop per format, so the per-pixel work has no branches on the format.
    switch (format) {
    case PixelFormat::grey8:
        for (int64_t i = 0; i < count; ++i, target += 4)
            target[0] = target[1] = target[2] = source[i];
        break;
    case PixelFormat::color15:
    case PixelFormat::color16:
        for (int64_t i = 0; i < count; ++i, source += 2, target += 4) {
            const uint32_t w = uint32_t(source[0]) | uint32_t(source[1]) << 8;
            target[0] = m_5bit[w & 31];
            target[1] = m_5bit[(w >> 5) & 31];
            target[2] = m_5bit[(w >> 10) & 31];
            // The attribute bit reads as "transparent when set".
            if (alphaFromTopBit)
                target[3] = (w & 0x8000) ? 0 : 255;
        }
        break;
    case PixelFormat::greyAlpha16:
        for (int64_t i = 0; i < count; ++i, source += 2, target += 4) {
            target[0] = target[1] = target[2] = source[0];
            target[3] = source[1];
        }
        break;
    case PixelFormat::color24:
        for (int64_t i = 0; i < count; ++i, source += 3, target += 4) {
            target[0] = source[0];
            target[1] = source[1];
            target[2] = source[2];
        }
        break;
    case PixelFormat::color32:
        std::memcpy(target, source, size_t(count) * 4);
        break;
    }
}

bool cTGAparser::fitsMinimumInput(int64_t dataPosition, int64_t bytesPerPixel) const
{
    // Packets never cross a row, so every row needs at least one packet per 128 pixels, each a
    // header byte and one pixel.
    const int64_t packetsPerRow = (int64_t(m_Header.width) + pixelsPerPacket - 1) / pixelsPerPacket;
    const int64_t least = int64_t(m_Header.height) * packetsPerRow * (1 + bytesPerPixel);
    return m_Length - dataPosition >= least;
}

void cTGAparser::storeRow(const uint8_t* row, int64_t fileRow) const
{
    const int64_t width = m_Host->Width();
    const int64_t height = m_Host->Height();
    const int64_t memoryRow = (m_Header.descriptor & topFirst) ? height - 1 - fileRow : fileRow;
    uint8_t* target = m_Host->BitsPointer() + memoryRow * width * 4;
    if (!(m_Header.descriptor & rightToLeft)) {
        std::memcpy(target, row, size_t(width) * 4);
        return;
    }
    for (int64_t x = 0; x < width; ++x)
        std::memcpy(target + (width - 1 - x) * 4, row + x * 4, 4);
}

void cTGAparser::finishImage() const
{
    ByteView view;
    modParsers::OverlayByteArray(view, m_Host->BitsPointer(), size_t(m_Host->scanWidth()), size_t(m_Host->Height()));
    bool hasAlpha = false;
    int32_t kind = 0;
    modParsers::ValidateAlphaChannel(view, true, hasAlpha, kind);
    m_Host->Alpha(hasAlpha);
    c32bppDIBInternals::ImageType(*m_Host, itcTga);
}

bool cTGAparser::ParseTrueColor()
{
    const ReadHeader& header = m_Header;
    int32_t p = header.pixelDepth / 8;
    PixelFormat format = PixelFormat::color24;
    bool alphaFromTopBit = false;
    switch (header.pixelDepth) {
    case 8: format = PixelFormat::grey8; break;
    case 15: Init5BitTable(); p = 2; format = PixelFormat::color15; break;
    case 16:
        Init5BitTable();
        p = 2;
        // Grey images of 16 bits hold grey and alpha, not 5-5-5 colour.
        if (header.imageType == 3 || header.imageType == 11) {
            format = PixelFormat::greyAlpha16;
        } else {
            format = PixelFormat::color16;
            if (header.descriptor & attributeBitsMask)
                alphaFromTopBit = AlphaFromExtension();
        }
        break;
    case 24: format = PixelFormat::color24; break;
    default: format = PixelFormat::color32; break;
    }
    int64_t position = headerBytes + header.idLength;
    if (header.colorMapType == 1)
        position += int64_t(header.colorMapLength) * entryBytes(header.colorMapEntrySize);

    const bool runLength = isRunLength(header.imageType);
    if (runLength && !fitsMinimumInput(position, p))
        return false;
    const int64_t width = header.width;
    const int64_t height = header.height;
    std::vector<uint8_t> row(size_t(width) * 4, 0);
    if (!m_Host->InitializeDIB(header.width, header.height))
        return false;

    try {
        if (runLength) {
            for (int64_t r = 0; r < height; ++r) {
                if (!DecodeRLERow(position, row.data(), p, format, alphaFromTopBit))
                    throw ParseError{};
                storeRow(row.data(), r);
            }
        } else if (p == 4 && !(header.descriptor & (topFirst | rightToLeft))) {
            // Stored exactly as the host keeps it.
            std::memcpy(m_Host->BitsPointer(), streamAt(position, width * height * 4), size_t(width * height * 4));
        } else {
            for (int64_t r = 0; r < height; ++r) {
                convertPixels(streamAt(position, width * p), row.data(), width, format, alphaFromTopBit);
                storeRow(row.data(), r);
                position += width * p;
            }
        }
    } catch (const ParseError&) {
        m_Host->DestroyDIB();
        return false;
    }
    finishImage();
    return true;
}

bool cTGAparser::ParseColorMapped()
{
    const ReadHeader& header = m_Header;
    const int64_t m = entryBytes(header.colorMapEntrySize);
    PixelFormat format = PixelFormat::grey8;
    bool alpha = false;
    switch (header.colorMapEntrySize) {
    case 8: format = PixelFormat::grey8; break;
    case 15: Init5BitTable(); format = PixelFormat::color15; break;
    case 16: Init5BitTable(); format = PixelFormat::color16; alpha = AlphaFromExtension(); break;
    case 24: format = PixelFormat::color24; break;
    default: format = PixelFormat::color32; alpha = AlphaFromExtension(); break;
    }

    // Stored entries land from the first index on; those past 255 are never addressed.
    std::vector<uint8_t> palette(size_t(paletteEntries) * 4, 0);
    int64_t position = headerBytes + header.idLength;
    const uint8_t* stored = streamAt(position, int64_t(header.colorMapLength) * m);
    for (int64_t i = 0; i < header.colorMapLength; ++i) {
        const int64_t index = int64_t(header.firstEntryIndex) + i;
        if (index >= paletteEntries)
            break;
        uint8_t* entry = palette.data() + index * 4;
        convertPixels(stored + i * m, entry, 1, format, alpha);
        if (format == PixelFormat::color32 && !alpha)
            entry[3] = 0;
    }
    position += int64_t(header.colorMapLength) * m;

    const bool runLength = isRunLength(header.imageType);
    if (runLength && !fitsMinimumInput(position, 1))
        return false;
    const int64_t width = header.width;
    const int64_t height = header.height;
    std::vector<uint8_t> row(size_t(width) * 4, 0);
    if (!m_Host->InitializeDIB(header.width, header.height))
        return false;

    try {
        for (int64_t r = 0; r < height; ++r) {
            if (runLength) {
                if (!DecodeRLERowMapped(position, row.data(), palette.data()))
                    throw ParseError{};
            } else {
                const uint8_t* indexes = streamAt(position, width);
                for (int64_t x = 0; x < width; ++x)
                    std::memcpy(row.data() + x * 4, palette.data() + size_t(indexes[x]) * 4, 4);
                position += width;
            }
            storeRow(row.data(), r);
        }
    } catch (const ParseError&) {
        m_Host->DestroyDIB();
        return false;
    }
    finishImage();
    return true;
}

namespace {

// Repeats the first 4-byte pixel at target over count pixels, doubling the copied block.
void replicatePixel(uint8_t* target, int64_t count)
{
    int64_t filled = 1;
    while (filled < count) {
        const int64_t block = std::min(filled, count - filled);
        std::memcpy(target + filled * 4, target, size_t(block) * 4);
        filled += block;
    }
}

} // namespace

bool cTGAparser::DecodeRLERow(int64_t& position, uint8_t* row, int32_t bytesPerPixel, PixelFormat format,
                              bool alphaFromTopBit)
{
    const int64_t width = m_Header.width;
    int64_t n = 0;
    while (n < width) {
        if (!inStream(position, 1))
            return false;
        const uint8_t packet = *streamAt(position, 1);
        const int64_t count = (packet & 127) + 1;
        if (n + count > width)
            return false;
        const int64_t dataBytes = packet < 128 ? count * bytesPerPixel : bytesPerPixel;
        if (!inStream(position + 1, dataBytes))
            return false;
        const uint8_t* source = streamAt(position + 1, dataBytes);
        if (packet < 128) {
            convertPixels(source, row + n * 4, count, format, alphaFromTopBit);
        } else {
            convertPixels(source, row + n * 4, 1, format, alphaFromTopBit);
            replicatePixel(row + n * 4, count);
        }
        position += 1 + dataBytes;
        n += count;
    }
    return true;
}

bool cTGAparser::DecodeRLERowMapped(int64_t& position, uint8_t* row, const uint8_t* palette)
{
    const int64_t width = m_Header.width;
    int64_t n = 0;
    while (n < width) {
        if (!inStream(position, 1))
            return false;
        const uint8_t packet = *streamAt(position, 1);
        const int64_t count = (packet & 127) + 1;
        if (n + count > width)
            return false;
        const int64_t dataBytes = packet < 128 ? count : 1;
        if (!inStream(position + 1, dataBytes))
            return false;
        const uint8_t* indexes = streamAt(position + 1, dataBytes);
        if (packet < 128) {
            for (int64_t i = 0; i < count; ++i)
                std::memcpy(row + (n + i) * 4, palette + size_t(indexes[i]) * 4, 4);
        } else {
            std::memcpy(row + n * 4, palette + size_t(indexes[0]) * 4, 4);
            replicatePixel(row + n * 4, count);
        }
        position += 1 + dataBytes;
        n += count;
    }
    return true;
}
