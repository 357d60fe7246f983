// Regions over the visible pixels of an image, handed to the system as one rectangle list (or,
// where the system refuses a long list, as chunks joined together).

#include "imaging/modParsers.h"

#include "imaging/c32bppDIB.h"
#include "platform/gdi_dc.h"
#include "platform/gdi_region.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <utility>

using namespace winstub;

namespace modParsers {

namespace {

// The two list entries before the first rectangle hold the 32-byte RGNDATA header.
constexpr int32_t headerEntries = 2;
static_assert(sizeof(RGNDATAHEADER) == headerEntries * sizeof(RECT));

// Windows 9x refuses a region of more rectangles than this; chunks stay within it.
constexpr int32_t rectanglesPerChunk = 2000;

// Deletes the region it holds unless it is released; a failure midway never leaks a region.
class OwnedRegion {
public:
    explicit OwnedRegion(HRGN region = 0) : m_region(region) {}
    ~OwnedRegion()
    {
        if (m_region)
            DeleteObject(m_region);
    }
    OwnedRegion(const OwnedRegion&) = delete;
    OwnedRegion& operator=(const OwnedRegion&) = delete;

    HRGN get() const { return m_region; }
    HRGN release() { return std::exchange(m_region, 0); }

private:
    HRGN m_region;
};

void addRect(std::vector<RECT>& rects, int32_t left, int32_t top, int32_t right)
{
    rects.push_back(RECT{left, top, right, top + 1});
}

// Visible means alpha not 0; alphaOfRow points at the alpha byte of the row's first pixel.
void addOpaqueRuns(std::vector<RECT>& rects, const uint8_t* alphaOfRow, int32_t width, int32_t y)
{
    int32_t runStart = -1;
    for (int32_t x = 0; x < width; ++x) {
        const bool visible = alphaOfRow[size_t(x) * 4] != 0;
        if (visible && runStart < 0) {
            runStart = x;
        } else if (!visible && runStart >= 0) {
            addRect(rects, runStart, y, x);
            runStart = -1;
        }
    }
    if (runStart >= 0)
        addRect(rects, runStart, y, width);
}

// The first and last visible pixel of a row, or false when the row has none.
bool visibleSpan(const uint8_t* alphaOfRow, int32_t width, int32_t& first, int32_t& last)
{
    first = 0;
    while (first < width && alphaOfRow[size_t(first) * 4] == 0)
        ++first;
    if (first == width)
        return false;
    last = width - 1;
    while (last > first && alphaOfRow[size_t(last) * 4] == 0)
        --last;
    return true;
}

HRGN boundingBoxRegion(const ByteView& pixels, int32_t width, int32_t height)
{
    int32_t left = width, right = -1, top = -1, bottom = -1;
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* alphaOfRow = pixels.row(size_t(height - 1 - y)).data() + 3;
        int32_t first = 0, last = 0;
        if (!visibleSpan(alphaOfRow, width, first, last))
            continue;
        left = std::min(left, first);
        right = std::max(right, last);
        if (top < 0)
            top = y;
        bottom = y;
    }
    if (top < 0)
        return 0;
    return CreateRectRgn(left, top, right + 1, bottom + 1);
}

} // namespace

HRGN BuildAlphaRegion(c32bppDIB& image, RegionStyle shape)
{
    if (!image.Alpha())
        return CreateRectRgn(0, 0, image.Width(), image.Height());
    const int32_t width = image.Width();
    const int32_t height = image.Height();
    if (width < 1 || height < 1 || !image.BitsPointer())
        return 0;
    ByteView pixels;
    OverlayByteArray(pixels, image.BitsPointer(), size_t(width) * 4, size_t(height));

    try {
        if (shape == rsBoundingBox)
            return boundingBoxRegion(pixels, width, height);

        std::vector<RECT> rects(headerEntries);
        rects.reserve(size_t(headerEntries) + size_t(width) * 3);
        for (int32_t y = 0; y < height; ++y) {
            // Image rows run top-down; memory rows bottom-up.
            const uint8_t* alphaOfRow = pixels.row(size_t(height - 1 - y)).data() + 3;
            if (shape == rsOpaqueRuns) {
                addOpaqueRuns(rects, alphaOfRow, width, y);
            } else {
                int32_t first = 0, last = 0;
                if (visibleSpan(alphaOfRow, width, first, last))
                    addRect(rects, first, y, last + 1);
            }
        }
        const size_t count = rects.size() - headerEntries;
        if (count == 0 || count > size_t(std::numeric_limits<int32_t>::max() - headerEntries))
            return 0;
        const int32_t last = static_cast<int32_t>(count) + 1;
        HRGN region = BuildRegionFromRects(rects, headerEntries, last, 0, width);
        if (!region && count > size_t(rectanglesPerChunk))
            region = BuildRegionInChunks(rects, last, 0, width);
        return region;
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

HRGN BuildRegionFromRects(std::vector<RECT>& rects, int32_t first, int32_t last, int32_t left, int32_t width)
{
    if (first < headerEntries || last < first || size_t(last) >= rects.size())
        return 0;
    const uint64_t count = uint64_t(last) - uint64_t(first) + 1;
    const uint64_t dataBytes = sizeof(RGNDATAHEADER) + count * sizeof(RECT);
    if (dataBytes > std::numeric_limits<DWORD>::max())
        return 0;

    RGNDATAHEADER header;
    header.nCount = static_cast<DWORD>(count);
    header.nRgnSize = static_cast<DWORD>(count * sizeof(RECT));
    header.rcBound = RECT{left, rects[size_t(first)].top, static_cast<LONG>(int64_t(left) + width),
                          rects[size_t(last)].bottom};
    RECT* headerAt = rects.data() + (first - headerEntries);
    std::memcpy(static_cast<void*>(headerAt), &header, sizeof(header));
    return ExtCreateRegion(nullptr, static_cast<DWORD>(dataBytes), reinterpret_cast<const RGNDATA*>(headerAt));
}

HRGN BuildRegionInChunks(std::vector<RECT>& rects, int32_t last, int32_t left, int32_t width)
{
    if (last < headerEntries || size_t(last) >= rects.size())
        return 0;
    OwnedRegion result(CreateRectRgn(0, 0, 0, 0));
    if (!result.get())
        return 0;
    // Each chunk's header overwrites the two rectangles before it, which the previous chunk has
    // already handed over. Chunks hold at most the limit itself, so none is refused for its size.
    for (int64_t chunkStart = headerEntries; chunkStart <= last; chunkStart += rectanglesPerChunk) {
        const int64_t chunkLast = std::min<int64_t>(last, chunkStart + rectanglesPerChunk - 1);
        OwnedRegion chunk(BuildRegionFromRects(rects, int32_t(chunkStart), int32_t(chunkLast), left, width));
        if (!chunk.get())
            return 0;
        if (CombineRgn(result.get(), result.get(), chunk.get(), RGN_OR) == REGION_ERROR)
            return 0;
    }
    return result.release();
}

} // namespace modParsers
