#include "ButtonFixtures.h"

#include "controls/ButtonCaptionPainter.h"
#include "controls/StylerButtonThemes.h"

#include <QDir>
#include <QPainter>

#include <gtest/gtest.h>

namespace {

enum class LookName { Normal, Hover, Focus, Pressed, Disabled };

// A captionless button of one theme at one size, brought into a look through its
// notifications and then repainted by the host.
struct Painted {
    FakeHost host;
    ImageSurface surface;
    StylerButton button{host, surface};

    Painted(int theme, int width, int height, LookName look, std::string caption = "")
        : surface(width, height)
    {
        button.InitProperties();
        button.setCaption(caption);
        button.setTheme(theme);
        switch (look) {
        case LookName::Normal: break;
        case LookName::Hover:
            host.cursorOverOwnWindow = true;
            host.tick(button);
            break;
        case LookName::Focus: button.onGotFocus(); break;
        case LookName::Pressed: button.onMouseDown(1, 0, 1, 1); break;
        case LookName::Disabled: button.setEnabled(false); break;
        }
        button.Paint();
    }
};

struct Probe {
    int x, y;
    QColor expected;
};

void expectProbes(const ImageSurface& surface, std::initializer_list<Probe> probes)
{
    for (const Probe& probe : probes)
        EXPECT_EQ(describe(surface.at(probe.x, probe.y)), describe(probe.expected))
            << "at (" << probe.x << "," << probe.y << ")";
}

const QColor background(240, 240, 240);
const QColor white(255, 255, 255);
const QColor black(0, 0, 0);

int countColour(const ImageSurface& surface, const QColor& colour)
{
    int count = 0;
    for (int y = 0; y < surface.image.height(); ++y)
        for (int x = 0; x < surface.image.width(); ++x)
            count += surface.at(x, y) == colour;
    return count;
}

} // namespace

TEST(ButtonPainter, ThemeSevenLooksAtTheSizeListButton)
{
    struct Row {
        const char* name;
        std::function<void(StylerButton&, FakeHost&)> drive;
        QColor row1, row2;
    };
    const std::vector<Row> rows = {
        {"normal", [](StylerButton&, FakeHost&) {}, {252, 252, 251}, {252, 252, 250}},
        {"hover", [](StylerButton& b, FakeHost& h) { h.cursorOverOwnWindow = true; h.tick(b); },
         {255, 240, 207}, {253, 216, 137}},
        {"focus", [](StylerButton& b, FakeHost&) { b.onGotFocus(); }, {206, 231, 255}, black},
        {"focus without dots", [](StylerButton& b, FakeHost&) { b.setFocusDottedRect(false); b.onGotFocus(); },
         {206, 231, 255}, {188, 212, 246}},
        {"hover and focus",
         [](StylerButton& b, FakeHost& h) { b.onGotFocus(); h.cursorOverOwnWindow = true; h.tick(b); },
         {255, 240, 207}, {253, 216, 137}},
        {"pressed", [](StylerButton& b, FakeHost&) { b.onMouseDown(1, 0, 1, 1); }, {209, 204, 193}, {220, 216, 207}},
        {"pressed and hover",
         [](StylerButton& b, FakeHost& h) { h.cursorOverOwnWindow = true; h.tick(b); b.onMouseDown(1, 0, 1, 1); },
         {209, 204, 193}, {220, 216, 207}},
        {"pressed and focus", [](StylerButton& b, FakeHost&) { b.onGotFocus(); b.onMouseDown(1, 0, 1, 1); },
         {209, 204, 193}, black},
        {"everything, then disabled",
         [](StylerButton& b, FakeHost& h) {
             b.onGotFocus();
             h.cursorOverOwnWindow = true;
             h.tick(b);
             b.onMouseDown(1, 0, 1, 1);
             b.setEnabled(false);
             EXPECT_FALSE(b.isPressed());
         },
         {245, 244, 234}, {245, 244, 234}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Painted p(7, 98, 30, LookName::Normal);
        row.drive(p.button, p.host);
        p.button.Paint();
        expectProbes(p.surface, {{49, 1, row.row1}, {49, 2, row.row2}});
    }
}

TEST(ButtonPainter, ExactProbesOfTheStepLists)
{
    struct Row {
        int theme;
        LookName look;
        int width, height;
        std::vector<Probe> probes;
    };
    const std::vector<Row> rows = {
        {1, LookName::Normal, 120, 30,
         {{60, 1, {213, 222, 236}}, {60, 2, {249, 253, 255}}, {60, 3, {243, 248, 255}}, {60, 15, {208, 220, 235}},
          {60, 27, {144, 168, 205}}, {60, 28, {45, 80, 130}}, {60, 29, background}}},
        {1, LookName::Pressed, 120, 30,
         {{60, 2, {119, 146, 186}}, {60, 3, {166, 184, 207}}, {60, 14, {227, 235, 243}}, {1, 15, {119, 146, 186}},
          {117, 15, {119, 146, 186}}, {1, 27, {217, 233, 255}}}},
        {1, LookName::Disabled, 120, 30,
         {{60, 0, {198, 197, 201}}, {60, 1, white}, {116, 15, white}, {117, 15, background}, {60, 26, white},
          {60, 27, background}, {118, 15, {198, 197, 201}}, {119, 15, background}}},
        {1, LookName::Hover, 120, 30, {{116, 2, {245, 230, 158}}}},
        {2, LookName::Normal, 90, 30,
         {{0, 15, black}, {0, 20, {13, 29, 51}}, {0, 29, {9, 21, 37}}, {21, 29, {23, 72, 102}}, {87, 29, {10, 23, 40}},
          {88, 25, background}, {89, 25, background}}},
        {2, LookName::Disabled, 188, 30, {{94, 0, {182, 193, 195}}, {94, 15, black}}},
        {3, LookName::Normal, 98, 31,
         {{50, 0, {161, 189, 207}}, {50, 1, white}, {50, 2, white}, {50, 3, {246, 249, 251}}, {50, 14, {146, 193, 217}},
          {3, 3, white}, {3, 26, white}, {93, 3, white}, {93, 26, white}, {96, 15, {161, 189, 207}}, {97, 15, white}}},
        {3, LookName::Disabled, 98, 31, {{50, 14, {163, 203, 223}}}},
        {3, LookName::Hover, 98, 31, {{50, 3, {245, 249, 252}}, {50, 14, {78, 153, 200}}}},
        {3, LookName::Pressed, 98, 31, {{50, 3, {239, 245, 251}}, {50, 14, {78, 149, 205}}}},
        {3, LookName::Focus, 98, 31, {{50, 14, {123, 179, 209}}, {49, 2, black}, {50, 2, white}}},
        {5, LookName::Normal, 69, 29, {{50, 7, {221, 222, 222}}, {10, 20, {197, 197, 199}}, {67, 15, {99, 99, 99}}}},
        {6, LookName::Pressed, 80, 30,
         {{40, 8, {199, 241, 255}}, {40, 14, {93, 181, 226}}, {40, 26, {171, 229, 253}}, {40, 1, {145, 192, 223}},
          {40, 27, {145, 192, 223}}, {40, 28, {31, 87, 168}}}},
        {7, LookName::Normal, 98, 30,
         {{49, 0, {0, 60, 116}}, {96, 15, {0, 60, 116}}, {49, 28, {0, 60, 116}}, {97, 0, {252, 252, 251}}}},
        {7, LookName::Disabled, 98, 30, {{50, 15, {245, 244, 234}}, {49, 0, {201, 199, 186}}}},
        // Themes 4, 8 and 9 serve no window; a probe each on their own colours. The face of 8 and 9
        // runs over 30 rows, so row k is c1 + (c2 - c1) * k / 30 truncated: its end colour is never
        // reached (row 29 of theme 8), row 15 of theme 9 pressed is halfway.
        {4, LookName::Hover, 98, 30, {{49, 0, {216, 201, 149}}, {1, 1, {255, 253, 228}}}},
        {8, LookName::Focus, 98, 30, {{49, 1, {194, 209, 143}}, {1, 15, {160, 199, 103}}, {49, 29, {244, 239, 220}}}},
        {9, LookName::Pressed, 98, 30, {{49, 1, white}, {2, 15, {213, 213, 222}}, {49, 28, {0, 60, 116}}}},
        {9, LookName::Focus, 98, 30, {{1, 15, {160, 190, 236}}, {2, 15, white}, {94, 15, white}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE("theme " + std::to_string(row.theme) + " look " + std::to_string(int(row.look)) + " at "
                     + std::to_string(row.width) + "x" + std::to_string(row.height));
        Painted p(row.theme, row.width, row.height, row.look);
        for (const Probe& probe : row.probes)
            EXPECT_EQ(describe(p.surface.at(probe.x, probe.y)), describe(probe.expected))
                << "at (" << probe.x << "," << probe.y << ")";
    }
}

TEST(ButtonPainter, BandsMeetWhereTheRoundingFormsSay)
{
    // Pressed bands meet at R(H/2-1): rows 12 and 10 for heights 25 and 23. The row above is the
    // upper band's last, (166,184,207) + ((208,220,235) - (166,184,207)) * (n - 1) / n truncated.
    struct Row {
        int height, split;
        QColor above;
    };
    for (const Row& row : {Row{25, 12, {203, 216, 231}}, Row{23, 10, {202, 214, 231}}}) {
        Painted p(1, 120, row.height, LookName::Pressed);
        EXPECT_EQ(describe(p.surface.at(60, row.split)), describe({227, 235, 243})) << row.height;
        EXPECT_EQ(describe(p.surface.at(60, row.split - 1)), describe(row.above)) << row.height;
    }
    Painted selcom(1, 105, 24, LookName::Normal);
    EXPECT_EQ(describe(selcom.surface.at(50, 12)), describe({208, 220, 235}));
    Painted rotation(3, 98, 31, LookName::Normal);
    EXPECT_EQ(describe(rotation.surface.at(50, 14)), describe({146, 193, 217}));
}

TEST(ButtonPainter, RoundedValueBelowOneBecomesOneSilently)
{
    for (int value : {0, -3}) {
        Painted p(1, 100, 30, LookName::Normal);
        p.button.setRoundedValue(value);
        p.host.notifications.clear();
        p.button.Paint();
        EXPECT_EQ(p.button.RoundedValue(), 1);
        EXPECT_TRUE(p.host.notifications.empty());
        ASSERT_EQ(p.surface.region.size(), 1u);
        EXPECT_EQ(p.surface.region[0].right, 100);
        EXPECT_EQ(p.surface.region[0].bottom, 30);
    }
    Painted rounded(1, 100, 30, LookName::Normal);
    EXPECT_FALSE(rounded.surface.regionContains(0, 0));
    EXPECT_TRUE(rounded.surface.regionContains(50, 0));
}

TEST(ButtonPainter, ThemeOutsideTheTableDrawsOnlyTheHoverDots)
{
    for (int theme : {0, 10}) {
        for (bool enabled : {true, false}) {
            FakeHost host;
            RecordingSurface surface(100, 30, 40, 13);
            StylerButton button(host, surface);
            button.InitProperties();
            button.setTheme(theme);
            surface.prints.clear();
            button.Paint();
            EXPECT_EQ(countColour(surface, background), 3000) << theme;
            host.cursorOverOwnWindow = true;
            host.tick(button);
            button.setEnabled(enabled);
            button.Paint();
            EXPECT_EQ(countColour(surface, black), 118) << theme << " enabled " << enabled;
            EXPECT_TRUE(surface.prints.empty());
        }
    }
}

TEST(ButtonPainter, RepaintsWithoutClearingKeepStalePixels)
{
    Painted rotation(3, 98, 31, LookName::Normal);
    rotation.button.setTheme(1);
    rotation.button.Paint();
    EXPECT_EQ(describe(rotation.surface.at(50, 30)), describe(white)) << "theme 3 leaves a white background";

    Painted crop(1, 120, 30, LookName::Pressed);
    crop.button.onMouseUp(1, 0, 1, 1);
    EXPECT_EQ(describe(crop.surface.at(117, 29)), describe({119, 146, 186}));
    crop.button.Paint();
    EXPECT_EQ(describe(crop.surface.at(117, 29)), describe(background));
}

TEST(ButtonPainter, TinySurfacesNeverFailThePainterOrDrawOutside)
{
    const LookName looks[] = {LookName::Normal, LookName::Hover, LookName::Focus, LookName::Pressed,
                              LookName::Disabled};
    for (int size : {1, 3, 5, 7})
        for (int theme = 0; theme <= 9; ++theme)
            for (LookName look : looks) {
                Painted p(theme, size, size, look);
                EXPECT_EQ(p.surface.image.width(), size);
            }
}

TEST(ButtonCaption, PlacementOnTheGrid)
{
    struct Row {
        int alignment;
        int16_t offsetX, offsetY;
        float textWidth;
        int x, y;
    };
    const Row rows[] = {
        {5, 0, 0, 40, 29, 8}, {9, 0, 0, 40, 57, 16}, {1, 0, 0, 40, 1, 0}, {3, 0, 0, 40, 1, 16},
        {0, 5, 5, 40, 0, 0},  {10, 5, 5, 40, 0, 0},  {1, 255, 0, 40, 256, 0}, {5, 0, 0, 41, 28, 8},
    };
    for (const Row& row : rows) {
        FakeHost host;
        RecordingSurface surface(100, 30, row.textWidth, 13);
        StylerButton button(host, surface);
        button.InitProperties();
        button.setCaption("保 存");
        button.setCaptionAlignment(row.alignment);
        button.setCaptionOffsetX(row.offsetX);
        button.setCaptionOffsetY(row.offsetY);
        surface.prints.clear();
        button.Paint();
        ASSERT_EQ(surface.prints.size(), 1u) << row.alignment;
        EXPECT_EQ(surface.prints[0].x, row.x) << row.alignment << " " << row.offsetX;
        EXPECT_EQ(surface.prints[0].y, row.y) << row.alignment << " " << row.offsetY;
    }
}

TEST(ButtonCaption, EffectsPrintTheirCopiesBeforeTheCaption)
{
    using P = RecordingSurface::Printed;
    const int32_t effect = rgbOf(255, 255, 255);
    const int32_t grey = rgbOf(128, 128, 128);
    const int32_t fore = rgbOf(1, 2, 3);
    const int X = 29, Y = 8;
    const std::string c = "OK";
    struct Row {
        int effect;
        std::vector<P> prints;
    };
    const std::vector<Row> rows = {
        {1, {{X, Y, fore, c}}},
        {2, {{X - 1, Y - 1, effect, c}, {X + 1, Y + 1, grey, c}, {X, Y, fore, c}}},
        {3, {{X + 1, Y + 1, effect, c}, {X - 1, Y, grey, c}, {X, Y, fore, c}}},
        {4, {{X + 1, Y, effect, c}, {X - 1, Y, effect, c}, {X, Y - 1, effect, c}, {X, Y + 1, effect, c}, {X, Y, fore, c}}},
        {5, {{X + 2, Y + 2, effect, c}, {X, Y, fore, c}}},
        {6, {}},
    };
    for (const Row& row : rows) {
        FakeHost host;
        RecordingSurface surface(100, 30, 40, 13);
        StylerButton button(host, surface);
        button.InitProperties();
        button.setCaption(c);
        button.setForeColor(fore);
        button.setCaptionEffect(row.effect);
        surface.prints.clear();
        button.Paint();
        EXPECT_EQ(surface.prints, row.prints) << "effect " << row.effect;
    }

    FakeHost host;
    RecordingSurface surface(100, 30, 40, 13);
    StylerButton button(host, surface);
    button.InitProperties();
    button.setCaption(c);
    button.setCaptionEffect(6);
    button.setEnabled(false);
    surface.prints.clear();
    button.Paint();
    EXPECT_EQ(surface.prints, (std::vector<P>{{X, Y, button.CaptionDisableColor(), c}}));
}

TEST(ButtonCaption, OffsetsOutsideAByteLeaveTheCaptionOut)
{
    for (int which = 0; which < 2; ++which) {
        FakeHost host;
        RecordingSurface surface(100, 30, 40, 13);
        StylerButton button(host, surface);
        button.InitProperties();
        button.setCaption("OK");
        if (which == 0) {
            button.setCaptionOffsetX(-1);
        } else {
            button.setCaptionEffect(5);
            button.setShadowOffsetX(-1);
        }
        surface.prints.clear();
        button.Paint();
        EXPECT_TRUE(surface.prints.empty()) << which;
    }
}

TEST(ButtonCaption, IconSitsBesideTheCaptionCentredVertically)
{
    FakeHost host;
    ImageSurface surface(100, 30);
    StylerButton button(host, surface);
    button.InitProperties();
    const std::tuple<int, int, int, int, int> rows[] = {
        {1, 16, 16, 5, 7}, {2, 16, 16, 79, 7}, {1, 16, 15, 5, 8}, {2, 32, 32, 63, -1}};
    for (const auto& [alignment, w, h, x, y] : rows) {
        button.setIconAlignment(alignment);
        int32_t gotX = -100;
        int32_t gotY = -100;
        ASSERT_TRUE(ButtonCaptionPainter::iconPosition(button, w, h, gotX, gotY));
        EXPECT_EQ(gotX, x) << alignment << " " << w << "x" << h;
        EXPECT_EQ(gotY, y) << alignment << " " << w << "x" << h;
    }
}

TEST(ButtonCaption, DottedFocusRectangle)
{
    FakeHost host;
    ImageSurface surface(100, 30, rgbOf(255, 255, 255));
    StylerButton button(host, surface);
    button.InitProperties();
    button.setCaption("");
    button.setTheme(0);
    host.cursorOverOwnWindow = true;
    host.tick(button);
    button.Paint();
    EXPECT_EQ(countColour(surface, black), 118);
    for (const auto& [x, y] : {std::pair{3, 2}, {95, 2}, {2, 4}, {2, 26}, {3, 26}, {95, 26}, {96, 4}, {96, 26}})
        EXPECT_EQ(surface.at(x, y), black) << x << "," << y;
    EXPECT_EQ(surface.at(97, 2), white);
    EXPECT_EQ(surface.at(2, 2), white);

    for (const auto& [width, topDots] : {std::pair{8, 1}, std::pair{7, 0}}) {
        ImageSurface narrow(width, 30, rgbOf(255, 255, 255));
        StylerButton small(host, narrow);
        small.InitProperties();
        small.setCaption("");
        small.setTheme(0);
        small.tmrCheck_Timer();
        small.Paint();
        int rowDots = 0;
        for (int x = 0; x < width; ++x)
            rowDots += narrow.at(x, 2) == black;
        EXPECT_EQ(rowDots, topDots) << width;
        if (topDots) {
            EXPECT_EQ(narrow.at(3, 26), black);
        }
    }
}

TEST(ButtonPainter, ContactSheetOfEveryThemeAndLook)
{
    const int width = 120;
    const int height = 32;
    const int gap = 6;
    const LookName looks[] = {LookName::Normal, LookName::Hover, LookName::Focus, LookName::Pressed,
                              LookName::Disabled};
    const char* lookNames[] = {"normal", "hover", "focus", "pressed", "disabled"};
    QImage sheet(5 * (width + gap) + gap + 40, 9 * (height + gap) + gap + 20, QImage::Format_RGB32);
    sheet.fill(QColor(255, 255, 255));
    QPainter painter(&sheet);
    for (int column = 0; column < 5; ++column)
        painter.drawText(40 + gap + column * (width + gap), 14, lookNames[column]);
    for (int theme = 1; theme <= 9; ++theme) {
        const int top = 20 + gap + (theme - 1) * (height + gap);
        painter.drawText(8, top + 20, QString::number(theme));
        for (int column = 0; column < 5; ++column) {
            Painted p(theme, width, height, looks[column], "导入图片");
            auto font = std::make_shared<ButtonFont>();
            font->Name = "宋体";
            font->Size = 9;
            font->Charset = 134;
            p.button.setFont(font);
            p.button.Paint();
            painter.drawImage(40 + gap + column * (width + gap), top, p.surface.image);
        }
    }
    painter.end();
    const QString path = QDir::current().filePath("button-themes.png");
    ASSERT_TRUE(sheet.save(path));
    EXPECT_TRUE(QImage(path).size() == sheet.size());
}
