#include "platform/handle_table.h"
#include "platform/user32_window.h"

#include <gtest/gtest.h>

using namespace winstub;

namespace {

// Records the last region call made to it, so a test can see what SetWindowRgn passed on and
// whether redraw was asked.
struct RecordingEndpoint : WindowEndpoint {
    void windowRegionChanged(HRGN region, bool redraw) override
    {
        lastRegion = region;
        lastRedraw = redraw;
        ++calls;
    }
    HRGN lastRegion = 0;
    bool lastRedraw = false;
    int calls = 0;
};

// An empty object, so the handle table has something to own under ObjectKind::Region.
struct RegionProbe : StandInObject {};

HRGN makeRegion()
{
    return HandleTable::instance().add(ObjectKind::Region, std::make_unique<RegionProbe>());
}

} // namespace

TEST(User32Window, CursorAndWindowLookupAreReplaceable)
{
    RecordingEndpoint endpoint;
    const HWND window = registerWindow(&endpoint);
    ASSERT_TRUE(IsWindow(window));

    auto previousCursor = setCursorPositionSource([](POINT& point) {
        point = {120, 45};
        return true;
    });
    auto previousLookup = setWindowAtPointLookup([window](POINT point) {
        // Only points with x of 100 or more lie in the window. For example, (150, 0) gives the
        // window and (50, 0) gives 0.
        return point.x >= 100 ? window : HWND(0);
    });
    POINT cursor;
    ASSERT_TRUE(GetCursorPos(&cursor));
    EXPECT_EQ(cursor.x, 120);
    EXPECT_EQ(cursor.y, 45);
    EXPECT_FALSE(GetCursorPos(nullptr));
    EXPECT_EQ(WindowFromPoint({150, 0}), window);
    EXPECT_EQ(WindowFromPoint({50, 0}), 0u);

    // A window destroyed while the lookup still names it is no window at all.
    unregisterWindow(window);
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(WindowFromPoint({150, 0}), 0u);

    setCursorPositionSource(previousCursor);
    setWindowAtPointLookup(previousLookup);
}

TEST(User32Window, WindowOwnsItsRegionAndReleasesTheOldOne)
{
    RecordingEndpoint endpoint;
    const HWND window = registerWindow(&endpoint);
    const HRGN first = makeRegion();
    const HRGN second = makeRegion();
    EXPECT_NE(SetWindowRgn(window, first, TRUE), 0);
    EXPECT_EQ(endpoint.lastRegion, first);
    EXPECT_TRUE(endpoint.lastRedraw);
    EXPECT_EQ(windowRegion(window), first);

    EXPECT_NE(SetWindowRgn(window, second, FALSE), 0);
    // ObjectKind::None shows that the first region left the handle table once the second one
    // replaced it.
    EXPECT_EQ(HandleTable::instance().kindOf(first), ObjectKind::None);
    EXPECT_EQ(windowRegion(window), second);

    unregisterWindow(window);
    // Unregistering the window also frees the region it owned at that time.
    EXPECT_EQ(HandleTable::instance().kindOf(second), ObjectKind::None);

    // A stale window refuses the region and leaves it with the caller.
    const HRGN third = makeRegion();
    EXPECT_EQ(SetWindowRgn(window, third, TRUE), 0);
    EXPECT_EQ(HandleTable::instance().kindOf(third), ObjectKind::Region);
    // The window refused the region, so the test must remove it from the table itself.
    HandleTable::instance().remove(third, ObjectKind::Region);
}
