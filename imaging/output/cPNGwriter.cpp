// The save entry of the PNG writer: the colour analysis that picks the smallest exact colour form
// and the chunk stream around the image data.

#include "imaging/output/cPNGwriter.h"

#include "imaging/c32bppDIB.h"
#include "imaging/cCDECL.h"
#include "imaging/modParsers.h"
#include "imaging/output/DateValue.h"
#include "platform/codepage.h"
#include "platform/environment.h"
#include "platform/kernel_files.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <string_view>

using namespace winstub;

namespace {

// The fixed eight bytes that every PNG stream begins with; WriteIHDR writes them before the first
// chunk.
constexpr uint8_t pngSignature[8] = {137, 80, 78, 71, 13, 10, 26, 10};
// Colour type codes as IHDR stores them. m_ColorType holds one of these four, and WriteBKGD and
// WriteTRNS pick their layout from it.
constexpr int32_t colorTypeGrey = 0;
constexpr int32_t colorTypeRGB = 2;
constexpr int32_t colorTypePalette = 3;
constexpr int32_t colorTypeRGBA = 6;
constexpr int32_t maximumPaletteEntries = 256;
// Index of the time stamp text in m_TextTable. Slots 0..9 hold the standard texts, and slot k
// belongs to flag bit 1 << k, so pngTitle (1) is slot 0. Custom entries fill slot 11 onward.
constexpr int32_t timeStampSlot = 10;
constexpr int32_t firstCustomSlot = 11;
// Longer custom texts are worth compressing.
constexpr size_t uncompressedTextLimit = 1024;
// ORing this into a pixel value sets its alpha byte to 255, so a colour counts as opaque whatever
// its fourth byte held.
constexpr uint32_t opaqueAlpha = 0xFF000000u;

// Indexed by slot. WriteTextChunks writes slots 0 and 1 before the palette and slots 2 to 9 after
// the image data.
constexpr const char* standardKeywords[10] = {
    "Title", "Author", "Description", "Copyright", "Creation Time",
    "Software", "Disclaimer", "Warning", "Source", "Comment",
};

// PNG stores lengths, sizes and the CRC most significant byte first.
void putBigEndian32(uint8_t* at, uint32_t value)
{
    at[0] = uint8_t(value >> 24);
    at[1] = uint8_t(value >> 16);
    at[2] = uint8_t(value >> 8);
    at[3] = uint8_t(value);
}

void appendBigEndian16(std::vector<uint8_t>& bytes, uint32_t value)
{
    bytes.push_back(uint8_t(value >> 8));
    bytes.push_back(uint8_t(value));
}

// Only the four letters are kept, not the terminating NUL. Data appended after them gives the
// typeAndData layout that WriteChunk expects.
std::vector<uint8_t> chunkStart(const char (&type)[5])
{
    return std::vector<uint8_t>(type, type + 4);
}

// Texts go into the file in the narrow code page; a character it cannot hold becomes '?', as the
// platform's conversion does.
std::string narrowBytesOf(const std::string& utf8)
{
    std::string narrow;
    if (utf8ToNarrow(utf8, narrow))
        return narrow;
    narrow.clear();
    size_t position = 0;
    while (position < utf8.size()) {
        const uint8_t lead = uint8_t(utf8[position]);
        // The sequence length comes from the lead byte: 0xxxxxxx gives 1, 110xxxxx gives 2,
        // 1110xxxx gives 3 and 11110xxx gives 4. A stray continuation byte or an invalid lead
        // counts as 1 byte, so it becomes a single '?'.
        size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 1;
        // A sequence cut short by the end of the string takes only the bytes that remain.
        length = std::min(length, utf8.size() - position);
        std::string one;
        // An empty result counts as unconvertible too, so every source character leaves at least
        // one byte.
        if (utf8ToNarrow(utf8.substr(position, length), one) && !one.empty())
            narrow += one;
        else
            narrow += '?';
        position += length;
    }
    return narrow;
}

void appendText(std::vector<uint8_t>& bytes, const std::string& utf8)
{
    const std::string narrow = narrowBytesOf(utf8);
    bytes.insert(bytes.end(), narrow.begin(), narrow.end());
}

// Counts code points by skipping continuation bytes (10xxxxxx). For example, "é" is two bytes but
// counts as 1.
size_t characterCount(std::string_view utf8)
{
    return size_t(std::count_if(utf8.begin(), utf8.end(), [](char c) { return (uint8_t(c) & 0xC0) != 0x80; }));
}

// Undoes premultiplied alpha. Channel 64 at alpha 128 gives 64*255/128 = 127. A channel above its
// alpha clamps: 200 at alpha 100 would be 510 and becomes 255. Callers pass only alphas from 1 to
// 254, so the division never sees zero.
uint8_t straightChannel(uint32_t channel, uint32_t alpha)
{
    return uint8_t(std::min<uint32_t>(channel * 255 / alpha, 255));
}

// Pixel memory: bytes blue, green, red, alpha; read as one little-endian number.
int32_t pixelValue(const uint8_t* pixel)
{
    uint32_t value;
    std::memcpy(&value, pixel, 4);
    return int32_t(value);
}

// A negative count, or one beyond int32 range, is refused before the platform limit is asked.
bool allowedBuffer(int64_t bytes)
{
    return bytes >= 0 && bytes <= std::numeric_limits<int32_t>::max() && pixelMemoryAllowed(uint64_t(bytes));
}

} // namespace

// After the loop ends without a match, middle is the last entry probed, and the insertion point is
// just before or after it. Table {5, 9} with value 7 probes 5, then 9, and ends with middle 2; 7
// is not above 9, so position is 2, giving {5, 7, 9}. Value 10 gives 3. Comparison is signed, so
// colours with alpha 128 or more sort first.
void cPNGwriter::FindSortedColor(std::span<const int32_t> table, int32_t value, int32_t count, bool& found,
                                 int32_t& position)
{
    found = false;
    if (count <= 0) {
        position = 1;
        return;
    }
    int32_t low = 1;
    int32_t high = count;
    int32_t middle = 1;
    while (low <= high) {
        middle = low + (high - low) / 2;
        const int32_t entry = table[size_t(middle - 1)];
        if (entry == value) {
            found = true;
            position = middle;
            return;
        }
        if (entry > value)
            high = middle - 1;
        else
            low = middle + 1;
    }
    position = value > table[size_t(middle - 1)] ? middle + 1 : middle;
}

int32_t cPNGwriter::RowByteCount(int32_t pixels, int32_t bitsPerPixel)
{
    // Multiplies in 64 bits so that wide rows cannot overflow, then rounds up to whole bytes: 10
    // pixels at 1 bit each give (10 + 7) / 8 = 2.
    return int32_t((int64_t(bitsPerPixel) * pixels + 7) / 8);
}

// The distinct colours of a palette image, ascending as signed 32-bit values, their alphas, and
// the palette index each one is given.
struct cPNGwriter::ColourTable {
    // Entries 0..count-1 are in use, sorted, so FindSortedColor can search them with count.
    std::array<int32_t, maximumPaletteEntries> values{};
    // The top byte of each value, filled once collection ends.
    std::array<uint8_t, maximumPaletteEntries> alphas{};
    // Maps a sorted table position to the colour's place in PLTE. orderPalette sets it.
    std::array<uint8_t, maximumPaletteEntries> paletteIndex{};
    int32_t count = 0;
};

// The result is false when there are more than 256 colours, when the row buffer is too large, or
// when a grey image has a transparent pixel but no key. SavePNG then falls back to true colour.
// chooseTransparencyKey must run before chooseGreyForm, which reads the key it sets.
bool cPNGwriter::BuildPaletteImage(c32bppDIB& cHost, bool hasAlpha)
{
    const int32_t width = cHost.Width();
    const int32_t height = cHost.Height();
    // Without alpha every pixel is opaque, whatever its fourth byte holds (GDI drawing leaves 0
    // there), so such pixels neither split colours nor turn transparent.
    const uint32_t forcedAlpha = hasAlpha ? 0 : opaqueAlpha;

    ColourTable colours;
    if (!collectColours(width, height, forcedAlpha, colours))
        return false;
    chooseTransparencyKey(colours);
    chooseGreyForm(colours, hasAlpha);

    // Grey and palette rows both take one byte per pixel with no padding.
    const int64_t rowBytes = width;
    if (!allowedBuffer(rowBytes * height))
        return false;
    m_RowData.assign(size_t(rowBytes * height), 0);
    if (m_ColorType == colorTypeGrey)
        return writeGreyRows(width, height, hasAlpha);

    orderPalette(colours);
    if (!writePaletteRows(colours, width, height, forcedAlpha))
        return false;
    buildPaletteChunks(colours);
    return true;
}

// The table is built by insertion: each new colour is found or placed in sorted order. The result
// is false on the 257th distinct colour.
bool cPNGwriter::collectColours(int32_t width, int32_t height, uint32_t forcedAlpha, ColourTable& colours) const
{
    bool found = false;
    int32_t position = 0;
    int32_t previous = 0;
    bool havePrevious = false;
    for (int32_t row = 0; row < height; ++row) {
        const uint8_t* pixel = m_DibView.at(0, size_t(row));
        for (int32_t x = 0; x < width; ++x, pixel += 4) {
            const int32_t value = int32_t(uint32_t(pixelValue(pixel)) | forcedAlpha);
            // A run of one colour, which can continue across rows, is searched only once.
            if (havePrevious && value == previous)
                continue;
            previous = value;
            havePrevious = true;
            FindSortedColor(colours.values, value, colours.count, found, position);
            if (found)
                continue;
            if (colours.count == maximumPaletteEntries)
                return false;
            // Shifts entries position-1..count-1 up by one to open the 1-based slot. With count 3
            // and position 2, entries 1 and 2 move to 2 and 3.
            std::copy_backward(colours.values.begin() + (position - 1), colours.values.begin() + colours.count,
                               colours.values.begin() + colours.count + 1);
            colours.values[size_t(position - 1)] = value;
            ++colours.count;
        }
    }
    // With forcedAlpha set, every alpha here is 255.
    for (int32_t k = 0; k < colours.count; ++k)
        colours.alphas[size_t(k)] = uint8_t(uint32_t(colours.values[size_t(k)]) >> 24);
    return true;
}

// The key is -1 when every colour is opaque. With exactly one non-opaque colour, the key is that
// colour's 1-based table position; with more, it is 0. For alphas {0, 255, 255} the key is 1. The
// palette form is the default that chooseGreyForm may replace.
void cPNGwriter::chooseTransparencyKey(const ColourTable& colours)
{
    int32_t nonOpaqueCount = 0;
    int32_t lastNonOpaque = 0;
    for (int32_t k = 0; k < colours.count; ++k) {
        if (colours.alphas[size_t(k)] != 255) {
            ++nonOpaqueCount;
            lastNonOpaque = k + 1;
        }
    }
    m_TransKey = nonOpaqueCount == 0 ? -1 : nonOpaqueCount == 1 ? lastNonOpaque : 0;
    m_ColorType = colorTypePalette;
}

void cPNGwriter::chooseGreyForm(const ColourTable& colours, bool hasAlpha)
{
    // Grey holds one transparent level at most, and only a fully transparent one: a partly
    // transparent grey would come out opaque, so that image stays a palette with its alphas.
    const bool greyCanHoldTransparency =
        m_TransKey == -1 || (m_TransKey > 0 && colours.alphas[size_t(m_TransKey - 1)] == 0);
    if (!greyCanHoldTransparency)
        return;
    // A colour is grey when its blue, green and red bytes are equal.
    const bool allGrey = std::all_of(colours.values.begin(), colours.values.begin() + colours.count, [](int32_t value) {
        const uint32_t v = uint32_t(value);
        return (v & 0xFF) == ((v >> 8) & 0xFF) && (v & 0xFF) == ((v >> 16) & 0xFF);
    });
    if (!allGrey)
        return;
    m_ColorType = colorTypeGrey;
    // Without alpha, forcedAlpha made every colour opaque, so the key stays -1 and no level is
    // reserved.
    if (!hasAlpha)
        return;
    // The key is the lowest grey level no visible pixel uses.
    std::array<bool, 256> used{};
    // A non-black colour marks its level whatever its alpha. Black marks level 0 only when it is
    // not fully transparent.
    for (int32_t k = 0; k < colours.count; ++k) {
        const uint32_t v = uint32_t(colours.values[size_t(k)]);
        if ((v & 0xFFFFFF) != 0)
            used[v & 0xFF] = true;
        else if (colours.alphas[size_t(k)] != 0)
            used[0] = true;
    }
    if (!used[0]) {
        m_TransKey = 0;
        return;
    }
    // Levels 1 to count-1 are tried. When the transparent colour is black, the other colours fill
    // at most count-1 of the count levels 0..count-1, so a free one is found here. If none is
    // found, the key keeps its earlier value.
    for (int32_t level = 1; level < colours.count; ++level) {
        if (!used[size_t(level)]) {
            m_TransKey = level;
            return;
        }
    }
}

// The grey level is the blue byte, which equals green and red. Each row of the buffer starts at
// row * width.
bool cPNGwriter::writeGreyRows(int32_t width, int32_t height, bool hasAlpha)
{
    for (int32_t row = 0; row < height; ++row) {
        const uint8_t* pixel = m_DibView.at(0, size_t(row));
        uint8_t* out = m_RowData.data() + size_t(row) * size_t(width);
        for (int32_t x = 0; x < width; ++x, pixel += 4) {
            // A fully transparent pixel takes the key level. Without a key the result is false,
            // and SavePNG falls back to true colour.
            if (hasAlpha && pixel[3] == 0) {
                if (m_TransKey == -1)
                    return false;
                out[x] = uint8_t(m_TransKey);
            } else {
                out[x] = pixel[0];
            }
        }
    }
    return true;
}

// Without a key, each colour keeps its sorted position as its index.
void cPNGwriter::orderPalette(ColourTable& colours) const
{
    // The non-opaque entries first (ascending), then the opaque ones from the last table entry
    // down, so that tRNS covers only the leading entries.
    if (m_TransKey == -1) {
        for (int32_t k = 0; k < colours.count; ++k)
            colours.paletteIndex[size_t(k)] = uint8_t(k);
        return;
    }
    int32_t next = 0;
    for (int32_t k = 0; k < colours.count; ++k) {
        if (colours.alphas[size_t(k)] != 255)
            colours.paletteIndex[size_t(k)] = uint8_t(next++);
    }
    // For table alphas {255, 255, 0}, the transparent colour gets index 0, entry 1 gets index 1
    // and entry 0 gets index 2.
    for (int32_t k = colours.count - 1; k >= 0; --k) {
        if (colours.alphas[size_t(k)] == 255)
            colours.paletteIndex[size_t(k)] = uint8_t(next++);
    }
}

// collectColours read the same pixels with the same forcedAlpha, so each lookup matches an entry
// of that table. The last value and its index are cached within a row, and the cache is reset for
// each row.
bool cPNGwriter::writePaletteRows(const ColourTable& colours, int32_t width, int32_t height, uint32_t forcedAlpha)
{
    bool found = false;
    int32_t position = 0;
    for (int32_t row = 0; row < height; ++row) {
        const uint8_t* pixel = m_DibView.at(0, size_t(row));
        uint8_t* out = m_RowData.data() + size_t(row) * size_t(width);
        int32_t previousValue = 0;
        uint8_t previousIndex = 0;
        bool havePreviousValue = false;
        for (int32_t x = 0; x < width; ++x, pixel += 4) {
            const int32_t value = int32_t(uint32_t(pixelValue(pixel)) | forcedAlpha);
            if (!havePreviousValue || value != previousValue) {
                FindSortedColor(colours.values, value, colours.count, found, position);
                if (!found)
                    return false;
                previousValue = value;
                previousIndex = colours.paletteIndex[size_t(position - 1)];
                havePreviousValue = true;
            }
            out[x] = previousIndex;
        }
    }
    return true;
}

void cPNGwriter::buildPaletteChunks(const ColourTable& colours)
{
    // Entries are written at their paletteIndex, not at their sorted place.
    m_PaletteData = chunkStart("PLTE");
    // Fully transparent entries keep the zero bytes from this resize.
    m_PaletteData.resize(4 + size_t(colours.count) * 3, 0);
    std::array<uint8_t, maximumPaletteEntries> paletteAlpha{};
    for (int32_t k = 0; k < colours.count; ++k) {
        const uint32_t v = uint32_t(colours.values[size_t(k)]);
        const uint32_t blue = v & 0xFF, green = (v >> 8) & 0xFF, red = (v >> 16) & 0xFF;
        const uint8_t alpha = colours.alphas[size_t(k)];
        const uint8_t index = colours.paletteIndex[size_t(k)];
        uint8_t* entry = m_PaletteData.data() + 4 + size_t(index) * 3;
        paletteAlpha[index] = alpha;
        // Memory holds blue, green, red; PLTE wants red, green, blue. Partly transparent entries
        // are converted back from premultiplied values.
        if (alpha == 255) {
            entry[0] = uint8_t(red);
            entry[1] = uint8_t(green);
            entry[2] = uint8_t(blue);
        } else if (alpha != 0) {
            entry[0] = straightChannel(red, alpha);
            entry[1] = straightChannel(green, alpha);
            entry[2] = straightChannel(blue, alpha);
        }
    }
    if (m_TransKey == -1) {
        m_TransparencyData.clear();
        return;
    }
    // orderPalette put every non-opaque entry first, so this counts them all. PNG treats palette
    // entries beyond the end of tRNS as opaque.
    int32_t leadingNonOpaque = 0;
    while (leadingNonOpaque < colours.count && paletteAlpha[size_t(leadingNonOpaque)] != 255)
        ++leadingNonOpaque;
    m_TransparencyData = chunkStart("tRNS");
    m_TransparencyData.insert(m_TransparencyData.end(), paletteAlpha.begin(), paletteAlpha.begin() + leadingNonOpaque);
}

// Chooses RGB with no key, RGB with a grey key colour, or RGBA, then writes the rows in that form.
void cPNGwriter::BuildTrueColorImage(c32bppDIB& cHost, bool hasAlpha)
{
    const int32_t width = cHost.Width();
    const int32_t height = cHost.Height();
    m_TransKey = -1;
    m_ColorType = colorTypeRGB;

    if (hasAlpha) {
        // One pass gathers what the channel-by-channel key search needs: a partly transparent
        // pixel anywhere decides RGBA; otherwise the first channel (blue, green, red) with a
        // value no opaque pixel uses gives the key grey.
        std::array<std::array<bool, 256>, 3> used{};
        bool partial = false;
        // Once a partial pixel is found, the scan stops, since RGBA is then certain.
        for (int32_t row = 0; row < height && !partial; ++row) {
            const uint8_t* pixel = m_DibView.at(0, size_t(row));
            for (int32_t x = 0; x < width; ++x, pixel += 4) {
                if (pixel[3] == 255) {
                    used[0][pixel[0]] = true;
                    used[1][pixel[1]] = true;
                    used[2][pixel[2]] = true;
                } else if (pixel[3] != 0) {
                    partial = true;
                    break;
                }
            }
        }
        m_ColorType = colorTypeRGBA;
        if (!partial) {
            for (const auto& channel : used) {
                const auto unused = std::find(channel.begin(), channel.end(), false);
                if (unused != channel.end()) {
                    const int32_t v = int32_t(unused - channel.begin());
                    // The key is grey level v in all three channels: v = 3 gives 0x030303. Its
                    // byte in the unused channel differs from every opaque pixel, so no visible
                    // pixel can match it.
                    m_TransKey = v + 256 * v + 65536 * v;
                    m_ColorType = colorTypeRGB;
                    break;
                }
            }
        }
    }

    // RGB rows are padded as 24-bit scanlines; RGBA rows are exactly width * 4 bytes.
    const int64_t stride = m_ColorType == colorTypeRGB ? modParsers::ScanlineBytes(24, width) : int64_t(width) * 4;
    if (stride <= 0 || !allowedBuffer(stride * height))
        throw std::bad_alloc();
    m_RowData.assign(size_t(stride * height), 0);
    // Transparent pixels in RGB form are filled with the key grey. In RGBA form they become 0, 0,
    // 0, 0.
    const uint8_t keyLevel = uint8_t(m_TransKey);   // -1 gives white
    for (int32_t row = 0; row < height; ++row) {
        const uint8_t* pixel = m_DibView.at(0, size_t(row));
        uint8_t* out = m_RowData.data() + size_t(row) * size_t(stride);
        for (int32_t x = 0; x < width; ++x, pixel += 4) {
            const uint8_t alpha = hasAlpha ? pixel[3] : 255;
            if (alpha == 255) {
                out[0] = pixel[2];
                out[1] = pixel[1];
                out[2] = pixel[0];
            } else if (alpha == 0) {
                const uint8_t fill = m_ColorType == colorTypeRGB ? keyLevel : 0;
                out[0] = out[1] = out[2] = fill;
            } else {
                out[0] = straightChannel(pixel[2], alpha);
                out[1] = straightChannel(pixel[1], alpha);
                out[2] = straightChannel(pixel[0], alpha);
            }
            if (m_ColorType == colorTypeRGBA) {
                out[3] = alpha;
                out += 4;
            } else {
                out += 3;
            }
        }
    }
}

// The length counts only the data. The CRC covers the four type letters and the data, as PNG
// requires. PNG caps the length at 2^31 - 1.
bool cPNGwriter::WriteChunk(FileHandle file, std::vector<uint8_t>& outStream, std::span<const uint8_t> typeAndData)
{
    if (typeAndData.size() < 4 || typeAndData.size() - 4 > size_t(std::numeric_limits<int32_t>::max()))
        return false;
    uint8_t length[4];
    uint8_t crc[4];
    putBigEndian32(length, uint32_t(typeAndData.size() - 4));
    putBigEndian32(crc, ZlibCrc32(typeAndData.data(), typeAndData.size()));
    // A file handle gets three writes (length, typeAndData, CRC). Handle 0 appends the same bytes
    // to outStream.
    if (file) {
        DWORD written = 0;
        if (!WriteFile(file, length, 4, &written, nullptr) || written != 4)
            return false;
        if (!WriteFile(file, typeAndData.data(), DWORD(typeAndData.size()), &written, nullptr)
            || written != typeAndData.size())
            return false;
        return WriteFile(file, crc, 4, &written, nullptr) && written == 4;
    }
    outStream.insert(outStream.end(), length, length + 4);
    outStream.insert(outStream.end(), typeAndData.begin(), typeAndData.end());
    outStream.insert(outStream.end(), crc, crc + 4);
    return true;
}

bool cPNGwriter::WriteIHDR(FileHandle file, std::vector<uint8_t>& outStream, c32bppDIB& cHost, bool interlaced)
{
    std::vector<uint8_t> chunk = chunkStart("IHDR");
    // The 13 data bytes are width, height, bit depth 8, colour type, compression 0, filter 0 and
    // interlace. The zeros from this resize supply compression and filter.
    chunk.resize(4 + 13, 0);
    putBigEndian32(chunk.data() + 4, uint32_t(cHost.Width()));
    putBigEndian32(chunk.data() + 8, uint32_t(cHost.Height()));
    chunk[12] = 8;
    chunk[13] = uint8_t(m_ColorType);
    chunk[16] = interlaced ? 1 : 0;
    if (file) {
        DWORD written = 0;
        if (!WriteFile(file, pngSignature, sizeof pngSignature, &written, nullptr) || written != sizeof pngSignature)
            return false;
    } else {
        // A memory save starts the stream afresh. 33 bytes is the 8-byte signature plus the
        // 25-byte IHDR chunk (4 length, 4 type, 13 data, 4 CRC).
        outStream.assign(pngSignature, pngSignature + sizeof pngSignature);
        outStream.reserve(33);
    }
    return WriteChunk(file, outStream, chunk);
}

bool cPNGwriter::WriteTextChunks(FileHandle file, std::vector<uint8_t>& outStream, bool beforePalette)
{
    const int32_t first = beforePalette ? 0 : 2;
    const int32_t last = beforePalette ? 1 : 9;
    for (int32_t slot = first; slot <= last; ++slot) {
        // A slot is written only when its flag bit is set and the table reaches it.
        if (!(m_PropertyFlags & (int32_t(1) << slot)) || size_t(slot) >= m_TextTable.size())
            continue;
        std::vector<uint8_t> chunk = chunkStart("tEXt");
        appendText(chunk, standardKeywords[slot]);
        chunk.push_back(0);
        appendText(chunk, m_TextTable[size_t(slot)]);
        if (!WriteChunk(file, outStream, chunk))
            return false;
    }
    return true;
}

// Runs for palette images only. The background is read with red in the low byte. It reuses an
// exact PLTE match, or appends an entry when PLTE has fewer than 256. With a full palette,
// skipBackground drops bKGD. An appended entry lies past the end of tRNS, so it is opaque.
bool cPNGwriter::WritePLTE(FileHandle file, std::vector<uint8_t>& outStream, bool& skipBackground)
{
    skipBackground = false;
    m_BackgroundIndex = -1;
    if (m_ColorType != colorTypePalette)
        return true;
    if (m_PropertyFlags & pngBackgroundColor) {
        const uint8_t red = uint8_t(m_BackgroundColor);
        const uint8_t green = uint8_t(m_BackgroundColor >> 8);
        const uint8_t blue = uint8_t(m_BackgroundColor >> 16);
        const size_t entries = (m_PaletteData.size() - 4) / 3;
        for (size_t k = 0; k < entries; ++k) {
            const uint8_t* entry = m_PaletteData.data() + 4 + k * 3;
            if (entry[0] == red && entry[1] == green && entry[2] == blue) {
                m_BackgroundIndex = int32_t(k);
                break;
            }
        }
        if (m_BackgroundIndex < 0) {
            if (entries < size_t(maximumPaletteEntries)) {
                m_PaletteData.insert(m_PaletteData.end(), {red, green, blue});
                m_BackgroundIndex = int32_t(entries);
            } else {
                skipBackground = true;
            }
        }
    }
    return WriteChunk(file, outStream, m_PaletteData);
}

bool cPNGwriter::WriteBKGD(FileHandle file, std::vector<uint8_t>& outStream)
{
    if (!(m_PropertyFlags & pngBackgroundColor))
        return true;
    std::vector<uint8_t> chunk = chunkStart("bKGD");
    const uint8_t red = uint8_t(m_BackgroundColor);
    const uint8_t green = uint8_t(m_BackgroundColor >> 8);
    const uint8_t blue = uint8_t(m_BackgroundColor >> 16);
    // Grey takes red as its level and the palette form takes the index from WritePLTE. RGB and
    // RGBA take three 16-bit samples.
    switch (m_ColorType) {
    case colorTypeGrey: appendBigEndian16(chunk, red); break;
    case colorTypePalette: chunk.push_back(uint8_t(m_BackgroundIndex)); break;
    default:
        appendBigEndian16(chunk, red);
        appendBigEndian16(chunk, green);
        appendBigEndian16(chunk, blue);
        break;
    }
    return WriteChunk(file, outStream, chunk);
}

bool cPNGwriter::WriteTRNS(FileHandle file, std::vector<uint8_t>& outStream)
{
    // RGBA carries alpha per pixel and needs no tRNS. In palette form the key value itself is not
    // used; only whether it is -1 matters.
    if (m_TransKey == -1 || m_ColorType == colorTypeRGBA)
        return true;
    if (m_ColorType == colorTypePalette)
        return WriteChunk(file, outStream, m_TransparencyData);
    std::vector<uint8_t> chunk = chunkStart("tRNS");
    const uint32_t key = uint32_t(m_TransKey);
    if (m_ColorType == colorTypeGrey) {
        // RGB keys have three equal bytes, so their byte order does not matter.
        appendBigEndian16(chunk, key & 0xFF);
    } else {
        appendBigEndian16(chunk, key & 0xFF);
        appendBigEndian16(chunk, (key >> 8) & 0xFF);
        appendBigEndian16(chunk, (key >> 16) & 0xFF);
    }
    return WriteChunk(file, outStream, chunk);
}

bool cPNGwriter::WriteTIME(FileHandle file, std::vector<uint8_t>& outStream)
{
    if (!(m_PropertyFlags & pngTimeStamp))
        return true;
    DateValue date;
    // A stamp flag with no readable stamp text fails the whole save.
    if (m_TextTable.size() <= size_t(timeStampSlot) || !DateValue::fromText(m_TextTable[timeStampSlot], date))
        return false;
    // The stamp is kept in the machine's local time, as the system's dates are; the chunk holds
    // UTC, as the PNG format requires.
    DateValue::Parts parts;
    if (!date.utcParts(parts))
        return false;
    // Seven data bytes: a 16-bit year, then month, day, hour, minute and second.
    std::vector<uint8_t> chunk = chunkStart("tIME");
    appendBigEndian16(chunk, uint32_t(parts.year));
    chunk.insert(chunk.end(), {uint8_t(parts.month), uint8_t(parts.day), uint8_t(parts.hour), uint8_t(parts.minute),
                               uint8_t(parts.second)});
    return WriteChunk(file, outStream, chunk);
}

bool cPNGwriter::WriteCustomTextChunks(FileHandle file, std::vector<uint8_t>& outStream)
{
    if (!(m_PropertyFlags & pngCustomKeyword))
        return true;
    for (size_t slot = firstCustomSlot; slot < m_TextTable.size(); ++slot) {
        const std::string& entry = m_TextTable[slot];
        // Each entry is the keyword, then NUL, then the value. With no NUL, the value is empty.
        const size_t separator = entry.find('\0');
        const std::string keyword = entry.substr(0, separator);
        const std::string value = separator == std::string::npos ? std::string() : entry.substr(separator + 1);
        const size_t characters = characterCount(value);

        std::vector<uint8_t> chunk;
        if (characters > uncompressedTextLimit) {
            const std::string narrow = narrowBytesOf(value);
            const double n = double(characters);
            // Room is sized from both the character count and the narrow byte count. For 2000 of
            // each, this gives nearbyint(2032) = 2032 against 2000 + 20 + 13 = 2033, so 2033.
            uint64_t room = uint64_t(std::nearbyint(n + n * 0.01 + 12));
            room = std::max<uint64_t>(room, narrow.size() + narrow.size() / 100 + 13);
            chunk = chunkStart("zTXt");
            appendText(chunk, keyword);
            // The first zero ends the keyword; the second is the compression method (0, deflate).
            chunk.push_back(0);
            chunk.push_back(0);
            const size_t header = chunk.size();
            chunk.resize(header + room);
            uint64_t produced = room;
            if (ZlibCompress(chunk.data() + header, produced,
                             reinterpret_cast<const uint8_t*>(narrow.data()), narrow.size()))
                chunk.resize(header + produced);
            else
                chunk.clear();
        }
        // Short values, and values that failed to compress, go out as uncompressed tEXt.
        if (chunk.empty()) {
            chunk = chunkStart("tEXt");
            appendText(chunk, keyword);
            chunk.push_back(0);
            appendText(chunk, value);
        }
        if (!WriteChunk(file, outStream, chunk))
            return false;
    }
    return true;
}

bool cPNGwriter::WriteIDAT(FileHandle file, std::vector<uint8_t>& outStream, std::span<const uint8_t> typeAndData)
{
    return WriteChunk(file, outStream, typeAndData);
}

bool cPNGwriter::WriteIEND(FileHandle file, std::vector<uint8_t>& outStream)
{
    // IEND has no data, so its chunk is 12 bytes.
    const std::vector<uint8_t> chunk = chunkStart("IEND");
    return WriteChunk(file, outStream, chunk);
}

void cPNGwriter::releaseSaveState()
{
    // Frees every per-save buffer and the zlib bridge, so a later save locates zlib again.
    m_DibView.detach();
    m_TransparencyData = {};
    m_PaletteData = {};
    m_RowData = {};
    m_Zlib.reset();
}

bool cPNGwriter::SavePNG(c32bppDIB& cHost, const std::string& filename, std::vector<uint8_t>& outStream)
{
    if (!cHost.Handle() || !cHost.BitsPointer())
        return false;
    try {
        // An exception while locating zlib is turned into a failed save.
        if (!LocateZlib())
            return false;
    } catch (...) {
        m_Zlib.reset();
        return false;
    }
    FileHandle file = 0;
    if (!filename.empty()) {
        file = modParsers::OpenFileHandle(filename, false, false);
        if (file == INVALID_HANDLE_VALUE) {
            m_Zlib.reset();
            return false;
        }
    }

    bool saved = false;
    try {
        // Rows are scanWidth bytes apart, and the image has Height rows.
        modParsers::OverlayByteArray(m_DibView, cHost.BitsPointer(), size_t(cHost.scanWidth()),
                                     size_t(cHost.Height()));
        // Clears any key left by an earlier save before the analysis runs.
        m_TransKey = -1;
        const bool hasAlpha = cHost.Alpha();
        if (!BuildPaletteImage(cHost, hasAlpha)) {
            // Drops any palette chunks from the failed attempt, so that the true colour form
            // writes neither.
            m_TransparencyData.clear();
            m_PaletteData.clear();
            BuildTrueColorImage(cHost, hasAlpha);
        }
        m_DibView.detach();

        bool skipBackground = false;
        // The chunks follow PNG order: PLTE before bKGD, tRNS and the image data; tIME and the
        // later texts after; IEND last. The && chain stops at the first failure.
        saved = WriteIHDR(file, outStream, cHost) && WriteTextChunks(file, outStream, true)
            && WritePLTE(file, outStream, skipBackground) && (skipBackground || WriteBKGD(file, outStream))
            && WriteTRNS(file, outStream) && BuildIDAT(file, outStream, cHost, m_FilterMode)
            && WriteTIME(file, outStream) && WriteTextChunks(file, outStream, false)
            && WriteCustomTextChunks(file, outStream) && WriteIEND(file, outStream);
    } catch (...) {
        saved = false;
    }
    // Runs on success, on failure and after exceptions alike.
    releaseSaveState();
    if (file)
        return modParsers::FinishWrittenFile(file, saved);
    // A failed memory save leaves outStream empty, never a partial stream.
    if (!saved)
        outStream.clear();
    return saved;
}
