#include "picture_fixtures.h"

#include "platform/environment.h"
#include "platform/metafile_recording.h"
#include "platform/picture_objects.h"
#include "platform/user32_clipboard.h"

#include <QPainter>

#include <gtest/gtest.h>

using namespace winstub;
using namespace fixtures;

namespace {

HBITMAP redBitmap(int width, int height)
{
    auto bitmap = std::make_unique<BitmapObject>();
    bitmap->allocate(width, height, 32, false);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            reinterpret_cast<uint32_t*>(bitmap->deviceRow(y))[x] = 0x00FF0000;
    return HandleTable::instance().add(ObjectKind::Bitmap, std::move(bitmap));
}

} // namespace

TEST(Clipboard, FormatsFollowTheContents)
{
    ScopedProfile profile;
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

    profile->clipboard = ClipboardContents{};
    profile->clipboard.bitmap = redBitmap(3, 2);
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_BITMAP));
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_DIB));
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_TEXT));
    ASSERT_TRUE(OpenClipboard(0));
    EXPECT_TRUE(EmptyClipboard());
    EXPECT_TRUE(CloseClipboard());
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_BITMAP));
}

TEST(Clipboard, PictureIsACopyOfTheClipboardsBitmap)
{
    ScopedProfile profile;
    const HBITMAP bitmap = redBitmap(3, 2);
    ASSERT_TRUE(OpenClipboard(0));
    EXPECT_FALSE(OpenClipboard(0));   // one opener at a time
    EXPECT_EQ(SetClipboardData(CF_BITMAP, bitmap), bitmap);
    EXPECT_EQ(SetClipboardData(CF_TEXT, bitmap), 0u);
    EXPECT_TRUE(CloseClipboard());
    EXPECT_EQ(profile->clipboard.bitmap, bitmap);

    IPicturePtr picture = clipboardPicture();
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->Type(), PICTYPE_BITMAP);
    EXPECT_NE(picture->Handle(), bitmap);
    SurfaceDC surface(3, 2);
    picture->Render(surface.dc(), 0, 0, 3, 2, 0, picture->Height(), picture->Width(), -picture->Height(), nullptr);
    EXPECT_EQ(surface.pixel(2, 1)[2], 255);

    // Emptying deletes what the clipboard owned; the picture keeps its own copy.
    ASSERT_TRUE(OpenClipboard(0));
    const DWORD sequence = GetClipboardSequenceNumber();
    EXPECT_TRUE(EmptyClipboard());
    EXPECT_NE(GetClipboardSequenceNumber(), sequence);
    CloseClipboard();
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
    profile->clipboard.enhMetafile = recordEnhMetafile(drawing, 8, 4);
    IPicturePtr enhanced = clipboardPicture();
    ASSERT_TRUE(enhanced);
    EXPECT_EQ(enhanced->Type(), PICTYPE_ENHMETAFILE);
    EXPECT_EQ(enhanced->Width(), pixelsToHimetric(8));

    profile->clipboard.enhMetafile = 0;
    profile->clipboard.metafile = recordMetafile(drawing, 8, 4);
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_METAFILEPICT));
    IPicturePtr plain = clipboardPicture();
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->Type(), PICTYPE_METAFILE);
    ASSERT_TRUE(OpenClipboard(0));
    EmptyClipboard();
    CloseClipboard();
}
