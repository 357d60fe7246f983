// TGA reader: types 1, 2, 3 and their run-length forms 9, 10, 11.

#include "imaging/readers/cTGAparser.h"

#include "imaging/c32bppDIB.h"
#include "imaging/c32bppDIBInternals.h"
#include "imaging/readers/HostAlpha.h"
#include "platform/environment.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <new>
#include <vector>

namespace {

// Bytes of the fixed header; fields are read at their offsets within it, and a stream of this size
// or less holds no pixels.
constexpr int64_t headerBytes = 18;
constexpr int64_t footerBytes = 26;
constexpr int64_t extensionAreaBytes = 495;
constexpr int64_t extensionAttributesAt = 494;
constexpr char signature[] = "TRUEVISION-XFILE.";
constexpr int64_t signatureBytes = sizeof(signature) - 1;
// The window at the end of the stream searched for the footer's signature, when validating the
// header and when looking for the extension area.
constexpr int64_t footerWindow = 23;
// Wider than the footer search, so that a signature found at least 8 bytes in leaves the footer's
// extension-area offset, 8 bytes before the signature, inside the window.
constexpr int64_t extensionWindow = 30;
// Low four descriptor bits: the number of attribute (alpha) bits per pixel; nonzero lets 16-bit
// colour pixels take alpha from their top bit.
constexpr uint8_t attributeBitsMask = 0x0F;
// Descriptor bit for rows stored right to left; storeRow mirrors each row when it is set.
constexpr uint8_t rightToLeft = 0x10;
// Descriptor bit for rows stored top row first; storeRow then reverses the file's row order.
constexpr uint8_t topFirst = 0x20;
// The most pixels one packet can cover: the low 7 bits of its header hold count - 1.
constexpr int64_t pixelsPerPacket = 128;
constexpr int64_t paletteEntries = 256;

// Types 1 and 9 store palette indexes; every other accepted type stores pixels directly.
bool isColorMapped(uint8_t imageType) { return imageType == 1 || imageType == 9; }
// Only types 1, 2, 3, 9, 10 and 11 pass validation, so this holds exactly for 9, 10 and 11.
bool isRunLength(uint8_t imageType) { return imageType >= 9; }

// Zero marks an entry size this reader cannot take, and the validator rejects the file on it.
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

// Repeats the first 4-byte pixel at target over count pixels, doubling the copied block.
void replicatePixel(uint8_t* target, int64_t count)
{
    // Each pass copies from the already filled prefix, so the source and target never overlap. For
    // count 5: 1 copied (2 filled), then 2 (4 filled), then 1 (5 filled).
    int64_t filled = 1;
    while (filled < count) {
        const int64_t block = std::min(filled, count - filled);
        std::memcpy(target + filled * 4, target, size_t(block) * 4);
        filled += block;
    }
}

// Each index byte becomes the 4 palette bytes of its entry.
void mapIndexes(const uint8_t* indexes, uint8_t* target, int64_t count, const uint8_t* palette)
{
    // The palette always has 256 entries, so any index byte lands inside it.
    for (int64_t i = 0; i < count; ++i)
        std::memcpy(target + i * 4, palette + size_t(indexes[i]) * 4, 4);
}

// One row of packets, each a header byte (top bit: a run of one stored pixel, else that many
// stored pixels; low 7 bits: count - 1) and its data. expand(source, target, count) turns count
// stored pixels into 4-byte pixels. False when a packet crosses the end of the row: packets never
// do.
template <typename Expand>
bool decodeRunLengthRow(const CheckedBytes& stream, int64_t& position, uint8_t* row, int64_t width,
                        int64_t bytesPerPixel, Expand expand)
{
    int64_t n = 0;
    while (n < width) {
        // A read past the stream throws instead of returning, and ReadImage catches it.
        const uint8_t packet = stream.byteAt(position);
        // A header of 0x83 gives a run of 4 pixels from one stored pixel; 0x02 gives 3 stored
        // pixels taken in order.
        const int64_t count = (packet & 127) + 1;
        if (n + count > width)
            return false;
        const bool run = packet >= 128;
        const int64_t dataBytes = run ? bytesPerPixel : count * bytesPerPixel;
        // A run expands only its single stored pixel, and replicatePixel then copies it over the
        // rest of the run.
        expand(stream.at(position + 1, dataBytes), row + n * 4, run ? 1 : count);
        if (run)
            replicatePixel(row + n * 4, count);
        position += 1 + dataBytes;
        n += count;
    }
    return true;
}

} // namespace

bool cTGAparser::LoadStream(std::span<const uint8_t> in, c32bppDIB& host, int32_t streamOffset,
                            int32_t streamLength)
{
    // No range means the offset and length do not describe bytes inside the input, and nothing is
    // decoded.
    const std::optional<CheckedBytes> range = CheckedBytes::range(in, streamOffset, streamLength);
    if (!range)
        return false;
    // The helpers read the stream and host through these members, so both must be set before
    // validation starts.
    m_Stream = *range;
    m_Host = &host;
    bool decoded = false;
    try {
        bool headerValid = false;
        // Only headerValid decides whether decoding runs; the return value, which also accepts a
        // footer alone, is not used here.
        ValidateTGAHeader(headerValid);
        if (headerValid)
            decoded = isColorMapped(m_Header.imageType) ? ParseColorMapped() : ParseTrueColor();
    } catch (...) {
        decoded = false;
    }
    // Clearing the members leaves no reference to the caller's bytes or host once the call
    // returns.
    m_Stream = CheckedBytes();
    m_Host = nullptr;
    // A decode succeeds only if the host ended up with an image handle.
    return decoded && host.Handle() != 0;
}

bool cTGAparser::hasSignature(int64_t windowBytes, int64_t minimumLead, int64_t& signatureAt) const
{
    // Callers first make sure the stream holds at least windowBytes bytes.
    const int64_t start = m_Stream.size() - windowBytes;
    const CheckedBytes window = m_Stream.sub(start, windowBytes);
    for (int64_t k = 0; k + signatureBytes <= windowBytes; ++k) {
        bool match = true;
        for (int64_t c = 0; c < signatureBytes && match; ++c)
            match = std::toupper(window.byteAt(k + c)) == signature[c];
        if (match) {
            signatureAt = start + k;
            // Only the first match counts: one earlier than minimumLead fails the search rather
            // than letting it go on.
            return k >= minimumLead;
        }
    }
    return false;
}

bool cTGAparser::ValidateTGAHeader(bool& headerValid)
{
    headerValid = false;
    int64_t signatureAt = 0;
    const int64_t length = m_Stream.size();
    // Checked before any header test, so that a file whose header is rejected can still be
    // reported as having a footer.
    const bool footer = length >= footerWindow + 1 && hasSignature(footerWindow, 0, signatureAt);
    if (length <= headerBytes)
        return footer;

    const CheckedBytes h = m_Stream.sub(0, headerBytes);
    ReadHeader& header = m_Header;
    header.idLength = h.byteAt(0);
    header.colorMapType = h.byteAt(1);
    header.imageType = h.byteAt(2);
    header.firstEntryIndex = h.wordAt(3);
    header.colorMapLength = h.wordAt(5);
    header.colorMapEntrySize = h.byteAt(7);
    header.width = h.wordAt(12);
    header.height = h.wordAt(14);
    header.pixelDepth = h.byteAt(16);
    header.descriptor = h.byteAt(17);

    switch (header.imageType) {
    case 1: case 2: case 3: case 9: case 10: case 11: break;
    default: return footer;
    }
    if (header.width == 0 || header.height == 0)
        return footer;
    int64_t bytesPerPixel = 0;
    // 8 bits is the only pixel depth allowed for colour-mapped types; it also means 8-bit grey or
    // true-colour.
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
    // A map in a true-colour file is checked and counted so that its bytes can be skipped.
    if (header.colorMapType == 1) {
        const int64_t m = entryBytes(header.colorMapEntrySize);
        if (header.colorMapLength == 0 || m == 0)
            return footer;
        mapBytes = int64_t(header.colorMapLength) * m;
    }
    // Run-length data has no size known in advance, so only the fixed parts count here;
    // fitsMinimumInput checks the encoded rows later. For a 2 by 2 type 2 image at 24 bits with no
    // ID or map, 18 + 12 = 30 bytes are needed, or 56 with a footer.
    int64_t needed = headerBytes + header.idLength + mapBytes;
    if (!isRunLength(header.imageType))
        needed += int64_t(header.width) * bytesPerPixel * header.height;
    if (footer)
        needed += footerBytes;
    headerValid = length >= needed;
    return headerValid || footer;
}

void cTGAparser::Init5BitTable()
{
    // Once filled, entry 31 holds 31 * 8 + 7 = 255, so a nonzero last entry shows the table is
    // already built.
    if (m_5bit[31] != 0)
        return;
    // The low three bits of the value fill the three new low bits.
    for (int v = 0; v < 32; ++v)
        m_5bit[size_t(v)] = uint8_t(v * 8 + v % 8);
}

// True, meaning alpha is used, unless a well-formed extension area says its attribute type is 0 to
// 2.
bool cTGAparser::AlphaFromExtension() const
{
    if (m_Stream.size() <= 43)
        return true;
    int64_t signatureAt = 0;
    if (!hasSignature(extensionWindow, 8, signatureAt))
        return true;
    // The footer's extension-area offset sits 8 bytes before its signature; minimumLead 8 keeps
    // that inside the window.
    const int64_t offset = m_Stream.dwordAt(signatureAt - 8);
    // The area must end before the end of the stream; a zero offset means the file has none.
    if (offset <= 0 || offset + extensionAreaBytes >= m_Stream.size())
        return true;
    const CheckedBytes area = m_Stream.sub(offset, extensionAreaBytes);
    // The area's first word gives its own size, and anything other than 495 is not trusted as an
    // extension area.
    if (area.wordAt(0) != extensionAreaBytes)
        return true;
    // 3 useful alpha, 4 premultiplied; 0 to 2 say the alpha bits mean nothing.
    return area.byteAt(extensionAttributesAt) > 2;
}

void cTGAparser::convertPixels(const uint8_t* source, uint8_t* target, int64_t count, PixelFormat format,
                               bool alphaFromTopBit) const
{
    // One loop per format, so the per-pixel work has no branches on the format.
    switch (format) {
    case PixelFormat::grey8:
        // The alpha byte is left as it is: for image rows it stays at the zero the row buffer
        // started with.
        for (int64_t i = 0; i < count; ++i, target += 4)
            target[0] = target[1] = target[2] = source[i];
        break;
    case PixelFormat::color15:
    case PixelFormat::color16:
        for (int64_t i = 0; i < count; ++i, source += 2, target += 4) {
            // A little-endian word: the low 5 bits are blue, the next 5 green and the next 5 red,
            // so 0x7FFF becomes 255, 255, 255.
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
            // Stored byte order is blue, green, red, which is the target order, and alpha is left
            // untouched.
            target[0] = source[0];
            target[1] = source[1];
            target[2] = source[2];
        }
        break;
    case PixelFormat::color32:
        // 32-bit pixels already hold blue, green, red and alpha in the target order.
        std::memcpy(target, source, size_t(count) * 4);
        break;
    }
}

bool cTGAparser::fitsMinimumInput(int64_t dataPosition, int64_t bytesPerPixel) const
{
    // Packets never cross a row, so every row needs at least one packet per 128 pixels, each a
    // header byte and one pixel.
    const int64_t packetsPerRow = (int64_t(m_Header.width) + pixelsPerPacket - 1) / pixelsPerPacket;
    // For a width of 300 and height of 10 at 3 bytes per pixel: 3 packets per row, each 4 bytes,
    // so at least 120 bytes.
    const int64_t least = int64_t(m_Header.height) * packetsPerRow * (1 + bytesPerPixel);
    return m_Stream.size() - dataPosition >= least;
}

void cTGAparser::storeRow(const uint8_t* row, int64_t fileRow) const
{
    const int64_t width = m_Host->Width();
    const int64_t height = m_Host->Height();
    // A top-first file puts its row 0 in the host's last memory row; with a height of 4, file row
    // 0 goes to memory row 3.
    const int64_t memoryRow = (m_Header.descriptor & topFirst) ? height - 1 - fileRow : fileRow;
    uint8_t* target = m_Host->BitsPointer() + memoryRow * width * 4;
    if (!(m_Header.descriptor & rightToLeft)) {
        std::memcpy(target, row, size_t(width) * 4);
        return;
    }
    // Right-to-left rows are mirrored pixel by pixel on the way to the host.
    for (int64_t x = 0; x < width; ++x)
        std::memcpy(target + (width - 1 - x) * 4, row + x * 4, 4);
}

void cTGAparser::finishImage() const
{
    // The alpha flag comes from classifying the decoded pixels, not from the header's attribute
    // bits.
    m_Host->Alpha(HostAlpha::classify(*m_Host).hasAlpha);
    c32bppDIBInternals::ImageType(*m_Host, itcTga);
}

template <typename ReadRows>
bool cTGAparser::ReadImage(int64_t position, int64_t storedPixelBytes, ReadRows readRows)
{
    // Checked before the host is allocated, so a large header with too little encoded data fails
    // without allocating the image.
    if (isRunLength(m_Header.imageType) && !fitsMinimumInput(position, storedPixelBytes))
        return false;
    // Zero at the start and kept from row to row.
    std::vector<uint8_t> row(size_t(m_Header.width) * 4, 0);
    // The image takes the header's width and height; storeRow writes through the host's own width
    // and height.
    if (!m_Host->InitializeDIB(m_Header.width, m_Header.height))
        return false;
    bool complete = false;
    try {
        complete = readRows(position, row.data());
    } catch (const CheckedBytes::Overrun&) {
        complete = false;
    }
    if (!complete) {
        m_Host->DestroyDIB();
        return false;
    }
    finishImage();
    return true;
}

bool cTGAparser::ParseTrueColor()
{
    const ReadHeader& header = m_Header;
    // Valid depths are 8, 15, 16, 24 and 32, so the default case below only ever sees 32, where p
    // is 4.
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
            // Alpha is taken from the top bit only when the descriptor declares attribute bits and
            // the extension area does not rule them out.
            if (header.descriptor & attributeBitsMask)
                alphaFromTopBit = AlphaFromExtension();
        }
        break;
    case 24: format = PixelFormat::color24; break;
    default: format = PixelFormat::color32; break;
    }
    // Pixel data follows the header, the image ID and any colour map, including a map in a
    // true-colour file.
    int64_t dataPosition = headerBytes + header.idLength;
    if (header.colorMapType == 1)
        dataPosition += int64_t(header.colorMapLength) * entryBytes(header.colorMapEntrySize);

    const int64_t width = header.width;
    const int64_t height = header.height;
    // The lambda gets its own copy of the position. DecodeRLERow moves it forward through each
    // packet, and the raw branch moves it one row at a time.
    return ReadImage(dataPosition, p, [&](int64_t position, uint8_t* row) {
        if (isRunLength(header.imageType)) {
            for (int64_t r = 0; r < height; ++r) {
                if (!DecodeRLERow(position, row, p, format, alphaFromTopBit))
                    return false;
                storeRow(row, r);
            }
        } else if (p == 4 && !(header.descriptor & (topFirst | rightToLeft))) {
            // Stored exactly as the host keeps it.
            std::memcpy(m_Host->BitsPointer(), m_Stream.at(position, width * height * 4), size_t(width * height * 4));
        } else {
            for (int64_t r = 0; r < height; ++r) {
                // at() throws past the end of the stream, so a short raw image ends in the overrun
                // catch of ReadImage.
                convertPixels(m_Stream.at(position, width * p), row, width, format, alphaFromTopBit);
                storeRow(row, r);
                position += width * p;
            }
        }
        return true;
    });
}

bool cTGAparser::ParseColorMapped()
{
    const ReadHeader& header = m_Header;
    // Never zero here, because the validator rejected entry sizes entryBytes cannot take.
    const int64_t m = entryBytes(header.colorMapEntrySize);
    PixelFormat format = PixelFormat::grey8;
    bool alpha = false;
    switch (header.colorMapEntrySize) {
    case 8: format = PixelFormat::grey8; break;
    case 15: Init5BitTable(); format = PixelFormat::color15; break;
    // 16-bit and 32-bit entries are the only ones whose alpha can come from the map. The extension
    // area decides, as it does for pixels.
    case 16: Init5BitTable(); format = PixelFormat::color16; alpha = AlphaFromExtension(); break;
    case 24: format = PixelFormat::color24; break;
    default: format = PixelFormat::color32; alpha = AlphaFromExtension(); break;
    }

    // Stored entries land from the first index on; those past 255 are never addressed.
    std::vector<uint8_t> palette(size_t(paletteEntries) * 4, 0);
    const int64_t mapPosition = headerBytes + header.idLength;
    const uint8_t* stored = m_Stream.at(mapPosition, int64_t(header.colorMapLength) * m);
    for (int64_t i = 0; i < header.colorMapLength; ++i) {
        // With a first index of 250 and a length of 10, entries 250 to 255 are filled and the
        // other four are skipped. Their bytes still count towards the data position.
        const int64_t index = int64_t(header.firstEntryIndex) + i;
        if (index >= paletteEntries)
            break;
        uint8_t* entry = palette.data() + index * 4;
        convertPixels(stored + i * m, entry, 1, format, alpha);
        // 32-bit entries carry their own alpha byte, so it is zeroed when alpha is not wanted, to
        // match the entries of the other sizes.
        if (format == PixelFormat::color32 && !alpha)
            entry[3] = 0;
    }
    // Pixel data starts after every stored map entry, used or not.
    const int64_t dataPosition = mapPosition + int64_t(header.colorMapLength) * m;

    const int64_t width = header.width;
    const int64_t height = header.height;
    return ReadImage(dataPosition, 1, [&](int64_t position, uint8_t* row) {
        for (int64_t r = 0; r < height; ++r) {
            // Each stored pixel is one index byte, which is why ReadImage's minimum-input check
            // uses 1 byte per pixel.
            if (isRunLength(header.imageType)) {
                if (!DecodeRLERowMapped(position, row, palette.data()))
                    return false;
            } else {
                mapIndexes(m_Stream.at(position, width), row, width, palette.data());
                position += width;
            }
            storeRow(row, r);
        }
        return true;
    });
}

bool cTGAparser::DecodeRLERow(int64_t& position, uint8_t* row, int32_t bytesPerPixel, PixelFormat format,
                              bool alphaFromTopBit)
{
    // Packets hold stored pixels of bytesPerPixel bytes, turned into host pixels by the same
    // conversion as raw rows.
    return decodeRunLengthRow(m_Stream, position, row, m_Header.width, bytesPerPixel,
                              [&](const uint8_t* source, uint8_t* target, int64_t count) {
                                  convertPixels(source, target, count, format, alphaFromTopBit);
                              });
}

bool cTGAparser::DecodeRLERowMapped(int64_t& position, uint8_t* row, const uint8_t* palette)
{
    // Packets hold single index bytes, each expanded through the 256-entry palette.
    return decodeRunLengthRow(m_Stream, position, row, m_Header.width, 1,
                              [palette](const uint8_t* indexes, uint8_t* target, int64_t count) {
                                  mapIndexes(indexes, target, count, palette);
                              });
}
