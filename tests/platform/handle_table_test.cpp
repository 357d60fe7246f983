#include "platform/environment.h"
#include "platform/gdi_dc.h"
#include "platform/gdi_draw.h"
#include "platform/gdi_text.h"
#include "platform/handle_table.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>

using namespace winstub;

namespace {
struct Probe : StandInObject {
    explicit Probe(bool* died) : died(died) {}
    ~Probe() override { *died = true; }
    bool* died;
};
} // namespace

TEST(HandleTable, TypedLookupAndStaleHandles)
{
    auto& table = HandleTable::instance();
    bool died = false;
    const HANDLE32 handle = table.add(ObjectKind::Brush, std::make_unique<Probe>(&died));
    ASSERT_NE(handle, 0u);
    EXPECT_NE(table.find(handle, ObjectKind::Brush), nullptr);
    EXPECT_EQ(table.find(handle, ObjectKind::Pen), nullptr);
    EXPECT_EQ(GetObjectType(handle), OBJ_BRUSH);
    EXPECT_FALSE(table.remove(handle, ObjectKind::Pen));
    EXPECT_TRUE(table.remove(handle, ObjectKind::Brush));
    EXPECT_TRUE(died);
    EXPECT_FALSE(table.remove(handle, ObjectKind::Brush));
    EXPECT_EQ(GetObjectType(handle), 0u);
    EXPECT_EQ(GetObjectType(0), 0u);

    const HANDLE32 next = table.add(ObjectKind::Brush, std::make_unique<Probe>(&died));
    EXPECT_NE(next, handle) << "ids are never reused";
    table.remove(next, ObjectKind::Brush);
}

TEST(HandleTable, AProcessEndsCleanlyWithHandlesStillAlive)
{
    // A device context releases its stock bitmap when it dies, so one left alive at exit reached
    // the table while the table itself was being destroyed. The child starts afresh rather than as
    // a fork of this threaded process, whose half-copied threads the leak check would trip over.
    const std::string style = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            const HDC screenCompatible = CreateCompatibleDC(0);
            bool died = false;
            HandleTable::instance().add(ObjectKind::Brush, std::make_unique<Probe>(&died));
            std::exit(screenCompatible != 0 ? 0 : 3);
        },
        testing::ExitedWithCode(0), "");
    GTEST_FLAG_SET(death_test_style, style);
}

#ifdef SNIPWELL_CHECK_HANDLE_THREADS
// A memory DC made on one thread and looked up on another while its maker may still use it is the
// race the check stops; after a hand-over, or for a stock object, the other thread may use it.
// Only the builds that check (debug, sanitizers) have it to test.
TEST(HandleTable, AnObjectIsUsedOnTheThreadThatOwnsItUntilItIsHandedOver)
{
    const auto onAnotherThread = [](auto&& work) { std::thread(work).join(); };

    const HDC handedOver = CreateCompatibleDC(0);
    ASSERT_NE(handedOver, 0u);
    HandleTable::instance().handOver(handedOver);
    const HGDIOBJ stockBitmap = GetCurrentObject(handedOver, OBJ_BITMAP);
    HandleTable::instance().handOver(stockBitmap);
    const HGDIOBJ stockBrush = GetStockObject(WHITE_BRUSH);
    bool deleted = false;
    onAnotherThread([&] {
        deleted = DeleteDC(handedOver) != 0;
        EXPECT_EQ(GetObjectType(stockBrush), OBJ_BRUSH);
        EXPECT_NE(HandleTable::instance().find(stockBrush, ObjectKind::Brush), nullptr);
    });
    EXPECT_TRUE(deleted);

    const std::string style = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            const HDC kept = CreateCompatibleDC(0);
            onAnotherThread([&] { SetBkColor(kept, 0); });
        },
        "looked up on a second thread");
    GTEST_FLAG_SET(death_test_style, style);
}
#endif

TEST(Environment, ScopedProfileRestores)
{
    const auto before = Environment::current().version.major;
    {
        ScopedProfile profile(presets::windows95());
        profile->hideModule("ZLIB1.DLL");
        EXPECT_EQ(Environment::current().version.platformId, 1u);
        EXPECT_TRUE(Environment::current().moduleHidden("zlib1.dll"));
    }
    EXPECT_EQ(Environment::current().version.major, before);
    EXPECT_FALSE(Environment::current().moduleHidden("zlib1.dll"));
}
