/*
 * Tests the two-way mirror between the desktop clipboard and the library's Win32-style clipboard
 * calls while a `ClipboardMirror` is alive. The desktop's text, local files and picture are copied
 * into the environment's clipboard when the library opens it. What the library sets is pushed to
 * the desktop when it closes the clipboard. Each test first makes a `ScopedProfile` and then the
 * mirror, and the mirror's work happens only inside the `OpenClipboard`/`CloseClipboard` pair.
 */
#include "forms/ClipboardMirror.h"
#include "platform/environment.h"
#include "platform/gdi_dc.h"
#include "platform/gdi_objects.h"
#include "platform/user32_clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QUrl>

#include <gtest/gtest.h>

using namespace winstub;

TEST(ClipboardMirror, TheDesktopsContentsAreThereWhenTheLibraryOpensTheClipboard)
{
    ScopedProfile profile;
    forms::ClipboardMirror mirror;
    QImage picture(3, 2, QImage::Format_RGB32);
    picture.fill(QColor(10, 20, 30));
    picture.setPixelColor(0, 0, QColor(200, 100, 50));
    auto* data = new QMimeData;
    data->setText("证照 photo");
    // The files the library sees hold only the local path; the second, non-file URL is not listed
    // among them.
    data->setUrls({QUrl::fromLocalFile("/tmp/a b.jpg"), QUrl("https://example.com/x.png")});
    data->setImageData(picture);
    QGuiApplication::clipboard()->setMimeData(data);

    // The desktop's contents are read in at this call, not when the desktop data was set above.
    ASSERT_TRUE(OpenClipboard(0));
    const ClipboardContents& contents = Environment::current().clipboard;
    EXPECT_EQ(contents.text, std::optional<std::string>("证照 photo"));
    EXPECT_EQ(contents.files, std::vector<std::string>{"/tmp/a b.jpg"});
    ASSERT_TRUE(IsClipboardFormatAvailable(CF_BITMAP));
    const BitmapObject* bitmap = bitmapObject(HBITMAP(GetClipboardData(CF_BITMAP)));
    ASSERT_NE(bitmap, nullptr);
    ASSERT_EQ(bitmap->width, 3);
    // Top-left pixel, GDI-style: B G R and a zero fourth byte.
    const uint8_t* topLeft = bitmap->deviceRow(0);
    // The pixel set as red 200, green 100, blue 50 is stored as the bytes 50, 100, 200, with the
    // fourth byte 0.
    EXPECT_EQ((std::vector<int>{topLeft[0], topLeft[1], topLeft[2], topLeft[3]}), (std::vector<int>{50, 100, 200, 0}));
    EXPECT_TRUE(CloseClipboard());
    // Nothing changed through the library: the desktop keeps its own data object.
    EXPECT_EQ(QGuiApplication::clipboard()->mimeData(), data);
}

TEST(ClipboardMirror, WhatTheLibraryPutsThereReachesTheDesktop)
{
    ScopedProfile profile;
    forms::ClipboardMirror mirror;
    QGuiApplication::clipboard()->setText("before");
    ASSERT_TRUE(OpenClipboard(0));
    ASSERT_TRUE(EmptyClipboard());
    auto owned = std::make_unique<BitmapObject>();
    // A 2 x 2, 32-bit bitmap with zeroed memory, so every pixel left untouched reads back as
    // black.
    ASSERT_TRUE(owned->allocate(2, 2, 32, false, winstub::ImageMemory::Zeroed));
    // Pixel (1, 1) as one 32-bit word; its bytes in memory are blue 0x99, green 0x66, red 0x33, so
    // the desktop should see red 0x33, green 0x66, blue 0x99 there.
    reinterpret_cast<uint32_t*>(owned->deviceRow(1))[1] = 0x00336699;
    const HBITMAP bitmap = HandleTable::instance().add(ObjectKind::Bitmap, std::move(owned));
    ASSERT_EQ(SetClipboardData(CF_BITMAP, bitmap), bitmap);
    ASSERT_TRUE(CloseClipboard());

    const QImage desktop = QGuiApplication::clipboard()->image();
    ASSERT_EQ(desktop.size(), QSize(2, 2));
    EXPECT_EQ(desktop.pixel(1, 1), qRgb(0x33, 0x66, 0x99));
    EXPECT_EQ(desktop.pixel(0, 0), qRgb(0, 0, 0));
    // `EmptyClipboard` dropped the earlier desktop text, so the desktop gets the picture alone.
    EXPECT_FALSE(QGuiApplication::clipboard()->mimeData()->hasText());

    // The library's own picture is not read back as a change of the desktop's.
    ASSERT_TRUE(OpenClipboard(0));
    // The same handle comes back, so the mirror did not turn the desktop's copy of the picture
    // into a new bitmap.
    EXPECT_EQ(HBITMAP(GetClipboardData(CF_BITMAP)), bitmap);
    EXPECT_TRUE(CloseClipboard());
}
