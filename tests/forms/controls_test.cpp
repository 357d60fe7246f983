/*
 * Unit tests for the forms controls on a platform without a window manager. They cover
 * twip-to-pixel rounding, form sizing and the unload events, and the title-bar offer derived from
 * caption, border and control box. They also cover the persistent picture surface, surface
 * clearing, lines and text, CJK font mapping, label auto-size, list and text box events, manual
 * drag and drop, and stretched images. Each test builds its own widgets, and those it shows are
 * waited on until exposed before they get input.
 */
#include "forms/Form.h"
#include "forms/Image.h"
#include "forms/Label.h"
#include "forms/ListBox.h"
#include "forms/PictureBox.h"
#include "forms/TextBox.h"
#include "platform/image_memory.h"
#include "support/installed_fonts.h"

#include <QApplication>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

#include <cstring>

using namespace forms;

// At 15 twips to the pixel, halves go to the even pixel: 22.5 is 1.5 and gives 2, 37.5 is 2.5 and
// gives 2, 52.5 is 3.5 and gives 4, 3742.5 is 249.5 and gives 250, and -7.5 is -0.5 and gives 0.
TEST(Twips, PixelsRoundHalvesToEvenAndTwipsAreKept)
{
    const struct {
        float twips;
        int pixels;
    } rows[] = {{15, 1}, {22.5f, 2}, {37.5f, 2}, {52.5f, 4}, {3742.5f, 250}, {11863.35f, 791}, {-7.5f, 0}};
    for (const auto& row : rows)
        EXPECT_EQ(twipsToPixels(row.twips), row.pixels) << row.twips;

    QWidget parent;
    Label label(&parent);
    ASSERT_TRUE(label.Move(3915, 3742.5f, 1500, 1845));
    EXPECT_EQ(label.Top(), 3742.5f);
    // The top keeps its fractional 3742.5 twips while the geometry is rounded: 3915/15 = 261,
    // 3742.5 → 250, 1500/15 = 100, 1845/15 = 123.
    EXPECT_EQ(label.geometry(), QRect(261, 250, 100, 123));
    // Negative sizes are refused, zero accepted.
    EXPECT_FALSE(label.Height(-1));
    // The refused call leaves the earlier height in place.
    EXPECT_EQ(label.Height(), 1845.0f);
    EXPECT_TRUE(label.Height(0));
}

TEST(Form, ClientSizeInTwipsAndQueryUnloadCanCancel)
{
    Form window;
    window.Move(0, 0, 15240, 11010);
    // 15 twips to the pixel, and the offscreen platform has no window manager to clamp or decorate
    // the window, so the client size is the twips divided through exactly.
    EXPECT_EQ(window.size(), QSize(1016, 734));
    EXPECT_EQ(window.ScaleWidth(), 15240.0f);
    int loads = 0;
    window.Load = [&] { ++loads; };
    int16_t cancelNext = 1;
    std::vector<int16_t> modes;
    window.QueryUnload = [&](int16_t& Cancel, int16_t UnloadMode) {
        modes.push_back(UnloadMode);
        Cancel = cancelNext;
    };
    window.Show();
    // A second `Show` of a form already loaded does not raise `Load` again.
    window.Show();
    EXPECT_EQ(loads, 1);
    // `Unload` asks `QueryUnload` with `vbFormCode`, and the handler's nonzero `Cancel` keeps the
    // form shown.
    EXPECT_FALSE(window.Unload());
    EXPECT_TRUE(window.isVisible());
    cancelNext = 0;
    EXPECT_TRUE(window.close());
    EXPECT_FALSE(window.isVisible());
    // Exactly two queries: the cancelled `Unload` from code and the `close`, which counts as the
    // control menu.
    EXPECT_EQ(modes, (std::vector<int16_t>{vbFormCode, vbFormControlMenu}));
}

// The title bar and its buttons as the system gives them: no title bar without a caption, a
// control box or a button, nor with no border; no minimise or maximise button without the
// control box or on a fixed dialog border; resizing only with a sizable border.
TEST(Form, TitleBarButtonsFollowTheBorderAndTheControlBox)
{
    struct Row {
        const char* caption;
        bool controlBox, minButton, maxButton;
        int border;
        bool titleBar, close, minimise, maximise, resize;
    };
    // For example, a caption alone gives a title bar without a close box, a minimise button
    // without a control box gives none, `vbBSNone` drops the title bar whatever else is set, and
    // `vbFixedDialog` drops the minimise and maximise buttons that were asked for.
    const Row rows[] = {
        {"", false, false, false, vbFixedSingle, false, false, false, false, false},
        {"照片", false, false, false, vbFixedSingle, true, false, false, false, false},
        {"", true, false, false, vbFixedSingle, true, true, false, false, false},
        {"", false, true, false, vbSizable, true, false, false, false, true},
        {"照片", true, true, true, vbBSNone, false, false, false, false, false},
        {"照片", true, true, true, vbFixedDialog, true, true, false, false, false},
        {"照片", true, true, false, vbSizable, true, true, true, false, true},
        {"照片", true, false, true, vbFixedSingle, true, true, false, true, false},
    };
    for (const Row& row : rows) {
        Form window;
        window.Caption(row.caption);
        window.ControlBox(row.controlBox);
        window.MinButton(row.minButton);
        window.MaxButton(row.maxButton);
        window.BorderStyle(row.border);
        SCOPED_TRACE(::testing::Message() << "'" << row.caption << "' " << row.controlBox << row.minButton
                                          << row.maxButton << row.border);
        const WindowManagerHints::Offer offer = window.offer();
        EXPECT_EQ(offer.titleBar, row.titleBar);
        EXPECT_EQ(offer.close, row.close);
        EXPECT_EQ(offer.minimise, row.minimise);
        EXPECT_EQ(offer.maximise, row.maximise);
        EXPECT_EQ(offer.resize, row.resize);
        // A window can be moved exactly when it has a title bar.
        EXPECT_EQ(offer.move, row.titleBar);
        const Qt::WindowFlags flags = window.windowFlags();
        // The Qt window flags carry the same offer, so the window manager is told what the form
        // offers.
        EXPECT_EQ(flags.testFlag(Qt::FramelessWindowHint), !row.titleBar);
        EXPECT_EQ(flags.testFlag(Qt::WindowCloseButtonHint), row.close);
        EXPECT_EQ(flags.testFlag(Qt::WindowMinimizeButtonHint), row.minimise);
        EXPECT_EQ(flags.testFlag(Qt::WindowMaximizeButtonHint), row.maximise);
    }
}

TEST(Form, EscClosesOnlyAWindowThatHasAControlBox)
{
    for (const bool controlBox : {true, false}) {
        Form window;
        window.ControlBox(controlBox);
        window.Show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        QTest::keyClick(&window, Qt::Key_Escape);
        // Esc closes only a window with a control box; the other stays shown until `Unload` hides
        // it.
        EXPECT_EQ(window.isVisible(), !controlBox) << controlBox;
        EXPECT_TRUE(window.Unload());
        EXPECT_FALSE(window.isVisible());
    }
}

TEST(PictureBox, PersistentImageLivesWhileHidden)
{
    QWidget parent;
    PictureBox box(&parent);
    box.BorderStyle(0);
    // With no border, 1530 x 1080 twips gives a 102 x 72 pixel surface.
    box.Move(0, 0, 1530, 1080);
    EXPECT_EQ(box.ScaleWidth(), 1530.0f);
    EXPECT_EQ(box.surface().width(), 102);
    box.BackColor(RGB(255, 224, 192));
    // Hidden, the box still draws into its surface, and `Image()` returns that persistent picture.
    box.Visible(false);
    box.surface().PSet(3, 4, RGB(1, 2, 3));
    EXPECT_EQ(box.surface().pixel(3, 4), RGB(1, 2, 3));
    // The top byte of a `QImage` pixel is masked off; the rest reads 0xRRGGBB.
    EXPECT_EQ(box.Image().pixel(3, 4) & 0xFFFFFF, 0x010203u);
    EXPECT_EQ(box.Image().pixel(0, 0) & 0xFFFFFF, 0xFFE0C0u);
    // `Cls` refills the surface with the back colour.
    box.Cls();
    EXPECT_EQ(box.surface().pixel(3, 4), RGB(255, 224, 192));

    // A border takes two pixels on each side from the inner area.
    box.BorderStyle(1);
    // 102 − 4 = 98 pixels wide, and 72 − 4 = 68 pixels high, which is 1020 twips.
    EXPECT_EQ(box.surface().width(), 98);
    EXPECT_EQ(box.ScaleHeight(), 68.0f * 15);

    QImage picture(4, 4, QImage::Format_RGB32);
    picture.fill(QColor(10, 20, 30));
    // The 4 x 4 picture is drawn from the top-left, so (1, 1) is covered and (5, 5) keeps the back
    // colour; an empty picture brings the back colour back.
    box.Picture(picture);
    EXPECT_EQ(box.surface().pixel(1, 1), RGB(10, 20, 30));
    EXPECT_EQ(box.surface().pixel(5, 5), RGB(255, 224, 192));
    box.Picture(QImage());
    EXPECT_EQ(box.surface().pixel(1, 1), RGB(255, 224, 192));
}

// Surfaces of photo size are cleared by a streamed fill in blocks on several threads (the odd size
// leaves a last block part-filled), small ones by a plain one: every pixel, whatever the width,
// gets the back colour with the fourth byte 0, though the memory a new surface gets may still hold
// what its last owner wrote.
TEST(DrawingSurface, ClearsEveryPixelOfSmallAndPhotoSizedSurfaces)
{
    // One small size and one photo-sized odd size, so the last block of the threaded fill is only
    // partly filled.
    for (const std::pair<int, int>& size : {std::pair{7, 3}, std::pair{1201, 1003}}) {
        const int width = size.first;
        const int height = size.second;
        {
            // This block is filled with 0xEE and freed, so the surface made next may be given
            // memory still holding those bytes.
            auto dirty = winstub::ImageMemory::allocate(size_t(width) * 4 * size_t(height),
                                                        winstub::ImageMemory::Uninitialized);
            std::memset(dirty.data(), 0xEE, dirty.size());
        }
        DrawingSurface surface(RGB(1, 2, 3));
        ASSERT_TRUE(surface.resize(width, height));
        const auto expectEverywhere = [&](uint8_t blue, uint8_t green, uint8_t red) {
            // Checks every 4-byte group over the stride times the height.
            const size_t bytes = size_t(surface.stride()) * size_t(height);
            for (size_t at = 0; at < bytes; at += 4) {
                const uint8_t* p = surface.bits() + at;
                ASSERT_TRUE(p[0] == blue && p[1] == green && p[2] == red && p[3] == 0)
                    << width << " x " << height << " at byte " << at;
            }
        };
        // `RGB(1, 2, 3)` lies in memory as blue 3, green 2, red 1.
        expectEverywhere(3, 2, 1);
        // Changing the back colour refills the whole surface.
        surface.BackColor(RGB(200, 100, 50));
        expectEverywhere(50, 100, 200);
    }
}

TEST(DrawingSurface, LinesExcludeTheirEndAndGdiWritesLeaveTheFourthByteZero)
{
    DrawingSurface surface(RGB(255, 0, 255));
    ASSERT_TRUE(surface.resize(10, 10));
    // The horizontal line covers x from 2 to 7; its end at 8 stays unpainted. The vertical line
    // drawn after it takes the crossing at (5, 5).
    surface.Line(2, 5, 8, 5, RGB(1, 1, 1));
    surface.Line(5, 2, 5, 8, RGB(2, 2, 2));
    for (int x = 2; x < 8; ++x)
        EXPECT_EQ(surface.pixel(x, 5), x == 5 ? RGB(2, 2, 2) : RGB(1, 1, 1)) << x;
    EXPECT_EQ(surface.pixel(8, 5), RGB(255, 0, 255));
    EXPECT_EQ(surface.pixel(5, 8), RGB(255, 0, 255));
    EXPECT_EQ(surface.pixel(5, 7), RGB(2, 2, 2));
    // Bottom-up memory: device row 0 is the last memory row.
    surface.PSet(0, 0, RGB(9, 8, 7));
    // Ten rows, so device row 0 is memory row 9; `RGB(9, 8, 7)` puts blue 7 in byte 0 and red 9 in
    // byte 2.
    const uint8_t* top = surface.bits() + size_t(9) * surface.stride();
    EXPECT_EQ(top[0], 7);
    EXPECT_EQ(top[2], 9);
    EXPECT_EQ(top[3], 0);
    // A point off the surface is ignored; the huge diagonal is clipped to the surface and passes
    // through (3, 3), turning it black.
    surface.PSet(-1, 3, 0);
    surface.Line(-100000, -100000, 100000, 100000, 0);   // clipped, no hang
    EXPECT_EQ(surface.pixel(3, 3), RGB(0, 0, 0));

    ASSERT_TRUE(surface.resize(60, 20));
    surface.ForeColor(RGB(0, 0, 0));
    surface.CurrentX = 2;
    surface.CurrentY = 2;
    // `Print` must put ink somewhere while leaving the fourth byte 0 on every pixel, and
    // afterwards `CurrentX` is back at 0.
    surface.Print("Ag");
    bool inked = false;
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 60; ++x) {
            inked |= surface.pixel(x, y) != RGB(255, 0, 255);
            EXPECT_EQ(surface.bits()[size_t(y) * surface.stride() + size_t(x) * 4 + 3], 0);
        }
    }
    EXPECT_TRUE(inked);
    EXPECT_EQ(surface.CurrentX, 0.0f);
    // The cap refuses an absurd surface cleanly.
    EXPECT_FALSE(surface.resize(1 << 20, 1 << 20));
    EXPECT_FALSE(surface.hasPixels());
}

TEST(StdFont, SystemFacesResolveToTheInstalledCjkFace)
{
    // Skipped when the CJK family the mapping needs is not installed.
    if (!installedfonts::cjkFamilyInstalled())
        GTEST_SKIP() << installedfonts::missingCjkFamily();
    const std::pair<const char*, QString> faces[] = {{"宋体", installedfonts::cjkFixedPitchFamily},
                                                     {"新宋体", installedfonts::cjkFixedPitchFamily},
                                                     {"幼圆", installedfonts::cjkFamily},
                                                     {"Tahoma", installedfonts::cjkFamily}};
    for (const auto& [name, family] : faces) {
        // Each face is made at 9 points and comes out at 12 pixels, as 8.25 → 11 and 14.25 → 19
        // below, which is four pixels to three points.
        const QFont font = toQFont(*makeFont(name, 9, 134));
        EXPECT_EQ(font.pixelSize(), 12);
        EXPECT_EQ(QFontInfo(font).family(), family) << name;
    }
    // Half-width Latin letters on one pitch: two of them take one Chinese character's place.
    const QFontMetricsF song(toQFont(*makeFont("宋体", 9, 134)));
    // On the fixed-pitch face, two Latin letters are as wide as one CJK character, and a space is
    // as wide as `m`.
    EXPECT_DOUBLE_EQ(song.horizontalAdvance(QStringLiteral("iW")), song.horizontalAdvance(QStringLiteral("中")));
    EXPECT_DOUBLE_EQ(song.horizontalAdvance(QStringLiteral(" ")), song.horizontalAdvance(QStringLiteral("m")));
    EXPECT_EQ(pointsToPixels(8.25), 11);
    EXPECT_EQ(pointsToPixels(14.25), 19);
}

TEST(Label, AutoSizeFollowsTheCaption)
{
    QWidget parent;
    Label label(&parent);
    label.AutoSize(true);
    label.Caption("4000*3000");
    const float oneWidth = label.Width();
    EXPECT_GT(oneWidth, 0.0f);
    label.Caption("4000*3000 4000*3000");
    EXPECT_GT(label.Width(), oneWidth);
    // Auto-size gives a whole number of pixels, so the width is a multiple of 15 twips.
    EXPECT_EQ(std::fmod(label.Width(), 15.0f), 0.0f);
}

TEST(ListBox, ClickOnEveryRowClickAndOnKeyboardMoves)
{
    QWidget window;
    ListBox list(&window);
    list.setGeometry(0, 0, 200, 200);
    for (const char* row : {" 二代身份证", " 一寸", " 二寸"})
        list.AddItem(row);
    std::vector<int> clicks;
    list.Click = [&] { clicks.push_back(list.ListIndex()); };
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QPoint second = list.visualItemRect(list.item(1)).center();
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, second);
    // A mouse click on the chosen row still raises `Click`, and so does the Down key.
    // `ListIndex(0)` from code raises it once, and the second, same value raises nothing, giving
    // 1, 1, 2, 0.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, second);   // the chosen row again
    QTest::keyClick(&list, Qt::Key_Down);
    list.ListIndex(0);
    list.ListIndex(0);
    EXPECT_EQ(clicks, (std::vector<int>{1, 1, 2, 0}));
    EXPECT_EQ(list.List(0), " 二代身份证");
}

TEST(TextBox, KeyPressFiltersCharactersButNotNavigation)
{
    QWidget window;
    TextBox box(&window);
    std::vector<int> seen;
    box.KeyPress = [&](int16_t& KeyAscii) {
        seen.push_back(KeyAscii);
        // The handler keeps digits, '.', backspace (8), Enter (13) and Esc (27); any other key has
        // `KeyAscii` set to 0 and is dropped, so "4a0-0" leaves "400".
        if (!((KeyAscii >= 48 && KeyAscii <= 57) || KeyAscii == 46 || KeyAscii == 8 || KeyAscii == 13 ||
              KeyAscii == 27))
            KeyAscii = 0;
    };
    int changes = 0;
    box.Change = [&] { ++changes; };
    QTest::keyClicks(&box, "4a0-0");
    EXPECT_EQ(box.Text(), "400");
    QTest::keyClick(&box, Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(&box, Qt::Key_Left);
    QTest::keyClick(&box, Qt::Key_Backspace);
    EXPECT_EQ(box.Text(), "40");
    // Ctrl+V arrives as 22 and is zeroed, so nothing is pasted. The Left arrow never reaches
    // `KeyPress`. Backspace (8) then deletes the '0' before the caret, leaving "40".
    EXPECT_EQ(seen, (std::vector<int>{'4', 'a', '0', '-', '0', 22, 8}));
    box.Text("123");   // by code too
    // Three typed digits, the backspace and the `Text` set from code make five changes.
    EXPECT_EQ(changes, 5);
}

TEST(ManualDrag, DragOverAndDropReachTheTargetUnderThePointer)
{
    QWidget window;
    window.resize(400, 300);
    PictureBox target(&window);
    target.BorderStyle(0);
    // The target is 300 pixels square, and the handle sits at 100 pixels with an 8-pixel side.
    target.Move(0, 0, 4500, 4500);
    Label handle(&target);
    handle.Move(1500, 1500, 120, 120);
    handle.BackStyle(vbOpaque);
    std::vector<std::string> events;
    target.DragOver = [&](Control* Source, float X, float Y, int16_t) {
        events.push_back("over " + std::to_string(Source == &handle) + " " + std::to_string(int(X)) + "," +
                         std::to_string(int(Y)));
    };
    target.DragDrop = [&](Control*, float X, float Y) {
        events.push_back("drop " + std::to_string(int(X)) + "," + std::to_string(int(Y)));
    };
    int handleClicks = 0;
    handle.Click = [&] { ++handleClicks; };
    handle.MouseDown = [&](int16_t, int16_t, float, float) { handle.Drag(vbBeginDrag); };
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    // The press raises `MouseDown`, which starts the manual drag.
    QTest::mousePress(&handle, Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_EQ(Control::draggedControl(), &handle);
    // Over the handle itself, which is no drop target: the box below it hears the drag.
    QMouseEvent move(QEvent::MouseMove, QPointF(4, 4), handle.mapToGlobal(QPointF(4, 4)), Qt::NoButton,
                     Qt::LeftButton, {});
    // The move is at (4, 4) on the handle, which is 104 pixels (1560 twips) on the target, and the
    // source reported is the handle.
    QApplication::sendEvent(&handle, &move);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(-50, -50), handle.mapToGlobal(QPointF(-50, -50)),
                        Qt::LeftButton, Qt::NoButton, {});
    // The release at (−50, −50) on the handle is 50 pixels (750 twips) on the target. The drag
    // ends there without a `Click` and without moving the handle.
    QApplication::sendEvent(&handle, &release);
    EXPECT_EQ(events, (std::vector<std::string>{"over 1 1560,1560", "drop 750,750"}));
    EXPECT_EQ(Control::draggedControl(), nullptr);
    EXPECT_EQ(handleClicks, 0);
    EXPECT_EQ(handle.Left(), 1500.0f);
}

TEST(TextBox, MouseReachesTheEditorAndStillRaisesEvents)
{
    QWidget window;
    forms::TextBox box(&window);
    box.setGeometry(0, 0, 200, 24);
    box.Text("abcdef");
    box.setCursorPosition(0);
    int downs = 0;
    box.MouseDown = [&](int16_t, int16_t, float, float) { ++downs; };
    window.show();
    QTest::mouseClick(&box, Qt::LeftButton, {}, QPoint(190, 12));
    EXPECT_EQ(downs, 1);
    EXPECT_EQ(box.cursorPosition(), 6) << "the click placed the caret";
}

TEST(Image, StretchedPictureIsDrawnAtTheSizeShownWhenItCanBe)
{
    QWidget window;
    window.resize(200, 200);
    forms::Image image(&window);
    image.Stretch(true);
    // The image shows at 30 x 20 pixels.
    image.Move(0, 0, 30 * 15, 20 * 15);
    // A stored 60 x 40 picture with a one-pixel line that a halving would drop, and a drawing of
    // the same picture at any size.
    const auto drawn = [](const QSize& pixels) {
        QImage picture(pixels, QImage::Format_ARGB32_Premultiplied);
        picture.fill(Qt::transparent);
        QPainter(&picture).fillRect(QRect(1, 0, 1, pixels.height()), Qt::red);
        return picture;
    };
    std::vector<QSize> asked;
    // The second argument redraws the picture at a size asked for; `asked` records each size
    // requested.
    image.Picture(drawn(QSize(60, 40)), [&](const QSize& pixels) {
        asked.push_back(pixels);
        return drawn(pixels);
    });
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QImage shown = image.grab().toImage();
    ASSERT_EQ(shown.size(), QSize(30, 20));
    // The one-pixel red line at x = 1 survives because the picture was drawn at 30 x 20 instead of
    // halving the 60 x 40 bitmap.
    EXPECT_EQ(shown.pixel(1, 10), qRgb(255, 0, 0));
    EXPECT_EQ(asked, std::vector<QSize>{QSize(30, 20)});
    // Shown again at that size, the drawing is reused.
    image.grab();
    EXPECT_EQ(asked.size(), 1u);

    // A bitmap without a drawing is stretched as it is.
    image.Picture(drawn(QSize(60, 40)));
    EXPECT_EQ(image.grab().toImage().size(), QSize(30, 20));
    EXPECT_EQ(asked.size(), 1u);
}
