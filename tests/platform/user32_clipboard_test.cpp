/*
 * Checks the clipboard, whose contents live in the profile that ScopedProfile sets up. The formats
 * reported as available follow whichever fields are set. OpenClipboard, SetClipboardData,
 * EmptyClipboard and CloseClipboard follow a one-opener protocol. GetClipboardData builds global
 * memory blocks for narrow and wide text, DIBs, metafile pictures and file drops. clipboardPicture
 * turns a bitmap or metafile on the clipboard into an IPicture. DragQueryFileA is tested on blocks
 * the clipboard builds and on one built by hand whose last name has no terminator.
 */
#include "picture_fixtures.h"

#include "platform/codepage.h"
#include "platform/environment.h"
#include "platform/global_memory.h"
#include "platform/metafile_recording.h"
#include "platform/picture_objects.h"
#include "platform/user32_clipboard.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <cstring>

using namespace winstub;
using namespace fixtures;

namespace {

// A zeroed 32-bit bitmap with every pixel 0x00FF0000, which in little-endian B G R A bytes is red
// in byte 2 with byte 3 zero. It is registered straight in the handle table.
HBITMAP redBitmap(int width, int height)
{
    auto bitmap = std::make_unique<BitmapObject>();
    bitmap->allocate(width, height, 32, false, winstub::ImageMemory::Zeroed);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            reinterpret_cast<uint32_t*>(bitmap->deviceRow(y))[x] = 0x00FF0000;
    return HandleTable::instance().add(ObjectKind::Bitmap, std::move(bitmap));
}

} // namespace

TEST(Clipboard, FormatsFollowTheContents)
{
    ScopedProfile profile;
    // Text makes both text formats available and the file list makes CF_HDROP available, while
    // every picture format stays off.
    profile->clipboard.text = "照片";
    profile->clipboard.files = {"/tmp/a.jpg"};
    const struct { UINT format; bool available; } textAndFiles[] = {
        {CF_TEXT, true}, {CF_UNICODETEXT, true}, {CF_HDROP, true}, {CF_BITMAP, false},
        {CF_DIB, false}, {CF_ENHMETAFILE, false}, {CF_METAFILEPICT, false}, {99, false},
    };
    for (const auto& row : textAndFiles)
        EXPECT_EQ(IsClipboardFormatAvailable(row.format) != FALSE, row.available) << row.format;
    // Text alone is no picture.
    EXPECT_FALSE(clipboardPicture());

    // Resetting the contents drops the text and files, so only the bitmap formats remain.
    profile->clipboard = ClipboardContents{};
    profile->clipboard.bitmap = redBitmap(3, 2);
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_BITMAP));
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_DIB));
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_TEXT));
    ASSERT_TRUE(OpenClipboard(0));
    EXPECT_TRUE(EmptyClipboard());
    EXPECT_TRUE(CloseClipboard());
    // Emptying through an open clipboard clears the bitmap, so its format disappears.
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_BITMAP));
}

TEST(Clipboard, PictureIsACopyOfTheClipboardsBitmap)
{
    ScopedProfile profile;
    const HBITMAP bitmap = redBitmap(3, 2);
    ASSERT_TRUE(OpenClipboard(0));
    EXPECT_FALSE(OpenClipboard(0));   // one opener at a time
    EXPECT_EQ(SetClipboardData(CF_BITMAP, bitmap), bitmap);
    // Offering a bitmap handle as CF_TEXT is refused with 0.
    EXPECT_EQ(SetClipboardData(CF_TEXT, bitmap), 0u);
    EXPECT_TRUE(CloseClipboard());
    // After closing, the handle that was set is what the profile's contents hold.
    EXPECT_EQ(profile->clipboard.bitmap, bitmap);

    IPicturePtr picture = clipboardPicture();
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->Type(), PICTYPE_BITMAP);
    // A different handle shows the picture made its own copy rather than wrapping the clipboard's
    // bitmap.
    EXPECT_NE(picture->Handle(), bitmap);
    SurfaceDC surface(3, 2);
    picture->Render(surface.dc(), 0, 0, 3, 2, 0, picture->Height(), picture->Width(), -picture->Height(), nullptr);
    // (2, 1) is the bottom-right pixel, and byte 2 is red.
    EXPECT_EQ(surface.pixel(2, 1)[2], 255);

    // Emptying deletes what the clipboard owned; the picture keeps its own copy.
    ASSERT_TRUE(OpenClipboard(0));
    const DWORD sequence = GetClipboardSequenceNumber();
    EXPECT_TRUE(EmptyClipboard());
    // Emptying the clipboard changes the sequence number.
    EXPECT_NE(GetClipboardSequenceNumber(), sequence);
    CloseClipboard();
    // A type of 0 means the clipboard's bitmap is no longer a live handle.
    EXPECT_EQ(GetObjectType(bitmap), 0u);
    EXPECT_EQ(GetObjectType(picture->Handle()), OBJ_BITMAP);
    EXPECT_FALSE(EmptyClipboard());   // closed
}

TEST(Clipboard, MetafilesComeOutAsMetafilePictures)
{
    ScopedProfile profile;
    QPicture drawing;
    {
        QPainter painter(&drawing);
        painter.fillRect(QRect(0, 0, 4, 4), Qt::blue);
    }
    // An 8 x 4 pixel recording; the picture's Width is that width in HIMETRIC.
    profile->clipboard.enhMetafile = recordEnhMetafile(drawing, 8, 4);
    IPicturePtr enhanced = clipboardPicture();
    ASSERT_TRUE(enhanced);
    EXPECT_EQ(enhanced->Type(), PICTYPE_ENHMETAFILE);
    EXPECT_EQ(enhanced->Width(), pixelsToHimetric(8));

    profile->clipboard.enhMetafile = 0;
    // With the enhanced metafile cleared, the plain metafile alone makes CF_METAFILEPICT available
    // and gives a PICTYPE_METAFILE picture.
    profile->clipboard.metafile = recordMetafile(drawing, 8, 4);
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_METAFILEPICT));
    IPicturePtr plain = clipboardPicture();
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->Type(), PICTYPE_METAFILE);
    ASSERT_TRUE(OpenClipboard(0));
    // Emptying at the end releases the recorded metafile along with the rest of the contents.
    EmptyClipboard();
    CloseClipboard();
}

TEST(ClipboardData, FileListsReadThroughDragQueryFileA)
{
    // The names are stored either wide or narrow in the DROPFILES block, and DragQueryFileA must
    // give the same results both ways.
    for (const bool wide : {true, false}) {
        SCOPED_TRACE(wide);
        ScopedProfile profile;
        profile->clipboard.files = {"/tmp/照片/a.jpg", "/tmp/b.png", "/tmp/😀.gif"};
        profile->clipboard.wideFileNames = wide;
        EXPECT_EQ(GetClipboardData(CF_HDROP), 0u);   // the clipboard is closed
        ASSERT_TRUE(OpenClipboard(0));
        const HGLOBAL drop = GetClipboardData(CF_HDROP);
        ASSERT_NE(drop, 0u);
        const auto* header = static_cast<const DROPFILES*>(GlobalLock(drop));
        ASSERT_NE(header, nullptr);
        // pFiles is the offset of the first name, which sits right after the 20-byte header.
        EXPECT_EQ(header->pFiles, 20u);
        EXPECT_EQ(header->fWide != FALSE, wide);
        GlobalUnlock(drop);

        // Index 0xFFFFFFFF asks for the number of names.
        EXPECT_EQ(DragQueryFileA(drop, 0xFFFFFFFFu, nullptr, 0), 3u);
        std::string expected;
        // The expected name is the UTF-8 path converted to the narrow code page, so its length is
        // counted in that encoding's bytes.
        ASSERT_TRUE(utf8ToNarrow("/tmp/照片/a.jpg", expected));
        // With no buffer, the call returns the length the name needs, without the terminator.
        EXPECT_EQ(DragQueryFileA(drop, 0, nullptr, 0), expected.size());
        std::vector<char> buffer(64, 'x');
        EXPECT_EQ(DragQueryFileA(drop, 0, buffer.data(), UINT(buffer.size())), expected.size());
        EXPECT_EQ(std::string(buffer.data()), expected);
        // A 5-byte buffer takes 4 characters plus the terminator, and the call returns the 4 it
        // copied.
        EXPECT_EQ(DragQueryFileA(drop, 1, buffer.data(), 5), 4u);   // cut to size - 1
        EXPECT_EQ(std::string(buffer.data()), "/tmp");
        // The code page lacks the emoji: the platform's conversion gives '?'.
        DragQueryFileA(drop, 2, buffer.data(), UINT(buffer.size()));
        EXPECT_EQ(std::string(buffer.data()), "/tmp/?.gif");
        // An index past the last name returns 0.
        EXPECT_EQ(DragQueryFileA(drop, 3, buffer.data(), UINT(buffer.size())), 0u);
        CloseClipboard();
    }
}

TEST(ClipboardData, DragQueryFileStaysInsideAListWithoutItsEnd)
{
    // A narrow list whose last name runs to the block's end with no NUL at all.
    const std::string names = "/a\0/bc";
    // A 20-byte header followed by 6 name bytes: "/a", its NUL, and then "/bc" running to the very
    // end of the block.
    const HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 20 + 6);
    auto* bytes = static_cast<uint8_t*>(GlobalLock(block));
    DROPFILES header;
    std::memcpy(bytes, &header, 20);
    std::memcpy(bytes + 20, "/a\0/bc", 6);
    GlobalUnlock(block);
    // The unterminated tail still counts as a second name.
    EXPECT_EQ(DragQueryFileA(block, 0xFFFFFFFFu, nullptr, 0), 2u);
    char buffer[8];
    // Reading stops at the block's end, giving 3 characters and a terminated buffer.
    EXPECT_EQ(DragQueryFileA(block, 1, buffer, 8), 3u);
    EXPECT_STREQ(buffer, "/bc");
    GlobalFree(block);
    // A null handle counts no names.
    EXPECT_EQ(DragQueryFileA(0, 0xFFFFFFFFu, nullptr, 0), 0u);
}

TEST(ClipboardData, TextBitmapsAndMetafilesInTheirFormats)
{
    ScopedProfile profile;
    profile->clipboard.text = "证件照";
    profile->clipboard.bitmap = redBitmap(3, 2);
    QPicture drawing;
    profile->clipboard.metafile = recordMetafile(drawing, 10, 20);
    ASSERT_TRUE(OpenClipboard(0));
    std::string narrow;
    ASSERT_TRUE(utf8ToNarrow("证件照", narrow));
    const HGLOBAL text = GetClipboardData(CF_TEXT);
    // CF_TEXT holds the code-page bytes of the text, NUL-terminated.
    EXPECT_EQ(std::string(static_cast<const char*>(GlobalLock(text))), narrow);
    GlobalUnlock(text);
    const HGLOBAL wide = GetClipboardData(CF_UNICODETEXT);
    // CF_UNICODETEXT holds the same text as UTF-16.
    EXPECT_EQ(std::u16string(static_cast<const char16_t*>(GlobalLock(wide))), u"证件照");
    GlobalUnlock(wide);

    // CF_BITMAP hands back the clipboard's own handle, not a copy.
    EXPECT_EQ(GetClipboardData(CF_BITMAP), profile->clipboard.bitmap);
    const HGLOBAL dib = GetClipboardData(CF_DIB);
    const auto* info = static_cast<const BITMAPINFOHEADER*>(GlobalLock(dib));
    EXPECT_EQ(info->biWidth, 3);
    // A positive height means the DIB rows are bottom-up.
    EXPECT_EQ(info->biHeight, 2);
    EXPECT_EQ(info->biBitCount, 32);
    // A 40-byte BITMAPINFOHEADER plus 3 x 2 pixels of 4 bytes, which is 64 bytes with no colour
    // table.
    EXPECT_EQ(GlobalSize(dib), 40u + 3 * 2 * 4);
    // The pixel data starts right after the header and matches the source bitmap's value.
    EXPECT_EQ(reinterpret_cast<const uint32_t*>(info + 1)[0], 0x00FF0000u);
    GlobalUnlock(dib);

    const HGLOBAL metafilePicture = GetClipboardData(CF_METAFILEPICT);
    const auto* picture = static_cast<const METAFILEPICT*>(GlobalLock(metafilePicture));
    EXPECT_EQ(picture->mm, MM_ANISOTROPIC);
    // The extent is the 10-pixel recording width in HIMETRIC, and hMF is the clipboard's own
    // metafile handle.
    EXPECT_EQ(picture->xExt, pixelsToHimetric(10));
    EXPECT_EQ(picture->hMF, profile->clipboard.metafile);
    GlobalUnlock(metafilePicture);
    // No enhanced metafile is set, so there is nothing to return for CF_ENHMETAFILE.
    EXPECT_EQ(GetClipboardData(CF_ENHMETAFILE), 0u);
    EmptyClipboard();
    CloseClipboard();
}
