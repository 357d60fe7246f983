#include "imaging/readers/cGIFparser.h"

#include "imaging/c32bppDIB.h"
#include "imaging/c32bppDIBInternals.h"
#include "imaging/modParsers.h"
#include "imaging/readers/HostAlpha.h"
#include "platform/gdi_dc.h"
#include "platform/ole_picture.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <new>

using namespace winstub;

namespace {

constexpr uint8_t extensionIntroducer = 0x21;
constexpr uint8_t imageSeparator = 0x2C;
constexpr uint8_t trailer = 0x3B;
constexpr uint8_t applicationLabel = 0xFF;
constexpr uint8_t graphicControlLabel = 0xF9;
constexpr int64_t screenHeaderSize = 13;
constexpr int64_t graphicControlSize = 8;

// A step of the frame conversion that cannot go on (no image surface, a picture the index path
// cannot read); like running out of bytes, it ends the parse as a GIF without an image.
struct FrameError {};

// Stands in a colour lookup for an index whose "colour" would lie past the end of the stream.
constexpr uint32_t indexOutsideStream = 1;

bool isGifSignature(const uint8_t* bytes)
{
    char text[6];
    for (int i = 0; i < 6; ++i)
        text[i] = char(std::tolower(static_cast<unsigned char>(bytes[i])));
    return std::memcmp(text, "gif89a", 6) == 0 || std::memcmp(text, "gif87a", 6) == 0;
}

} // namespace

bool cGIFparser::LoadStream(std::span<const uint8_t> in, c32bppDIB& host, int32_t streamOffset,
                            int32_t streamLength)
{
    const std::optional<CheckedBytes> range = CheckedBytes::range(in, streamOffset, streamLength);
    if (!range)
        return false;
    m_Stream = *range;
    const bool taken = ParseFirstFrame(host);
    m_Stream = CheckedBytes();
    m_WorkBuffer = std::vector<uint8_t>();
    return taken;
}

void cGIFparser::SkipSubBlocks(int64_t& position)
{
    for (uint8_t size = m_Stream.byteAt(position); size != 0; size = m_Stream.byteAt(position))
        position += int64_t(size) + 1;
    ++position;
}

bool cGIFparser::ParseFirstFrame(c32bppDIB& host)
{
    if (m_Stream.size() < 6 || !isGifSignature(m_Stream.at(0, 6)))
        return false;
    // Once the signature is taken the stream is a GIF: whatever goes wrong from here leaves the
    // host without an image and keeps the other readers off the bytes.
    try {
        const uint8_t screenPacked = m_Stream.byteAt(10);
        int64_t colourCount = 0;
        int64_t headerSize = screenHeaderSize;
        if (screenPacked & 0x80) {
            colourCount = int64_t(1) << ((screenPacked & 7) + 1);
            headerSize = screenHeaderSize + 3 * colourCount;
        }

        // The blocks before the first image. Several graphic control extensions: the last one
        // counts, and only one with the transparency flag set gives the index.
        int64_t p = headerSize;
        bool transparent = false;
        int32_t transparentIndex = -1;
        int64_t controlStart = -1;
        for (;;) {
            const uint8_t block = m_Stream.byteAt(p);
            if (block == 0x00) {
                ++p;
            } else if (block == extensionIntroducer) {
                ++p;
                const uint8_t label = m_Stream.byteAt(p);
                if (label == applicationLabel) {
                    p += int64_t(m_Stream.byteAt(p + 1)) + 2;
                    SkipSubBlocks(p);
                } else if (label == graphicControlLabel) {
                    transparent = (m_Stream.byteAt(p + 2) & 1) != 0;
                    if (transparent)
                        transparentIndex = m_Stream.byteAt(p + 5);
                    controlStart = p - 1;
                    p += 7;
                } else {
                    ++p;
                    SkipSubBlocks(p);
                }
            } else {
                break;
            }
        }
        if (m_Stream.byteAt(p) != imageSeparator)
            return false;

        const int64_t imageStart = p;
        p = imageStart + 9;
        const uint8_t imagePacked = m_Stream.byteAt(p);
        const bool localTable = (imagePacked & 0x80) != 0;
        if (localTable) {
            colourCount = int64_t(1) << ((imagePacked & 7) + 1);
            p += 3 * colourCount;
        }
        p += 2;   // the packed byte and the LZW minimum code size
        SkipSubBlocks(p);
        const int64_t imageEnd = p - 1;
        if (imageEnd - imageStart < 3 || colourCount == 0)
            return false;

        // One frame of its own: the header (screen resized to the frame), the frame's graphic
        // control extension, the frame placed at (0, 0), the trailer. Every part was read from
        // the stream, so the buffer is never larger than the stream plus 9 bytes.
        const int64_t imageBytes = imageEnd - imageStart + 1;
        const bool hasControl = controlStart >= 0;
        const int64_t imageInBuffer = headerSize + (hasControl ? graphicControlSize : 0);
        m_WorkBuffer.assign(size_t(imageInBuffer + imageBytes + 1), 0);
        uint8_t* work = m_WorkBuffer.data();
        m_Stream.copyTo(work, 0, headerSize);
        if (hasControl)
            m_Stream.copyTo(work + headerSize, controlStart, graphicControlSize);
        m_Stream.copyTo(work + imageInBuffer, imageStart, imageBytes);
        work[m_WorkBuffer.size() - 1] = trailer;
        std::fill_n(work + imageInBuffer + 1, 4, uint8_t(0));
        std::copy_n(work + imageInBuffer + 5, 4, work + 6);

        int64_t tablePosition = -1;
        if (transparent) {
            // The picture's pixel values must come out as palette indexes: with a grey ramp for
            // a table, index i decodes as the colour (i, i, i).
            const int64_t tableInBuffer = localTable ? imageInBuffer + 10 : screenHeaderSize;
            tablePosition = localTable ? imageStart + 10 : screenHeaderSize;
            for (int64_t i = 0; i < colourCount; ++i)
                std::fill_n(work + tableInBuffer + 3 * i, 3, uint8_t(i));
        } else {
            transparentIndex = -1;
        }
        return ConvertFrameTo32bpp(transparentIndex, tablePosition, host);
    } catch (const CheckedBytes::Overrun&) {
    } catch (const FrameError&) {
    } catch (const std::bad_alloc&) {
    }
    host.DestroyDIB();
    return true;
}

bool cGIFparser::ConvertFrameTo32bpp(int32_t transparentIndex, int64_t tablePosition, c32bppDIB& host)
{
    IPicturePtr picture = modParsers::ArrayToStdPicture(m_WorkBuffer, 0, int32_t(m_WorkBuffer.size()));
    m_WorkBuffer = std::vector<uint8_t>();
    if (!picture)
        return false;
    BITMAP record;
    if (picture->Type() != PICTYPE_BITMAP
        || GetObjectA(picture->Handle(), int(sizeof(BITMAP)), &record) < int(sizeof(BITMAP)) || !record.bmBits)
        return false;
    const int32_t width = record.bmWidth;
    const int32_t height = record.bmHeight < 0 ? -record.bmHeight : record.bmHeight;
    if (!host.InitializeDIB(width, height) || !host.BitsPointer())
        throw FrameError{};

    if (transparentIndex == -1) {
        const HDC dc = host.LoadDIBinDC(true);
        if (!dc)
            throw FrameError{};
        picture->Render(dc, 0, 0, width, height, 0, picture->Height(), picture->Width(), -picture->Height(),
                        nullptr);
        host.LoadDIBinDC(false);
        HostAlpha::makeOpaque(host);
        host.Alpha(false);
    } else {
        const int32_t bitsPerPixel = record.bmBitsPixel;
        if (bitsPerPixel != 1 && bitsPerPixel != 2 && bitsPerPixel != 4 && bitsPerPixel != 8)
            throw FrameError{};
        const int32_t rowBytes = modParsers::ScanlineBytes(uint8_t(bitsPerPixel), width);
        if (rowBytes < 0 || record.bmWidthBytes < rowBytes)
            throw FrameError{};
        const CheckedBytes indexes(static_cast<const uint8_t*>(record.bmBits),
                                   int64_t(record.bmWidthBytes) * height);

        // Each index once: its colour from the stream's own table, read B from +2, G from +1,
        // R from +0. An index beyond the table takes the bytes that follow it, as long as they
        // are inside the stream.
        const uint32_t mask = (1u << bitsPerPixel) - 1;
        std::array<uint32_t, 256> colours{};
        for (uint32_t index = 0; index <= mask; ++index) {
            const int64_t at = tablePosition + 3 * int64_t(index);
            if (int32_t(index) == transparentIndex) {
                colours[index] = 0;
            } else if (m_Stream.contains(at, 3)) {
                const uint8_t* rgb = m_Stream.at(at, 3);
                colours[index] = 0xFF000000u | uint32_t(rgb[0]) << 16 | uint32_t(rgb[1]) << 8 | rgb[2];
            } else {
                colours[index] = indexOutsideStream;
            }
        }

        uint8_t* hostBits = host.BitsPointer();
        for (int32_t row = 0; row < height; ++row) {
            const uint8_t* in = indexes.at(int64_t(row) * record.bmWidthBytes, rowBytes);
            auto* out = reinterpret_cast<uint32_t*>(hostBits + size_t(row) * size_t(host.scanWidth()));
            int shift = 8 - bitsPerPixel;
            for (int32_t x = 0; x < width; ++x) {
                const uint32_t colour = colours[(*in >> shift) & mask];
                if (colour == indexOutsideStream)
                    throw CheckedBytes::Overrun{};
                out[x] = colour;
                shift -= bitsPerPixel;
                if (shift < 0) {
                    shift = 8 - bitsPerPixel;
                    ++in;
                }
            }
        }
        host.Alpha(true);
    }
    c32bppDIBInternals::ImageType(host, itcGif);
    return true;
}
