#include "imaging/modParsers.h"

#include "platform/codepage.h"
#include "platform/gdi_dc.h"
#include "platform/kernel_files.h"
#include "platform/replacement_files.h"
#include "platform/kernel_modules.h"

#include <array>
#include <cstring>
#include <limits>

using namespace winstub;

namespace modParsers {

int32_t ScanlineBytes(uint8_t bitsPerPixel, int32_t width)
{
    // The row size is 32-bit arithmetic on the platform; a sum that does not fit is the caller's
    // overflow failure, so it is computed wide and refused here.
    const int64_t bits = static_cast<int64_t>(bitsPerPixel) * width + 31;
    if (bits > std::numeric_limits<int32_t>::max() || bits < std::numeric_limits<int32_t>::min())
        return -1;
    return static_cast<int32_t>((bits & ~int64_t(31)) / 8);
}

int32_t SwapLongBytes(int32_t value)
{
    const uint32_t bytes = static_cast<uint32_t>(value);
    const uint32_t swapped = (bytes >> 24) | ((bytes >> 8) & 0x0000FF00u) | ((bytes << 8) & 0x00FF0000u)
        | (bytes << 24);
    return static_cast<int32_t>(swapped);
}

bool IsDllExportAvailable(const std::string& library, const std::string& entry)
{
    const HMODULE module = LoadLibraryA(library);
    if (!module)
        return false;
    const bool found = GetProcAddress(module, entry) != nullptr;
    FreeLibrary(module);
    return found;
}

namespace {

enum class AlphaOutcome { none, premultiplied, straight };

bool opaqueRow(const uint8_t* pixel, size_t count)
{
    uint32_t all = 0xFF000000u;
    for (size_t x = 0; x < count; ++x, pixel += 4) {
        uint32_t value;
        std::memcpy(&value, pixel, sizeof value);
        all &= value;
    }
    return (all & 0xFF000000u) == 0xFF000000u;
}

// One pass with an early stop: a fully transparent pixel that carries colour cannot be
// premultiplied data, so once one is seen any later pixel that is not fully transparent proves
// the data straight. A colour above its alpha proves it at once.
AlphaOutcome classifyAlpha(const ByteView& pixels)
{
    enum State { clean, colouredTransparentSeen, straightProven };
    State state = clean;
    const size_t pixelsPerRow = pixels.rowBytes() / 4;
    const size_t pixelCount = pixelsPerRow * pixels.rows();
    size_t transparentCount = 0;
    size_t opaqueCount = 0;
    for (size_t row = 0; row < pixels.rows() && state != straightProven; ++row) {
        const uint8_t* pixel = pixels.row(row).data();
        // Rows of a photo are opaque throughout: told in one pass that needs no decisions.
        if (opaqueRow(pixel, pixelsPerRow)) {
            if (state == colouredTransparentSeen && pixelsPerRow > 0)
                state = straightProven;
            else
                opaqueCount += pixelsPerRow;
            continue;
        }
        for (size_t x = 0; x < pixelsPerRow; ++x, pixel += 4) {
            const uint8_t alpha = pixel[3];
            if (alpha == 0) {
                if (state == clean && (pixel[0] | pixel[1] | pixel[2]) != 0)
                    state = colouredTransparentSeen;
                ++transparentCount;
            } else if (alpha == 255) {
                if (state == colouredTransparentSeen) {
                    state = straightProven;
                    break;
                }
                ++opaqueCount;
            } else if (state == colouredTransparentSeen || pixel[0] > alpha || pixel[1] > alpha
                       || pixel[2] > alpha) {
                state = straightProven;
                break;
            }
        }
    }
    // An image whose alpha bytes are all 0 never used them: it counts as opaque.
    if (transparentCount == pixelCount || opaqueCount == pixelCount)
        return AlphaOutcome::none;
    return state == clean ? AlphaOutcome::premultiplied : AlphaOutcome::straight;
}

void makeOpaque(const ByteView& pixels)
{
    // Every photo that arrives without alpha passes here, mostly with every alpha byte 255
    // already: such a row is only read, and the others are set two pixels at a time.
    constexpr uint64_t alphaBytes = 0xFF000000FF000000u;
    const size_t pixelsPerRow = pixels.rowBytes() / 4;
    for (size_t row = 0; row < pixels.rows(); ++row) {
        uint8_t* pixel = pixels.row(row).data();
        if (opaqueRow(pixel, pixelsPerRow))
            continue;
        size_t x = 0;
        for (; x + 2 <= pixelsPerRow; x += 2, pixel += 8) {
            uint64_t pair;
            std::memcpy(&pair, pixel, sizeof pair);
            pair |= alphaBytes;
            std::memcpy(pixel, &pair, sizeof pair);
        }
        if (x < pixelsPerRow)
            pixel[3] = 255;
    }
}

void premultiply(const ByteView& pixels)
{
    const size_t pixelsPerRow = pixels.rowBytes() / 4;
    for (size_t row = 0; row < pixels.rows(); ++row) {
        uint8_t* pixel = pixels.row(row).data();
        for (size_t x = 0; x < pixelsPerRow; ++x, pixel += 4) {
            const unsigned alpha = pixel[3];
            if (alpha == 255)
                continue;
            if (alpha == 0) {
                pixel[0] = pixel[1] = pixel[2] = 0;
                continue;
            }
            // Truncating division, as everywhere the library premultiplies.
            for (int channel = 0; channel < 3; ++channel)
                pixel[channel] = static_cast<uint8_t>(pixel[channel] * alpha / 255);
        }
    }
}

} // namespace

void ValidateAlphaChannel(ByteView& pixels, bool Fix, bool& HasAlpha, int32_t& AlphaKind)
{
    const AlphaOutcome outcome = AlphaKind == -1 ? AlphaOutcome::none : classifyAlpha(pixels);
    switch (outcome) {
    case AlphaOutcome::none:
        AlphaKind = 1;
        HasAlpha = false;
        break;
    case AlphaOutcome::premultiplied:
        AlphaKind = 7;
        HasAlpha = true;
        break;
    case AlphaOutcome::straight:
        AlphaKind = 6;
        HasAlpha = true;
        break;
    }
    if (Fix)
        FixAlphaChannel(pixels, AlphaKind);
}

void FixAlphaChannel(ByteView& pixels, int32_t AlphaKind)
{
    if (AlphaKind == 1)
        makeOpaque(pixels);
    else if (AlphaKind == 6)
        premultiply(pixels);
}

void GetGrayscaleWeights(int32_t formula, float& red, float& green, float& blue)
{
    struct Weights {
        float red;
        float green;
        float blue;
    };
    // Indexed by formula + 1, from gsfNone to gsfGreenBlue.
    static constexpr std::array<Weights, 9> grayScaleWeights = {{
        {1.0f, 1.0f, 1.0f},
        {0.299f, 0.587f, 0.114f},
        {0.213f, 0.715f, 0.072f},
        {0.333f, 0.334f, 0.333f},
        {0.8f, 0.1f, 0.1f},
        {0.1f, 0.8f, 0.1f},
        {0.1f, 0.1f, 0.8f},
        {0.45f, 0.45f, 0.1f},
        {0.1f, 0.45f, 0.45f},
    }};
    if (formula < gsfNone || formula > gsfGreenBlue)
        formula = gsfBT601;
    const Weights& weights = grayScaleWeights[static_cast<size_t>(formula + 1)];
    red = weights.red;
    green = weights.green;
    blue = weights.blue;
}

namespace {

bool useWideCalls(bool UseUnicode)
{
    return UseUnicode || IsWindowUnicode(GetDesktopWindow());
}

// Read-only, hidden, system, archive and normal: whatever the file carries, it still opens.
constexpr DWORD anyFileAttributes = 0xA7;

} // namespace

FileHandle OpenFileHandle(const std::string& fileName, bool ForReading, bool UseUnicode)
{
    const bool wide = useWideCalls(UseUnicode);
    std::string narrowName;
    if (!wide && !utf8ToNarrow(fileName, narrowName))
        return INVALID_HANDLE_VALUE;
    if (ForReading) {
        return wide ? CreateFileW(fileName, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                  anyFileAttributes, 0)
                    : CreateFileA(narrowName, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                  anyFileAttributes, 0);
    }
    // The existing file stays until the writer's last byte is safely down: a save that fails
    // halfway must not have cost the user the file. The new file keeps the old one's attributes.
    return wide ? CreateReplacementFileW(fileName) : CreateReplacementFileA(narrowName);
}

bool FinishWrittenFile(FileHandle file, bool complete)
{
    if (complete)
        return CommitReplacementFile(file) != FALSE;
    CloseHandle(file);
    return false;
}

bool DeleteFileForced(const std::string& fileName, bool UseUnicode)
{
    const bool wide = useWideCalls(UseUnicode);
    if (wide) {
        if (!SetFileAttributesW(fileName, FILE_ATTRIBUTE_NORMAL))
            return false;
        return DeleteFileW(fileName) != FALSE;
    }
    std::string narrowName;
    if (!utf8ToNarrow(fileName, narrowName) || !SetFileAttributesA(narrowName, FILE_ATTRIBUTE_NORMAL))
        return false;
    return DeleteFileA(narrowName) != FALSE;
}

bool FileExists(const std::string& fileName, bool UseUnicode)
{
    if (useWideCalls(UseUnicode))
        return GetFileAttributesW(fileName) != INVALID_FILE_ATTRIBUTES;
    std::string narrowName;
    if (!utf8ToNarrow(fileName, narrowName))
        return false;
    return GetFileAttributesA(narrowName) != INVALID_FILE_ATTRIBUTES;
}

void OverlayByteArray(ByteView& view, uint8_t* address, size_t count)
{
    view.attach(address, count, 1, 1);
}

void OverlayByteArray(ByteView& view, uint8_t* address, size_t rowBytes, size_t rows)
{
    view.attach(address, rowBytes, rows, 2);
}

void OverlayLongArray(LongView& view, uint32_t* address, size_t count)
{
    view.attach(address, count, 1, 1);
}

void OverlayLongArray(LongView& view, uint32_t* address, size_t pixelsPerRow, size_t rows)
{
    view.attach(address, pixelsPerRow, rows, 2);
}

int64_t GetArrayInfo(const ByteArray& array, int32_t* dimensionCount)
{
    if (dimensionCount)
        *dimensionCount = array.rank();
    return static_cast<int64_t>(array.size());
}

int64_t GetArrayInfo(const std::vector<uint8_t>& array, int32_t* dimensionCount)
{
    if (dimensionCount)
        *dimensionCount = array.empty() ? 0 : 1;
    return static_cast<int64_t>(array.size());
}

bool ReadLongAt(const ByteArray& array) { return !array.empty(); }
bool ReadLongAt(const std::vector<uint8_t>& array) { return !array.empty(); }

} // namespace modParsers
