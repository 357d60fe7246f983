/*
 * Tests the data object wrappers. A system data object built from format/byte pairs hands out each
 * format as a new global-memory block on every GetData call. The file-drop object exposes its
 * names through the narrow code page. The file list inserts names at one-based positions.
 */
#include "platform/environment.h"
#include "platform/global_memory.h"
#include "platform/handle_table.h"
#include "platform/ole_dataobject.h"
#include "platform/user32_clipboard.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace winstub;

TEST(DataObject, OffersItsFormatsInFreshGlobalMemory)
{
    ScopedProfile profile;
    const auto system = createDataObject({{CF_TEXT, {'h', 'i', 0}}});
    FORMATETC format;
    format.cfFormat = CF_TEXT;
    EXPECT_EQ(system->QueryGetData(&format), S_OK);
    // Counted after the object exists, so the final check proves that both blocks handed out below
    // were released and that none leaked.
    const size_t blocksBefore = HandleTable::instance().liveCount(ObjectKind::GlobalMemory);
    STGMEDIUM first, second;
    ASSERT_EQ(system->GetData(&format, &first), S_OK);
    ASSERT_EQ(system->GetData(&format, &second), S_OK);
    EXPECT_EQ(first.tymed, TYMED_HGLOBAL);
    // Each GetData allocates its own block, and the caller owns it; ReleaseStgMedium frees it and
    // zeroes the handle, as checked just after.
    EXPECT_NE(first.hGlobal, second.hGlobal);
    ASSERT_EQ(GlobalSize(first.hGlobal), 3u);
    EXPECT_EQ(std::memcmp(GlobalLock(first.hGlobal), "hi", 3), 0);
    GlobalUnlock(first.hGlobal);
    ReleaseStgMedium(&first);
    ReleaseStgMedium(&second);
    EXPECT_EQ(first.hGlobal, 0u);
    EXPECT_EQ(HandleTable::instance().liveCount(ObjectKind::GlobalMemory), blocksBefore);

    format.cfFormat = CF_HDROP;
    STGMEDIUM none;
    // An unoffered format fails and still leaves the medium's handle zero rather than
    // uninitialised.
    EXPECT_EQ(system->GetData(&format, &none), DV_E_FORMATETC);
    EXPECT_EQ(none.hGlobal, 0u);
    format.cfFormat = CF_TEXT;
    format.tymed = 4;   // a stream, not global memory
    EXPECT_EQ(system->QueryGetData(&format), DV_E_TYMED);
}

TEST(DataObject, TheRuntimesFileListGoesThroughTheNarrowCodePage)
{
    ScopedProfile profile;
    const std::vector<std::string> names = {"/p/\xE7\x85\xA7.jpg", "/p/\xF0\x9F\x98\x80.png"};
    for (const bool wide : {true, false}) {
        DataObject data(createFileDropDataObject(names, wide));
        EXPECT_TRUE(data.GetFormat(CF_HDROP));
        EXPECT_FALSE(data.GetFormat(CF_TEXT));
        ASSERT_EQ(data.Files().Count(), 2);
        EXPECT_EQ(data.Files().Item(1), names[0]);
        // This name does not fit the narrow code page, so its unencodable part comes back as a
        // question mark. Item is one-based, and an index past the end gives an empty string.
        EXPECT_EQ(data.Files().Item(2), "/p/?.png");
        EXPECT_EQ(data.Files().Item(3), "");
    }
    DataObject empty(nullptr);
    EXPECT_FALSE(empty.GetFormat(CF_HDROP));
    EXPECT_EQ(empty.Files().Count(), 0);
}

TEST(DataObject, FilesInsertAtTheirPosition)
{
    DataObjectFiles files;
    files.Add("b");
    // Position 1 puts "a" before "b", 5 is past the end so "d" is appended, and 3 then lands
    // between "b" and "d", giving "abcd".
    files.Add("a", 1);
    files.Add("d", 5);   // past the end: appended
    files.Add("c", 3);
    ASSERT_EQ(files.Count(), 4);
    EXPECT_EQ(files.Item(1) + files.Item(2) + files.Item(3) + files.Item(4), "abcd");
    files.Clear();
    EXPECT_EQ(files.Count(), 0);
}
