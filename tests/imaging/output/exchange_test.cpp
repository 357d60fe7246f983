/*
 * Tests how c32bppDIB reads file names from a dropped data object and from the clipboard, and how
 * SwapDIBs trades pixel state between two images. Every test first creates a ScopedProfile, and
 * the fields set on it, such as the clipboard's file list and whether those names are wide, decide
 * what the stubbed platform calls return. The drop tests compare the data object's own Files list
 * before and after GetDroppedFileNames, because that call writes its result back into the same
 * list. The swap tests record handles, pixels and descriptors beforehand so they can check which
 * ones changed sides.
 */
#include "imaging/c32bppDIB.h"
#include "imaging/c32bppDIBTestAccess.h"
#include "imaging/output/ImageFixtures.h"
#include "platform/codepage.h"
#include "platform/environment.h"
#include "platform/gdi_dc.h"
#include "platform/ole_dataobject.h"
#include "platform/user32_clipboard.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace winstub;
using namespace imagefixtures;

namespace {

// Copies the data object's file list into a vector so it can be compared in one step; the Files
// collection runs from 1 to Count inclusive, so an empty list gives an empty vector.
std::vector<std::string> filesOf(const DataObject& data)
{
    std::vector<std::string> names;
    for (int32_t i = 1; i <= data.Files().Count(); ++i)
        names.push_back(data.Files().Item(i));
    return names;
}

// True when utf8ToNarrow reports that the name cannot be converted to the system's narrow code
// page, which is the precondition for a lossy runtime list.
bool narrowCodePageLacks(const std::string& utf8)
{
    std::string narrow;
    return !utf8ToNarrow(utf8, narrow);
}

// Names a code-page-936 system cannot carry in its narrow calls.
const std::vector<std::string> namesOutsideTheCodePage = {
    "/photos/\xE0\xB9\x84\xE0\xB8\x97\xE0\xB8\xA2.jpg",    // Thai
    "/photos/\xF0\x9F\x98\x80 smile.png",                  // outside the basic plane
    "/photos/\xE8\xAF\x81\xE4\xBB\xB6\xE7\x85\xA7 \xED\x95\x9C.bmp",   // Chinese with a Hangul syllable
};

} // namespace

// A wide drop list holds names the narrow code page cannot hold, so the runtime's own list is
// damaged, and GetDroppedFileNames must put the exact names back into the data object.
TEST(DroppedFileNames, WideNamesReplaceTheRuntimesNarrowedList)
{
    ScopedProfile profile;
    // If any name did fit the code page, the runtime's list would already be correct and the test
    // could not show the replacement.
    for (const std::string& name : namesOutsideTheCodePage)
        ASSERT_TRUE(narrowCodePageLacks(name)) << name;
    // The second argument, true, builds the drop block with wide names.
    DataObject data(createFileDropDataObject(namesOutsideTheCodePage, true));
    ASSERT_EQ(data.Files().Count(), 3);
    // This proves the list was damaged before the call, so the equality at the end can only come
    // from GetDroppedFileNames.
    ASSERT_NE(data.Files().Item(1), namesOutsideTheCodePage[0]);   // the runtime's list lost characters

    c32bppDIB image;
    EXPECT_TRUE(image.GetDroppedFileNames(data));
    EXPECT_EQ(filesOf(data), namesOutsideTheCodePage);
}

// These names fit the code page and the block is narrow, so the call still succeeds and the list
// is left exactly as the runtime read it.
TEST(DroppedFileNames, NarrowListsStayAsTheRuntimeReadThem)
{
    ScopedProfile profile;
    const std::vector<std::string> names = {"/photos/\xE7\x85\xA7\xE7\x89\x87.jpg", "/photos/b.png"};   // 照片
    DataObject data(createFileDropDataObject(names, false));
    c32bppDIB image;
    EXPECT_TRUE(image.GetDroppedFileNames(data));
    EXPECT_EQ(filesOf(data), names);
}

TEST(DroppedFileNames, NoFileListOrAnUnreadableOneLeavesTheDataObjectAlone)
{
    ScopedProfile profile;
    c32bppDIB image;

    // Without a CF_HDROP block there is nothing to read, so the call returns false and the
    // existing "kept" entry must still be there.
    DataObject text(createDataObject({{CF_TEXT, {'h', 'i', 0}}}));
    text.Files().Add("kept");
    EXPECT_FALSE(image.GetDroppedFileNames(text));
    EXPECT_EQ(filesOf(text), std::vector<std::string>{"kept"});

    // A wide list whose last name runs off the end of its block, and one that claims its names
    // start past the block.
    std::vector<uint8_t> cut = dropFilesBytes({"/a.jpg", "/second.jpg"}, true);
    // Cutting six bytes off the end leaves the second name unterminated inside the block.
    cut.resize(cut.size() - 6);
    std::vector<uint8_t> pastTheEnd = dropFilesBytes({"/a.jpg"}, true);
    // The first byte is the low byte of the header's offset to the names, and 0xF0 points beyond
    // this short block.
    pastTheEnd[0] = 0xF0;
    for (const auto& bytes : {cut, pastTheEnd}) {
        DataObject data(createDataObject({{CF_HDROP, bytes}}));
        // A known two-name list replaces whatever the runtime read, so the check below shows that
        // a rejected block writes nothing.
        data.Files().Clear();
        data.Files().Add("one");
        data.Files().Add("two");
        EXPECT_FALSE(image.GetDroppedFileNames(data));
        EXPECT_EQ(filesOf(data), (std::vector<std::string>{"one", "two"}));
    }

    // Too short for its header.
    DataObject stub(createDataObject({{CF_HDROP, {1, 2, 3}}}));
    // Three bytes cannot hold the drop header, so the block is refused before any name is read.
    EXPECT_FALSE(image.GetDroppedFileNames(stub));
}

// GetPastedFileNames returns the name count and fills the list from index 1, so two names give a
// size of three and index 0 is not checked.
TEST(PastedFileNames, WideAndNarrowListsFromTheClipboard)
{
    const std::vector<std::string> names = {"/photos/\xE7\x85\xA7\xE7\x89\x87.jpg", namesOutsideTheCodePage[1]};
    // Each pass gets a fresh profile, so the wide and the narrow clipboard formats are tested
    // separately.
    for (const bool wide : {true, false}) {
        ScopedProfile profile;
        profile->clipboard.files = names;
        profile->clipboard.wideFileNames = wide;
        c32bppDIB image;
        std::vector<std::string> list;
        ASSERT_EQ(image.GetPastedFileNames(list), 2) << "wide " << wide;
        ASSERT_EQ(list.size(), 3u);
        EXPECT_EQ(list[1], names[0]);
        // The narrow list carries only what the code page has.
        EXPECT_EQ(list[2], wide ? names[1] : "/photos/? smile.png");
        // The clipboard was closed again.
        ASSERT_TRUE(OpenClipboard(0));
        // The OpenClipboard check above succeeds only if the call released the clipboard, and
        // closing it here leaves the next pass with a closed clipboard.
        CloseClipboard();
    }
}

// With only text on the clipboard, or with the clipboard held by another opener, the call returns
// 0 and leaves the caller's list as it was, index 0 included.
TEST(PastedFileNames, NothingWithoutAFileListOrAClipboard)
{
    ScopedProfile profile;
    profile->clipboard.text = "only text";
    c32bppDIB image;
    std::vector<std::string> list = {"", "untouched"};
    EXPECT_EQ(image.GetPastedFileNames(list), 0);
    EXPECT_EQ(list, (std::vector<std::string>{"", "untouched"}));
    ASSERT_TRUE(OpenClipboard(0));
    CloseClipboard();

    profile->clipboard.files = {"/a.jpg"};
    ASSERT_TRUE(OpenClipboard(0));   // someone else holds it open
    EXPECT_EQ(image.GetPastedFileNames(list), 0);
    CloseClipboard();
    // Once the other holder has closed the clipboard, the same file list reads as one name.
    EXPECT_EQ(image.GetPastedFileNames(list), 1);
}

// SwapDIBs trades dimensions, the bitmap handle, pixels, image type, alpha flag and the kept
// original bytes, while Tag and HighQualityInterpolation stay with their object.
TEST(SwapDIBs, ExchangesPixelsAndDescriptorsButNotSettings)
{
    ScopedProfile profile;
    c32bppDIB a;
    c32bppDIB b;
    ASSERT_TRUE(a.InitializeDIB(10, 20));
    ASSERT_TRUE(b.InitializeDIB(30, 40));
    putPixel(a, 0, 0, {1, 1, 1, 255});
    putPixel(b, 0, 0, {2, 2, 2, 255});
    c32bppDIBInternalsTestAccess::setImageType(a, itcBitmap);
    a.Alpha(false);
    c32bppDIBInternalsTestAccess::setImageType(b, itcPng);
    c32bppDIBInternalsTestAccess::setOriginalFormat(b, {9, 8, 7});
    a.Tag(std::string("a's tag"));
    a.HighQualityInterpolation(false);
    b.HighQualityInterpolation(true);
    const HBITMAP handleA = a.Handle(), handleB = b.Handle();

    a.SwapDIBs(b);
    EXPECT_EQ(a.Width(), 30);
    EXPECT_EQ(a.Height(), 40);
    EXPECT_EQ(a.Handle(), handleB);
    EXPECT_EQ(pixelAt(a, 0, 0), (Pixel{2, 2, 2, 255}));
    EXPECT_EQ(a.ImageType(), itcPng);
    EXPECT_TRUE(a.Alpha());
    EXPECT_EQ(b.Width(), 10);
    EXPECT_EQ(b.Height(), 20);
    EXPECT_EQ(b.Handle(), handleA);
    EXPECT_EQ(pixelAt(b, 0, 0), (Pixel{1, 1, 1, 255}));
    EXPECT_EQ(b.ImageType(), itcBitmap);
    EXPECT_FALSE(b.Alpha());
    // Settings stay with their object.
    EXPECT_EQ(std::any_cast<std::string>(a.Tag()), "a's tag");
    EXPECT_FALSE(a.HighQualityInterpolation());
    EXPECT_TRUE(b.HighQualityInterpolation());


    // The kept bytes moved too: an icon with kept bytes asks the icon reader for its entries (and
    // these three bytes are no icon file), one without them describes its own pixels.
    c32bppDIBInternalsTestAccess::setImageType(a, itcIcon);
    c32bppDIBInternalsTestAccess::setImageType(b, itcIcon);
    std::vector<int32_t> sizes;
    // a now holds b's kept bytes {9, 8, 7}, which the icon reader rejects, giving 0. b has no kept
    // bytes, so it reports one entry for its own 10 x 20 pixels at 32 bits, with -1 as the colour
    // count.
    EXPECT_EQ(a.SourceIconSizes(sizes), 0);
    EXPECT_EQ(b.SourceIconSizes(sizes), 1);
    EXPECT_EQ(sizes, (std::vector<int32_t>{10, 20, 32, -1}));
}

// Swapping with an empty image moves everything over: a becomes empty with type itcNone, and b
// takes the handle along with the itcBlank type that InitializeDIB gave a.
TEST(SwapDIBs, WithAnEmptyImageMovesThePixelsOver)
{
    ScopedProfile profile;
    c32bppDIB a;
    c32bppDIB b;
    ASSERT_TRUE(a.InitializeDIB(10, 20));
    const HBITMAP handle = a.Handle();
    a.SwapDIBs(b);
    EXPECT_EQ(a.Handle(), 0u);
    EXPECT_EQ(a.Width(), 0);
    EXPECT_EQ(a.ImageType(), itcNone);
    EXPECT_EQ(b.Handle(), handle);
    EXPECT_EQ(b.Width(), 10);
    EXPECT_EQ(b.ImageType(), itcBlank);
    // Swapping an object with itself must leave it as it was, which here means still empty.
    a.SwapDIBs(a);
    EXPECT_EQ(a.Handle(), 0u);
}

// a was selected into its DC before the swap, so after the swap its DC must hold the bitmap a now
// owns. b was not selected, and can still be loaded into a DC of its own.
TEST(SwapDIBs, ImagesSelectedIntoTheirDCsAreSelectedWithTheirNewPixels)
{
    ScopedProfile profile;
    c32bppDIB a;
    c32bppDIB b;
    ASSERT_TRUE(a.InitializeDIB(4, 4));
    ASSERT_TRUE(b.InitializeDIB(8, 8));
    const HDC dcA = a.LoadDIBinDC(true);
    ASSERT_NE(dcA, 0u);
    a.SwapDIBs(b);
    const HDC dcAfter = a.LoadDIBinDC(true);
    EXPECT_EQ(GetCurrentObject(dcAfter, OBJ_BITMAP), a.Handle());
    // b was not in a DC; its new pixels can be selected into its own.
    EXPECT_NE(b.LoadDIBinDC(true), 0u);
    EXPECT_EQ(GetCurrentObject(b.LoadDIBinDC(true), OBJ_BITMAP), b.Handle());
}
