// Geometry of an image: resizing and trimming in place (new pixels built in a temporary image and
// swapped in), tiling onto a device context, and the entry sizes of the icon file it came from.

#include "imaging/c32bppDIB.h"

#include "imaging/cGDIPlus.h"
#include "imaging/modParsers.h"
#include "imaging/readers/cICOparser.h"
#include "platform/image_memory.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

using namespace winstub;

namespace {

// Bits of TrimImage's Method choosing which sides are trimmed.
enum TrimSideMask : int32_t {
    tsmLeft = 1,
    tsmTop = 2,
    tsmRight = 4,
    tsmBottom = 8,
};
// 15, all four sides; TrimImage also uses it when Method is 0.
constexpr int32_t allSides = tsmLeft | tsmTop | tsmRight | tsmBottom;

// Pixels of an image addressed in top-down coordinates over its bottom-up memory.
class TopDownPixels {
public:
    // Row byte count comes from scanWidth, so width() is that count divided by 4.
    explicit TopDownPixels(const c32bppDIB& image)
    {
        modParsers::OverlayByteArray(m_bytes, image.BitsPointer(), size_t(image.scanWidth()), size_t(image.Height()));
    }
    int64_t width() const { return int64_t(m_bytes.rowBytes() / 4); }
    int64_t height() const { return int64_t(m_bytes.rows()); }
    // Top-down row y is memory row height - 1 - y.
    uint8_t* row(int64_t y) const { return m_bytes.row(size_t(height() - 1 - y)).data(); }
    uint8_t alpha(int64_t x, int64_t y) const { return row(y)[x * 4 + 3]; }

private:
    ByteView m_bytes;
};

// Copies a block of whole pixels, both corners in top-down coordinates, cut to both images.
void copyBlock(const TopDownPixels& from, int64_t fromX, int64_t fromY, const TopDownPixels& to, int64_t toX,
               int64_t toY, int64_t width, int64_t height)
{
    // Both width and height are cut to what fits in both images; a negative corner copies nothing.
    width = std::min({width, from.width() - fromX, to.width() - toX});
    height = std::min({height, from.height() - fromY, to.height() - toY});
    if (width <= 0 || height <= 0 || fromX < 0 || fromY < 0 || toX < 0 || toY < 0)
        return;
    // memmove allows the two blocks to overlap when both views cover one image, as they do in
    // TileImage.
    for (int64_t r = 0; r < height; ++r)
        std::memmove(to.row(toY + r) + toX * 4, from.row(fromY + r) + fromX * 4, size_t(width) * 4);
}

// Whole rows: top-down rows are adjacent in memory (in reverse), so a block of them is one copy.
void copyRows(const TopDownPixels& pixels, int64_t fromY, int64_t toY, int64_t count)
{
    // Top-down row fromY + count - 1 has the lowest address of the block, so the copy starts
    // there; count is cut to fit below both starting rows.
    count = std::min({count, pixels.height() - fromY, pixels.height() - toY});
    if (count <= 0)
        return;
    std::memmove(pixels.row(toY + count - 1), pixels.row(fromY + count - 1), size_t(count * pixels.width() * 4));
}

// Colour count for a bit depth: 24 gives 16777216, another depth of 24 or less that is not listed
// gives 65536, and a depth above 24 gives -1.
int32_t colorsForDepth(int32_t bitDepth)
{
    switch (bitDepth) {
    case 1: return 2;
    case 2: return 4;
    case 4: return 16;
    case 8: return 256;
    case 24: return 1 << 24;
    default: return bitDepth > 24 ? -1 : 1 << 16;
    }
}

} // namespace

// A zero size keeps that dimension, and the same size returns true without work. The new pixels
// are drawn into a new image, which is swapped in only when drawing succeeded; negative sizes
// mirror along that axis.
bool c32bppDIB::Resize(int32_t newWidth, int32_t newHeight)
{
    if (!m_Handle)
        return false;
    if (newWidth == 0)
        newWidth = m_Width;
    if (newHeight == 0)
        newHeight = m_Height;
    if (newWidth == m_Width && newHeight == m_Height)
        return true;
    try {
        c32bppDIB resized;
        // The new image takes this image's GDI+ token and, after it is made, its drawing settings
        // and source data, since the swap moves the pixel storage, type, alpha state and source
        // bytes into this image.
        resized.gdiToken(m_gdiToken);
        if (!resized.InitializeDIB(newWidth, newHeight))
            return false;
        resized.isGDIplusEnabled(isGDIplusEnabled());
        resized.HighQualityInterpolation(m_HighQualityInterpolation);
        resized.m_ImageType = m_ImageType;
        resized.m_Alpha = m_Alpha;
        resized.m_OriginalFormat = m_OriginalFormat;

        const bool wasSelected = m_PrevBitmap != 0;
        // Takes this image back out of its device context only if this call selected it, on every
        // return after the drawing paths have selected it.
        const auto restoreSelection = [&] {
            if (!wasSelected)
                LoadDIBinDC(false);
        };
        const bool mirrored = newWidth < 0 || newHeight < 0;
        const bool sameMagnitude = std::llabs(int64_t(newWidth)) == m_Width && std::llabs(int64_t(newHeight)) == m_Height;
        // A drawing step that fails (GDI+ that cannot start, a buffer that cannot be had) leaves
        // the new pixels blank; the image then keeps the pixels it had.
        bool drawn = false;
        if (isGDIplusEnabled() && m_HighQualityInterpolation) {
            const HDC target = resized.LoadDIBinDC(true);
            LoadDIBinDC(true);
            std::unique_ptr<cGDIPlus> ownBridge;
            drawn = bridgeForCall(ownBridge, NewBridge::dropAfterCall)
                        .RenderGDIplus(*this, target, 0, 100, 0, 0, newWidth, newHeight, 0, 0, m_Width, m_Height,
                                       true, -1, m_gdiToken, 0);
            resized.LoadDIBinDC(false);
        } else if (mirrored && sameMagnitude) {
            int32_t srcX = 0, srcY = 0, destWidth = newWidth, destHeight = newHeight;
            float noLight = 0;
            winstub::ImageMemory unused;
            drawn = MirrorImageBits(srcX, srcY, 0, 0, destWidth, destHeight, unused, &resized, noLight);
        } else {
            // A mirrored size of another magnitude is scaled first and mirrored afterwards: the
            // mirror copy itself cannot scale.
            c32bppDIB scaled;
            c32bppDIB* scaleTarget = &resized;
            if (mirrored) {
                scaled.HighQualityInterpolation(m_HighQualityInterpolation);
                if (!scaled.InitializeDIB(newWidth, newHeight)) {
                    restoreSelection();
                    return false;
                }
                scaleTarget = &scaled;
            }
            const int32_t scaledWidth = scaleTarget->m_Width;
            const int32_t scaledHeight = scaleTarget->m_Height;
            if (isAlphaBlendFriendly()) {
                // The software path, so that the new pixels keep their alpha.
                m_Capabilities &= ~capUseAlphaBlend;
                const HDC target = scaleTarget->LoadDIBinDC(true);
                LoadDIBinDC(true);
                drawn = Render(target, 0, 0, scaledWidth, scaledHeight, 0, 0, 0, 0, 100, true, false, scaleTarget, -1,
                               0, 0, false);
                scaleTarget->LoadDIBinDC(false);
                m_Capabilities |= capUseAlphaBlend;
            } else {
                winstub::ImageMemory unusedOut, unusedIn;
                int32_t destWidth = scaledWidth, destHeight = scaledHeight;
                float noLight = 0;
                drawn = ResampleImage(unusedOut, unusedIn, scaleTarget, 0, 0, 0, 0, 0, 0, destWidth, destHeight,
                                      noLight);
            }
            // The scaled pixels are then flipped into resized with the signed size.
            if (drawn && mirrored) {
                int32_t srcX = 0, srcY = 0, destWidth = newWidth, destHeight = newHeight;
                float noLight = 0;
                winstub::ImageMemory unused;
                drawn = scaled.MirrorImageBits(srcX, srcY, 0, 0, destWidth, destHeight, unused, &resized, noLight);
            }
        }
        restoreSelection();
        if (!drawn)
            return false;
        SwapDIBs(resized);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

// Finds the smallest box holding every pixel with nonzero alpha, trimming only the chosen sides;
// untrimmed sides stay at the image edge. Returns false and reports zeros when nothing visible is
// found. Null output pointers are skipped.
bool c32bppDIB::TrimImage(bool UpdateDIB, int32_t Method, int32_t* X, int32_t* Y, int32_t* Width,
                          int32_t* Height)
{
    if (!m_Handle || Method < 0)
        return false;
    const auto report = [&](int64_t x, int64_t y, int64_t width, int64_t height) {
        if (X)
            *X = int32_t(x);
        if (Y)
            *Y = int32_t(y);
        if (Width)
            *Width = int32_t(width);
        if (Height)
            *Height = int32_t(height);
    };
    // A negative Method is rejected above; bits above the four sides are ignored.
    const int32_t sides = Method == 0 ? allSides : (Method & allSides);
    const TopDownPixels pixels(*this);
    const int64_t imageWidth = m_Width;
    const int64_t imageHeight = m_Height;
    int64_t top = 0, bottom = imageHeight - 1, left = 0, right = imageWidth - 1;
    if (sides != 0) {
        // The leftmost column met so far; the left scan of a row stops there.
        int64_t leftBound = imageWidth;
        // Returns the first column before end whose alpha is nonzero, or -1.
        const auto firstInRow = [&](int64_t y, int64_t end) {
            const uint8_t* row = pixels.row(y);
            for (int64_t x = 0; x < end; ++x)
                if (row[x * 4 + 3] != 0)
                    return x;
            return int64_t(-1);
        };
        bool found = true;
        // The top scan also records where its row's first visible pixel lies, which bounds the
        // later left scan.
        if (sides & tsmTop) {
            found = false;
            for (int64_t y = 0; y < imageHeight && !found; ++y) {
                const int64_t x = firstInRow(y, imageWidth);
                if (x >= 0) {
                    top = y;
                    leftBound = x;
                    found = true;
                }
            }
        }
        if (found && (sides & tsmBottom)) {
            found = false;
            // The bottom scan stops at the top row found, so it cannot cross it.
            for (int64_t y = imageHeight - 1; y >= top && !found; --y) {
                const int64_t x = firstInRow(y, imageWidth);
                if (x >= 0) {
                    bottom = y;
                    leftBound = std::min(leftBound, x);
                    found = true;
                }
            }
        }
        if (found && (sides & tsmLeft)) {
            // Each row is scanned only left of the best column so far, and scanning stops once
            // column 0 is reached.
            for (int64_t y = top; y <= bottom && leftBound > 0; ++y) {
                const int64_t x = firstInRow(y, leftBound);
                if (x >= 0)
                    leftBound = x;
            }
            found = leftBound < imageWidth;
            left = leftBound;
        }
        if (found && (sides & tsmRight)) {
            int64_t rightmost = -1;
            for (int64_t y = top; y <= bottom && rightmost < imageWidth - 1; ++y) {
                const uint8_t* row = pixels.row(y);
                // Scanning from the right stops at the rightmost column found so far, and rows
                // stop once the last column is reached.
                for (int64_t x = imageWidth - 1; x >= left && x > rightmost; --x) {
                    if (row[x * 4 + 3] != 0) {
                        rightmost = x;
                        break;
                    }
                }
            }
            found = rightmost >= left;
            right = rightmost;
        }
        if (!found) {
            report(0, 0, 0, 0);
            return false;
        }
    }

    // Example: a 10 by 10 image visible only at (3,2) and (6,7) gives left 3, top 2, right 6,
    // bottom 7, a 4 by 6 box.
    const int64_t boxWidth = right - left + 1;
    const int64_t boxHeight = bottom - top + 1;
    // The image is rebuilt only when the box is smaller; a rebuilt image reports its box at 0,0
    // since the box is now the whole image.
    if (UpdateDIB && (boxWidth < imageWidth || boxHeight < imageHeight)) {
        try {
            c32bppDIB trimmed;
            trimmed.gdiToken(m_gdiToken);
            if (!trimmed.InitializeDIB(int32_t(boxWidth), int32_t(boxHeight)))
                return false;
            trimmed.m_Alpha = m_Alpha;
            trimmed.m_ImageType = m_ImageType;
            trimmed.m_OriginalFormat = m_OriginalFormat;
            copyBlock(pixels, left, top, TopDownPixels(trimmed), 0, 0, boxWidth, boxHeight);
            SwapDIBs(trimmed);
        } catch (const std::bad_alloc&) {
            return false;
        }
        report(0, 0, boxWidth, boxHeight);
        return true;
    }
    report(left, top, boxWidth, boxHeight);
    return true;
}

// Fills a canvas of the destination size with copies of the image, optionally with gaps, staggered
// rows and flipped alternate tiles, then draws the canvas once onto the device context. Zero tile
// sizes mean the image's size; signs of tile sizes and gaps are dropped.
bool c32bppDIB::TileImage(HDC destinationDC, int32_t destX, int32_t destY, int32_t destWidth, int32_t destHeight,
                          int32_t TileWidth, int32_t TileHeight, int32_t ColumnGap, int32_t RowGap, bool StaggerRows,
                          bool FlipAlternateTilesX, bool FlipAlternateTilesY, int32_t Opacity, int32_t grayScale,
                          float LightAdjustment)
{
    // A canvas of negative size has no pixels to fill.
    if (!destinationDC || !m_Handle || destWidth <= 0 || destHeight <= 0)
        return false;
    if (TileWidth == 0)
        TileWidth = m_Width;
    if (TileHeight == 0)
        TileHeight = m_Height;
    const int64_t tileWidth = std::llabs(int64_t(TileWidth));
    const int64_t tileHeight = std::llabs(int64_t(TileHeight));
    const int64_t columnGap = std::llabs(int64_t(ColumnGap));
    const int64_t rowGap = std::llabs(int64_t(RowGap));
    const int64_t tileColumn = tileWidth + columnGap;
    const int64_t tileRow = tileHeight + rowGap;
    const int64_t width = destWidth;
    const int64_t height = destHeight;

    // A tile larger than the canvas on both axes is simply drawn once at the destination size.
    if (tileWidth > width && tileHeight > height) {
        Render(destinationDC, destX, destY, destWidth, destHeight, 0, 0, 0, 0, Opacity, true, true, nullptr, grayScale,
               LightAdjustment, 0, false);
        return true;
    }
    if (tileWidth > INT32_MAX || tileHeight > INT32_MAX)
        return false;

    try {
        const bool flipped = FlipAlternateTilesX || FlipAlternateTilesY;
        const bool previousQuality = m_HighQualityInterpolation;
        // Opaque tiles are drawn with plain sampling.
        if (!m_Alpha)
            m_HighQualityInterpolation = false;
        // The sampling setting is put back on every return after it was changed.
        const auto restoreQuality = [&] { m_HighQualityInterpolation = previousQuality; };

        c32bppDIB alternate;
        // The alternate tile is made when a flip is asked, or for staggered rows on a canvas
        // narrower than one tile.
        const bool haveAlternate = flipped || (StaggerRows && width < tileWidth);
        if (haveAlternate) {
            if (!alternate.InitializeDIB(int32_t(tileWidth), int32_t(tileHeight))) {
                restoreQuality();
                return false;
            }
            // Negative sizes draw the image flipped into the alternate tile.
            Render(0, 0, 0, FlipAlternateTilesX ? -TileWidth : TileWidth, FlipAlternateTilesY ? -TileHeight : TileHeight,
                   0, 0, 0, 0, 100, true, true, &alternate, grayScale, LightAdjustment, 0, false);
        }
        c32bppDIB canvas;
        if (!canvas.InitializeDIB(destWidth, destHeight)) {
            restoreQuality();
            return false;
        }
        Render(0, 0, 0, TileWidth, TileHeight, 0, 0, 0, 0, 100, true, true, &canvas, grayScale, LightAdjustment, 0,
               false);
        restoreQuality();

        const TopDownPixels fill(canvas);
        int64_t filledWidth = tileColumn;
        if (flipped) {
            // The whole flipped tile goes in the second column when it fits, else only what
            // remains of the width.
            const int64_t copied = width > 2 * tileColumn - columnGap ? tileWidth : width - tileColumn;
            if (copied > 0) {
                copyBlock(TopDownPixels(alternate), 0, 0, fill, tileColumn, 0, copied, std::min(tileHeight, height));
                filledWidth = tileColumn + copied + columnGap;
            }
        }
        if (StaggerRows) {
            // Row two starts with the right half of a tile, from the alternate tile when one was
            // made, else from the first tile.
            const int64_t rows = height > 2 * tileRow - rowGap ? tileHeight : height - tileRow;
            const int64_t half = tileWidth / 2;
            if (rows > 0) {
                if (haveAlternate)
                    copyBlock(TopDownPixels(alternate), half, 0, fill, 0, tileRow, half, rows);
                else
                    copyBlock(fill, half, 0, fill, 0, tileRow, half, rows);
            }
        }
        const int64_t firstRowHeight = std::min(tileRow, height);
        while (filledWidth < width) {
            // The filled part of row one is copied after itself, doubling each time: width 100
            // with a 12 pixel column fills 12, 24, 48, 96, then the last 4.
            const int64_t step = width > 2 * filledWidth ? filledWidth : width - filledWidth;
            copyBlock(fill, 0, 0, fill, filledWidth, 0, step, firstRowHeight);
            filledWidth += step;
        }
        int64_t filledHeight = tileRow;
        if (StaggerRows) {
            const int64_t rows = height > 2 * tileRow ? tileRow : height - tileRow;
            // Row two is row one shifted right by half a tile and its gaps; it is copied one pixel
            // row at a time within the canvas.
            const int64_t shift = (tileColumn + columnGap) / 2;
            if (rows > 0 && width > shift) {
                for (int64_t k = 0; k < rows; ++k)
                    copyBlock(fill, 0, k, fill, shift, tileRow + k, width - shift, 1);
                filledHeight = tileRow + rows;
            }
        }
        // Whole filled rows are doubled downward the same way until the canvas height is reached.
        while (filledHeight < height) {
            const int64_t step = height > 2 * filledHeight ? filledHeight : height - filledHeight;
            copyRows(fill, 0, filledHeight, step);
            filledHeight += step;
        }
        // Opacity applies only here, when the finished canvas is drawn.
        canvas.Render(destinationDC, destX, destY, destWidth, destHeight, 0, 0, destWidth, destHeight, Opacity, true,
                      true, nullptr, -1, 0, 0, false);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

// Only for icon and cursor types; returns the entry count and four values per entry: width,
// height, bit depth and colour count. Without source bytes it reports one entry of the current
// size at 32 bits with -1 colours.
int32_t c32bppDIB::SourceIconSizes(std::vector<int32_t>& sizeArray)
{
    if (!m_Handle)
        return 0;
    switch (m_ImageType) {
    case itcIcon:
    case itcCursor:
    case itcIconAlpha:
    case itcIconPng:
    case itcCursorAlpha: break;
    default: return 0;
    }
    try {
        if (m_OriginalFormat.bytes.empty()) {
            sizeArray = {m_Width, m_Height, 32, -1};
            return 1;
        }
        // The reader may patch the bytes it reads; the kept copy stays as it was.
        Bytes bytes = m_OriginalFormat.bytes;
        int32_t offset = m_OriginalFormat.start;
        int32_t length = m_OriginalFormat.length;
        int32_t bitDepth = 32;
        cICOparser reader;
        if (!reader.LoadStream(bytes, 32, 32, nullptr, offset, length, bitDepth, nullptr))
            return 0;
        // A negative count from the reader is taken as none; entries are read from 1.
        const int32_t count = std::max(reader.IconCount(), 0);
        std::vector<int32_t> sizes;
        sizes.reserve(size_t(count) * 4);
        for (int32_t entry = 1; entry <= count; ++entry) {
            const int32_t depth = reader.bitDepth(entry);
            sizes.insert(sizes.end(), {reader.Width(entry), reader.Height(entry), depth, colorsForDepth(depth)});
        }
        sizeArray = std::move(sizes);
        return count;
    } catch (const std::bad_alloc&) {
        return 0;
    }
}
