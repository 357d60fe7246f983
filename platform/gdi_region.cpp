/*
 * Keeps regions as QRegion pixel sets behind region handles and builds them from rectangles,
 * rounded rectangles and RGNDATA lists. Windows rectangles exclude their right and bottom edges
 * while QRect's corners are inclusive, so normalisedRect converts on the way in and GetRgnBox
 * converts back. CombineRgn, OffsetRgn and GetRgnBox report NULLREGION, SIMPLEREGION or
 * COMPLEXREGION from the resulting rectangle count, and REGION_ERROR when a handle is not a
 * region.
 */
#include "platform/gdi_region.h"

#include "platform/environment.h"
#include "platform/gdi_qt.h"
#include "platform/handle_table.h"

#include <algorithm>
#include <cstring>

namespace winstub {

namespace {

// Windows 9x refuses a region built from more rectangles than this.
constexpr DWORD ninetyFiveRectangleLimit = 2000;

// Regions exist only behind handles, and this type is reached through regionObject.
class RegionObject : public StandInObject {
public:
    QRegion pixels;
};

RegionObject* regionObject(HRGN region)
{
    return HandleTable::instance().get<RegionObject>(region, ObjectKind::Region);
}

// One rectangle makes a simple region; Qt's rectangle count after any union decides the rest.
int complexityOf(const QRegion& pixels)
{
    if (pixels.isEmpty())
        return NULLREGION;
    return pixels.rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

// Corners may come in either order: (10, 20, 0, 5) becomes the QRect from (0, 5) to (9, 19), 10 x
// 15 pixels, and equal edges give an empty rect.
QRect normalisedRect(int64_t left, int64_t top, int64_t right, int64_t bottom)
{
    if (left > right)
        std::swap(left, right);
    if (top > bottom)
        std::swap(top, bottom);
    return QRect(QPoint(int(left), int(top)), QPoint(int(right - 1), int(bottom - 1)));
}

} // namespace

const QRegion* regionOf(HRGN region)
{
    RegionObject* object = regionObject(region);
    return object ? &object->pixels : nullptr;
}

HRGN createRegion(const QRegion& pixels)
{
    auto object = std::make_unique<RegionObject>();
    object->pixels = pixels;
    return HandleTable::instance().add(ObjectKind::Region, std::move(object));
}

std::vector<int> roundedRowInsets(int width, int height, int ellipseWidth, int ellipseHeight)
{
    std::vector<int> insets(size_t(std::max(height, 0)), 0);
    // The ellipse is clamped between zero and the box, so a negative or oversized ellipse still
    // yields insets inside the width.
    const int64_t ew = std::clamp(ellipseWidth, 0, std::max(width, 0));
    const int64_t eh = std::clamp(ellipseHeight, 0, std::max(height, 0));
    // With no curve, every row keeps inset 0.
    if (ew == 0 || eh == 0)
        return insets;
    // A pixel of the corner box belongs to the shape when its centre lies inside the ellipse that
    // fills the box (boundary included); in half-pixel units the centre of pixel p is 2p + 1 and
    // the ellipse's centre and radii are ew and eh. Small ellipses (up to 3) leave square corners.
    const int64_t limit = ew * ew * eh * eh;
    // Only the top half of the corner rows is computed, then mirrored to the bottom; with ew = eh
    // = 4, row 0 gets inset 1 and row 1 gets 0, so a 4-row box has insets 1, 0, 0, 1.
    for (int64_t y = 0; y < (eh + 1) / 2 && y < height; ++y) {
        const int64_t dy = 2 * y + 1 - eh;
        int64_t inset = 0;
        // The search stops at half the ellipse width, so the left and right insets never cross.
        while (inset < ew / 2) {
            const int64_t dx = 2 * inset + 1 - ew;
            if (dx * dx * eh * eh + dy * dy * ew * ew <= limit)
                break;
            ++inset;
        }
        insets[size_t(y)] = int(inset);
        // max keeps the larger inset where a short box's top and bottom halves meet on the same
        // row.
        insets[size_t(height - 1 - y)] = std::max(insets[size_t(height - 1 - y)], int(inset));
    }
    return insets;
}

HRGN CreateRectRgn(int left, int top, int right, int bottom)
{
    return createRegion(QRegion(normalisedRect(left, top, right, bottom)));
}

HRGN CreateRoundRectRgn(int left, int top, int right, int bottom, int ellipseWidth, int ellipseHeight)
{
    const QRect box = normalisedRect(left, top, right, bottom);
    // An empty box, such as one with equal left and right, gives an empty region handle rather
    // than 0.
    if (box.isEmpty())
        return createRegion(QRegion());
    const std::vector<int> insets = roundedRowInsets(box.width(), box.height(), ellipseWidth, ellipseHeight);
    // Rows of equal inset merge into one rectangle, so a plain corner gives a plain rectangle.
    QRegion pixels;
    int bandTop = 0;
    // y runs one past the last row so the final band is always flushed; insets 1, 0, 0, 1 give
    // three rectangles.
    for (int y = 1; y <= box.height(); ++y) {
        if (y < box.height() && insets[size_t(y)] == insets[size_t(bandTop)])
            continue;
        const int inset = insets[size_t(bandTop)];
        pixels += QRect(box.left() + inset, box.top() + bandTop, box.width() - 2 * inset, y - bandTop);
        bandTop = y;
    }
    return createRegion(pixels);
}

HRGN ExtCreateRegion(const void* transform, DWORD count, const RGNDATA* data)
{
    // Transformed regions are not built here, and a count smaller than the header leaves nothing
    // to read.
    if (transform || !data || count < sizeof(RGNDATAHEADER))
        return 0;
    RGNDATAHEADER header;
    // The header and the rectangles are copied out with memcpy, since the caller's buffer need not
    // be aligned for them.
    std::memcpy(static_cast<void*>(&header), data, sizeof(header));
    if (header.dwSize != sizeof(RGNDATAHEADER) || header.iType != RDH_RECTANGLES)
        return 0;
    // The sum is computed in 64 bits so a huge nCount cannot wrap the check; count must cover
    // every rectangle.
    if (uint64_t(sizeof(RGNDATAHEADER)) + uint64_t(header.nCount) * sizeof(RECT) > count)
        return 0;
    // The 9x limit applies only when the environment asks for it.
    if (Environment::current().regionRectangleLimit && header.nCount > ninetyFiveRectangleLimit)
        return 0;
    const uint8_t* rectangles = reinterpret_cast<const uint8_t*>(data) + sizeof(RGNDATAHEADER);
    // Rectangles of a list are usually one-pixel rows in y-x order; adding them band by band
    // keeps the union cheap.
    QRegion pixels;
    QRegion band;
    // INT32_MIN makes the first rectangle open a band; flushing the empty starting band adds
    // nothing.
    int bandTop = INT32_MIN;
    for (DWORD i = 0; i < header.nCount; ++i) {
        RECT rect;
        std::memcpy(static_cast<void*>(&rect), rectangles + size_t(i) * sizeof(RECT), sizeof(RECT));
        // Empty or inverted rectangles are skipped, not flipped.
        if (rect.right <= rect.left || rect.bottom <= rect.top)
            continue;
        if (rect.top != bandTop) {
            pixels += band;
            band = QRegion();
            bandTop = rect.top;
        }
        band += normalisedRect(rect.left, rect.top, rect.right, rect.bottom);
    }
    pixels += band;
    return createRegion(pixels);
}

int CombineRgn(HRGN dest, HRGN source1, HRGN source2, int mode)
{
    RegionObject* target = regionObject(dest);
    RegionObject* first = regionObject(source1);
    if (!target || !first)
        return REGION_ERROR;
    // RGN_COPY reads only source1, so source2 may be any value in that case.
    if (mode == RGN_COPY) {
        // dest may be one of the sources, because each result is built before it replaces the
        // target's pixels.
        target->pixels = first->pixels;
        return complexityOf(target->pixels);
    }
    RegionObject* second = regionObject(source2);
    if (!second)
        return REGION_ERROR;
    switch (mode) {
    case RGN_AND: target->pixels = first->pixels.intersected(second->pixels); break;
    case RGN_OR: target->pixels = first->pixels.united(second->pixels); break;
    case RGN_XOR: target->pixels = first->pixels.xored(second->pixels); break;
    case RGN_DIFF: target->pixels = first->pixels.subtracted(second->pixels); break;
    // An unknown mode leaves dest unchanged.
    default: return REGION_ERROR;
    }
    return complexityOf(target->pixels);
}

int OffsetRgn(HRGN region, int x, int y)
{
    RegionObject* object = regionObject(region);
    if (!object)
        return REGION_ERROR;
    // Translation moves every pixel alike, so the complexity stays as it was.
    object->pixels.translate(x, y);
    return complexityOf(object->pixels);
}

int GetRgnBox(HRGN region, RECT* box)
{
    RegionObject* object = regionObject(region);
    if (!object || !box)
        return REGION_ERROR;
    // QRect's inclusive corners go back to exclusive right and bottom; an empty region gives an
    // all-zero RECT with NULLREGION.
    const QRect bounds = object->pixels.boundingRect();
    *box = bounds.isEmpty() ? RECT{} : RECT{bounds.left(), bounds.top(), bounds.right() + 1, bounds.bottom() + 1};
    return complexityOf(object->pixels);
}

BOOL PtInRegion(HRGN region, int x, int y)
{
    RegionObject* object = regionObject(region);
    // A handle that is not a region contains no point.
    return object && object->pixels.contains(QPoint(x, y)) ? TRUE : FALSE;
}

BOOL EqualRgn(HRGN first, HRGN second)
{
    RegionObject* a = regionObject(first);
    RegionObject* b = regionObject(second);
    // Two handles that are not regions are not equal, even to each other.
    return a && b && a->pixels == b->pixels ? TRUE : FALSE;
}

} // namespace winstub
