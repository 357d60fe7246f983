/*
 * Checks the button's pixels and the caption painter's arithmetic by driving each look through
 * real input on a hosted button and comparing exact colours at chosen points. resetLook and then
 * bringInto move one host from look to look, and stepListProbes holds the table of colours per
 * theme that both the probe test and the contact sheet read. The four-corner gradient tests draw
 * on bare surfaces filled with magenta, so any pixel written outside the intended block shows up.
 * The caption tests call ButtonCaptionPainter's position and print functions directly, then check
 * a real paint against their results.
 */
#include "ButtonFixtures.h"

#include "controls/ButtonCaptionPainter.h"
#include "forms/DrawingSurface.h"
#include "forms/StdFont.h"
#include "imaging/c32bppDIB.h"
#include "platform/gdi_region.h"

#include <QDir>
#include <QFontMetrics>
#include <QPainter>
#include <QTemporaryDir>

#include <functional>

namespace {

// The order matters: the contact sheet uses int(look) as the column index into lookNames, and the
// probe trace prints it as that number.
enum class LookName { Normal, Hover, Focus, Pressed, Disabled };

// Back to the normal look: cursor away, released, enabled, focus elsewhere.
void resetLook(HostedButton& host)
{
    // Each step undoes something bringInto can set. The focus policy comes back at the end because
    // the pressed look switches it off.
    host.hover(false);
    host.button->Enabled(true);
    host.release();
    host.other->setFocus(Qt::TabFocusReason);
    host.button->setFocusPolicy(Qt::StrongFocus);
}

// Brings the button into a look through its input, then lets the host repaint it. The pressed
// look here is a press without focus: pressed and focused together is a look of its own.
void bringInto(HostedButton& host, LookName look)
{
    switch (look) {
    // Normal adds nothing, since a fresh host or resetLook already leaves the button in that look.
    case LookName::Normal: break;
    case LookName::Hover: host.hover(); break;
    case LookName::Focus: host.button->SetFocus(); break;
    case LookName::Pressed:
        // With no focus policy the press cannot focus the button, so the result is the plain
        // pressed look and not pressed with focus.
        host.button->setFocusPolicy(Qt::NoFocus);
        host.press();
        break;
    case LookName::Disabled: host.button->Enabled(false); break;
    }
    // Input only changes the look. The tests read pixels from the surface, so a paint is requested
    // before any reading.
    host.button->requestPaint();
}

// A captionless button of one theme at one size in one look.
struct Painted : HostedButton {
    Painted(int theme, int width, int height, LookName look, const std::string& caption = "")
        : HostedButton(width, height)
    {
        // The caption is set before the theme and look, so the default empty caption leaves the
        // face bare for the probes.
        button->Caption(caption);
        button->Theme(theme);
        bringInto(*this, look);
    }
};

// One expected colour at one pixel, in the button's own coordinates.
struct Probe {
    int x, y;
    QColor expected;
};

// The colour an undrawn pixel of the button shows: theme 0 leaves all 100 x 30 = 3000 pixels in
// it.
const QColor background(240, 240, 240);
const QColor white(255, 255, 255);
const QColor black(0, 0, 0);

int countColour(const QImage& image, const QColor& colour)
{
    // Counts exact matches over every pixel, so a 100 x 30 image gives between 0 and 3000.
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += image.pixelColor(x, y) == colour;
    return count;
}

// The tests fill surfaces with this colour and expect it wherever a draw must not write.
constexpr winstub::COLORREF magenta = forms::RGB(255, 0, 255);

QColor colourAt(const forms::DrawingSurface& surface, int x, int y)
{
    // A COLORREF keeps red in the low byte, green next and blue above it, the same layout rgbOf
    // builds: rgbOf(10, 200, 150) is 10 + 51200 + 9830400.
    const winstub::COLORREF c = surface.pixel(x, y);
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

// Exact colours on the points of each look that only its own drawing steps reach.
struct ProbedLook {
    // One painted button per row: theme, look and size go to Painted, then every probe pixel is
    // compared.
    int theme;
    LookName look;
    int width, height;
    std::vector<Probe> probes;
};

const std::vector<ProbedLook>& stepListProbes()
{
    // Built once on the first call and shared by ExactProbesOfTheStepLists and the contact sheet.
    // The sheet uses only the rows whose size matches its own size for that theme.
    static const std::vector<ProbedLook> rows = {
        {1, LookName::Normal, 120, 30,
         {{60, 1, {213, 222, 236}}, {60, 2, {249, 253, 255}}, {60, 3, {243, 248, 255}}, {60, 15, {208, 220, 235}},
          {60, 27, {144, 168, 205}}, {60, 28, {45, 80, 130}}, {60, 29, background}}},
        {1, LookName::Pressed, 120, 30,
         {{60, 2, {119, 146, 186}}, {60, 3, {166, 184, 207}}, {60, 14, {227, 235, 243}}, {1, 15, {119, 146, 186}},
          {117, 15, {119, 146, 186}}, {1, 27, {217, 233, 255}}}},
        {1, LookName::Disabled, 120, 30,
         {{60, 0, {198, 197, 201}}, {60, 1, white}, {116, 15, white}, {117, 15, background}, {60, 26, white},
          {60, 27, background}, {118, 15, {198, 197, 201}}, {119, 15, background}}},
        // The strip's gradient, not the line colour (239,207,134): a line leaves out its end pixel.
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
        // A step taken in double alone gives 240 in green at (40, 8).
        {6, LookName::Pressed, 80, 30,
         {{40, 8, {199, 241, 255}}, {40, 14, {93, 181, 226}}, {40, 26, {171, 229, 253}}, {40, 1, {145, 192, 223}},
          {40, 27, {145, 192, 223}}, {40, 28, {31, 87, 168}}}},
        // RoundRect leaves out its right column and bottom row.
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
        // The remaining looks, each on points only its own steps reach: a border's straight edge,
        // the first row of a gradient, a line, or a gradient entry c1 + (c2 - c1) * k / n.
        {1, LookName::Focus, 120, 30,
         {{60, 0, {45, 86, 176}}, {60, 1, {139, 192, 234}}, {60, 2, {163, 185, 224}}, {61, 2, black}}},
        // Four-corner blocks of 22 x 10 at W = 90: row 9, entries 0 and 21 of the 32-bit float runs.
        {2, LookName::Hover, 90, 30,
         {{45, 15, {10, 39, 52}}, {45, 20, {16, 64, 84}}, {0, 29, {11, 42, 55}}, {21, 29, {74, 156, 172}}}},
        {2, LookName::Focus, 90, 30, {{45, 15, {10, 39, 52}}, {21, 29, {46, 118, 148}}}},
        {2, LookName::Pressed, 90, 30, {{45, 0, {182, 193, 195}}, {45, 15, black}, {0, 29, {10, 22, 38}}}},
        {4, LookName::Normal, 98, 30, {{49, 0, {174, 176, 180}}, {49, 1, {232, 234, 237}}}},
        {4, LookName::Focus, 98, 30, {{49, 0, {216, 201, 149}}, {49, 1, {207, 211, 218}}}},
        {4, LookName::Pressed, 98, 30, {{49, 0, {197, 155, 96}}, {49, 1, {232, 183, 114}}}},
        {4, LookName::Disabled, 98, 30, {{49, 0, {198, 197, 201}}, {49, 10, {225, 225, 225}}}},
        // Row 1's strip runs over R(69/2) = 34 columns: column 17 is halfway, truncated.
        {5, LookName::Hover, 69, 29, {{34, 0, {32, 87, 170}}, {17, 1, {206, 243, 252}}}},
        {5, LookName::Focus, 69, 29, {{34, 0, {32, 87, 170}}, {17, 1, {214, 232, 241}}}},
        {5, LookName::Pressed, 69, 29, {{34, 0, {32, 87, 170}}, {17, 1, {203, 224, 236}}}},
        {5, LookName::Disabled, 69, 29, {{34, 0, {178, 178, 178}}, {34, 1, white}, {34, 14, {238, 238, 238}}}},
        {6, LookName::Normal, 80, 30, {{40, 0, {75, 86, 93}}, {40, 1, {249, 249, 249}}, {40, 14, {184, 191, 200}}}},
        {6, LookName::Hover, 80, 30, {{40, 0, {31, 87, 168}}, {40, 14, {138, 215, 255}}, {40, 27, {191, 255, 255}}}},
        // Focus tints the left strips only; the right ones keep the normal grey.
        {6, LookName::Focus, 80, 30,
         {{40, 0, {31, 87, 168}}, {40, 14, {144, 197, 241}}, {40, 27, {185, 253, 247}}, {1, 1, {239, 247, 252}},
          {77, 1, {247, 249, 250}}}},
        {6, LookName::Disabled, 80, 30, {{40, 0, {178, 178, 178}}, {40, 1, {250, 250, 250}}, {40, 15, {238, 238, 238}}}},
        {8, LookName::Normal, 98, 30, {{49, 0, {55, 98, 6}}, {49, 1, {254, 255, 242}}}},
        {8, LookName::Hover, 98, 30, {{49, 1, {252, 197, 149}}, {49, 2, {237, 190, 150}}}},
        {8, LookName::Pressed, 98, 30, {{49, 1, {223, 205, 180}}, {49, 2, {231, 217, 195}}}},
        {8, LookName::Disabled, 98, 30, {{49, 0, {201, 199, 186}}, {50, 15, {245, 244, 234}}}},
        {9, LookName::Normal, 98, 30, {{49, 0, {0, 60, 116}}, {49, 1, {254, 254, 254}}}},
        {9, LookName::Hover, 98, 30, {{49, 1, {255, 240, 207}}, {49, 2, {253, 216, 137}}}},
        {9, LookName::Disabled, 98, 30, {{49, 0, {201, 199, 186}}, {50, 15, {245, 244, 234}}}},
    };
    return rows;
}

} // namespace

TEST(ButtonPainter, ThemeSevenLooksAtTheSizeListButton)
{
    // A single host is reused for every row, and only pixels (49, 1) and (49, 2) are compared.
    struct Row {
        const char* name;
        std::function<void(HostedButton&)> drive;
        QColor row1, row2;
    };
    // Rows that reach the same look through different input expect the same colours, such as hover
    // with or without focus, and pressed with or without hover.
    const std::vector<Row> rows = {
        {"normal", [](HostedButton&) {}, {252, 252, 251}, {252, 252, 250}},
        {"hover", [](HostedButton& h) { h.hover(); }, {255, 240, 207}, {253, 216, 137}},
        {"focus", [](HostedButton& h) { h.button->SetFocus(); }, {206, 231, 255}, black},
        {"focus without dots",
         [](HostedButton& h) {
             // The dots are turned off before focusing, so row 2 shows the focus face colour where
             // the dotted row would be black.
             h.button->FocusDottedRect(false);
             h.button->SetFocus();
         },
         {206, 231, 255}, {188, 212, 246}},
        {"hover and focus",
         [](HostedButton& h) {
             h.button->SetFocus();
             h.hover();
         },
         {255, 240, 207}, {253, 216, 137}},
        {"pressed",
         [](HostedButton& h) {
             h.button->setFocusPolicy(Qt::NoFocus);
             h.press();
         },
         {209, 204, 193}, {220, 216, 207}},
        {"pressed and hover",
         [](HostedButton& h) {
             h.button->setFocusPolicy(Qt::NoFocus);
             h.hover();
             h.press();
         },
         {209, 204, 193}, {220, 216, 207}},
        {"pressed and focus (a click focuses)", [](HostedButton& h) { h.press(); }, {209, 204, 193}, black},
        {"everything, then disabled",
         [](HostedButton& h) {
             h.hover();
             h.press();
             h.button->Enabled(false);
             // Disabling a pressed button drops its pressed state, and this is checked before the
             // paint.
             EXPECT_FALSE(h.button->isPressed());
         },
         {245, 244, 234}, {245, 244, 234}},
    };
    HostedButton host(98, 30);
    host.button->Caption("");
    host.button->Theme(7);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The host keeps its state from the previous row, so each row starts from the normal look.
        resetLook(host);
        // This is restored every time because the "focus without dots" row turns it off.
        host.button->FocusDottedRect(true);
        row.drive(host);
        host.button->requestPaint();
        EXPECT_EQ(describe(host.at(49, 1)), describe(row.row1));
        EXPECT_EQ(describe(host.at(49, 2)), describe(row.row2));
    }
}

TEST(ButtonPainter, ExactProbesOfTheStepLists)
{
    for (const ProbedLook& row : stepListProbes()) {
        // The trace gives the look as a number, so "theme 1 look 3 at 120x30" is theme 1 pressed.
        SCOPED_TRACE("theme " + std::to_string(row.theme) + " look " + std::to_string(int(row.look)) + " at "
                     + std::to_string(row.width) + "x" + std::to_string(row.height));
        // A fresh Painted host for each row means no look carries over from the row before.
        Painted p(row.theme, row.width, row.height, row.look);
        const QImage image = p.pixels();
        for (const Probe& probe : row.probes)
            EXPECT_EQ(describe(image.pixelColor(probe.x, probe.y)), describe(probe.expected))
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
    // Here H/2 - 1 is 11.5 for height 25 and 10.5 for height 23; these give rows 12 and 10, each
    // the even neighbour of the half.
    for (const Row& row : {Row{25, 12, {203, 216, 231}}, Row{23, 10, {202, 214, 231}}}) {
        Painted p(1, 120, row.height, LookName::Pressed);
        EXPECT_EQ(describe(p.at(60, row.split)), describe({227, 235, 243})) << row.height;
        EXPECT_EQ(describe(p.at(60, row.split - 1)), describe(row.above)) << row.height;
    }
    // A normal button 24 rows high shows at its middle row the colour that row 15 shows at height
    // 30.
    Painted selcom(1, 105, 24, LookName::Normal);
    EXPECT_EQ(describe(selcom.at(50, 12)), describe({208, 220, 235}));
}

TEST(ButtonPainter, RoundedRegionBecomesTheWindowMask)
{
    // Theme 1 gives a rounded mask: corner pixels fall outside it, edge midpoints fall inside, and
    // its bounding box is still the full 100 x 30.
    Painted rounded(1, 100, 30, LookName::Normal);
    const QRegion mask = rounded.button->mask();
    EXPECT_FALSE(mask.contains(QPoint(0, 0)));
    EXPECT_FALSE(mask.contains(QPoint(99, 29)));
    EXPECT_TRUE(mask.contains(QPoint(50, 0)));
    EXPECT_TRUE(mask.contains(QPoint(0, 15)));
    EXPECT_EQ(mask.boundingRect(), QRect(0, 0, 100, 30));
    // The mask is what the platform made of the region the button handed to its window.
    EXPECT_EQ(winstub::PtInRegion(winstub::windowRegion(rounded.button->hWnd()), 50, 0), winstub::TRUE);

    // Zero and negative rounding values read back as 1 and turn the mask into the plain rectangle.
    for (int value : {0, -3}) {
        std::vector<std::string> notified;
        rounded.button->RoundedValue(value);
        // The recorder is set after the value is stored, so it only sees what the paint raises,
        // and the paint must raise nothing.
        rounded.button->propertyChangedRecorder = [&](const std::string& name) { notified.push_back(name); };
        rounded.button->requestPaint();
        EXPECT_EQ(rounded.button->RoundedValue(), 1) << value;
        EXPECT_TRUE(notified.empty()) << "raised without a notification";
        EXPECT_EQ(rounded.button->mask(), QRegion(0, 0, 100, 30)) << value;
        // The recorder is cleared because its lambda holds a reference to notified, which ends
        // with this pass of the loop.
        rounded.button->propertyChangedRecorder = nullptr;
    }
}

TEST(ButtonPainter, ThemeOutsideTheTableDrawsOnlyTheHoverDots)
{
    // Themes 0 and 10 lie on either side of themes 1 to 9, which the other tests draw.
    for (int theme : {0, 10}) {
        HostedButton host(100, 30);
        host.button->Caption("保 存");
        host.button->Theme(theme);
        host.button->requestPaint();
        // 100 x 30 = 3000 background pixels means neither a face nor the caption touched anything.
        EXPECT_EQ(countColour(host.pixels(), background), 3000) << theme << ": no face and no caption";
        host.hover();
        for (bool enabled : {true, false}) {
            host.button->Enabled(enabled);
            host.button->requestPaint();
            // Hovering adds the 118 dots of the dotted rectangle, whether enabled or not, and they
            // replace exactly 118 background pixels.
            EXPECT_EQ(countColour(host.pixels(), black), 118) << theme << " enabled " << enabled;
            EXPECT_EQ(countColour(host.pixels(), background), 3000 - 118) << theme << " enabled " << enabled;
        }
    }
}

TEST(ButtonPainter, RepaintsWithoutClearingKeepStalePixels)
{
    // The theme is switched on the same host, which shows that a paint draws over the old pixels
    // and does not clear them first.
    Painted rotation(3, 98, 31, LookName::Normal);
    rotation.button->Theme(1);
    rotation.button->requestPaint();
    // Theme 1 does not reach (50, 30) at this height, so that pixel keeps the white that theme 3
    // left there.
    EXPECT_EQ(describe(rotation.at(50, 30)), describe(white)) << "theme 3 leaves a white background";

    Painted crop(1, 120, 30, LookName::Pressed);
    crop.release();
    // Straight after the release the corner still holds the pressed colour. Only the requested
    // paint brings the background back.
    EXPECT_EQ(describe(crop.at(117, 29)), describe({119, 146, 186}));
    crop.button->requestPaint();
    EXPECT_EQ(describe(crop.at(117, 29)), describe(background));
}

TEST(ButtonPainter, TinySurfacesKeepTheBorderColourOfTheirTheme)
{
    // Down to 5 x 5 a theme still draws its border along the top edge, in the colour the full-size
    // probes find on it (theme 1's border is the colour of its bottom edge there); theme 0 draws
    // nothing at any size. The smaller surfaces are only painted without a fault.
    const LookName looks[] = {LookName::Normal, LookName::Hover, LookName::Focus, LookName::Pressed,
                              LookName::Disabled};
    struct Border {
        int theme;
        LookName look;
        QColor colour;
    };
    const Border borders[] = {
        {1, LookName::Normal, {45, 80, 130}},  {1, LookName::Disabled, {198, 197, 201}},
        {3, LookName::Normal, {161, 189, 207}}, {4, LookName::Normal, {174, 176, 180}},
        {6, LookName::Normal, {75, 86, 93}},    {7, LookName::Normal, {0, 60, 116}},
        {7, LookName::Disabled, {201, 199, 186}}, {8, LookName::Normal, {55, 98, 6}},
        {9, LookName::Normal, {0, 60, 116}},
    };
    for (int size : {1, 3, 5, 7}) {
        HostedButton host(size, size);
        host.button->Caption("");
        // One host for each size runs through all ten themes and five looks, with resetLook
        // between looks.
        for (int theme = 0; theme <= 9; ++theme) {
            host.button->Theme(theme);
            for (LookName look : looks) {
                resetLook(host);
                bringInto(host, look);
                const QImage image = host.pixels();
                // The surface follows the widget size even at 1 x 1.
                ASSERT_EQ(image.size(), QSize(size, size));
                if (theme == 0) {
                    EXPECT_EQ(countColour(image, background), size * size) << "size " << size;
                }
                if (size < 5)
                    continue;
                for (const Border& border : borders) {
                    if (border.theme == theme && border.look == look) {
                        // The middle of the top edge, (2, 0) at size 5 and (3, 0) at size 7, must
                        // carry the border colour the full-size probes found.
                        EXPECT_EQ(describe(image.pixelColor(size / 2, 0)), describe(border.colour))
                            << "theme " << theme << " look " << int(look) << " size " << size;
                    }
                }
            }
        }
    }
}

TEST(ButtonFourCornerGradient, RowsAndColumnsApproachButNeverReachTheFarCorners)
{
    // A bare button with no host window draws its gradient on whatever DC handle it is given, here
    // a 10 x 10 surface filled with magenta.
    StylerButton button;
    forms::DrawingSurface surface(magenta);
    ASSERT_TRUE(surface.resize(10, 10));
    // The handle is passed as a 32-bit integer, which is the type DrawGradientFourColour takes.
    const int32_t dc = int32_t(surface.hDC());
    const int32_t blackColour = 0;
    const int32_t whiteColour = rgbOf(255, 255, 255);

    // Left corners black, right corners white, over four columns. Column k is 255 * k / 4 rounded,
    // so 63.75 gives 64 and 191.25 gives 191, and the last column stops one step short of white.
    ASSERT_TRUE(button.DrawGradientFourColour(dc, 0, 0, 4, 1, blackColour, whiteColour, blackColour, whiteColour));
    const int expected[] = {0, 64, 128, 191};
    for (int x = 0; x < 4; ++x)
        EXPECT_EQ(colourAt(surface, x, 0), QColor(expected[x], expected[x], expected[x])) << x;
    // A width of 4 writes columns 0 to 3 only.
    EXPECT_EQ(surface.pixel(4, 0), magenta);

    // Two columns from 0 to 1 make column 1 half a step, and that half step comes out as 0.
    ASSERT_TRUE(button.DrawGradientFourColour(dc, 0, 1, 2, 1, blackColour, rgbOf(1, 1, 1), blackColour,
                                              rgbOf(1, 1, 1)));
    EXPECT_EQ(colourAt(surface, 1, 1), QColor(0, 0, 0));

    // Top black and bottom white over two rows make row 1 half of 255, which is 127.5 and comes
    // out as 128.
    ASSERT_TRUE(button.DrawGradientFourColour(dc, 0, 2, 2, 2, blackColour, blackColour, whiteColour, whiteColour));
    EXPECT_EQ(colourAt(surface, 1, 2), QColor(0, 0, 0));
    EXPECT_EQ(colourAt(surface, 1, 3), QColor(128, 128, 128));

    const int32_t teal = rgbOf(10, 200, 150);
    // Equal corners give a flat block, and its last pixel (7, 7) gets the colour exactly.
    ASSERT_TRUE(button.DrawGradientFourColour(dc, 5, 5, 3, 3, teal, teal, teal, teal));
    EXPECT_EQ(surface.pixel(7, 7), winstub::COLORREF(teal));
}

TEST(ButtonFourCornerGradient, WritesExactlyItsBlockAndFailsOnImpossibleSizes)
{
    StylerButton button;
    forms::DrawingSurface surface(magenta);
    ASSERT_TRUE(surface.resize(10, 10));
    const int32_t dc = int32_t(surface.hDC());
    const int32_t blue = rgbOf(0, 0, 255);
    // A 4 x 3 block at (3, 2) covers x 3 to 6 and y 2 to 4, and the loop checks that nothing
    // outside it changed.
    ASSERT_TRUE(button.DrawGradientFourColour(dc, 3, 2, 4, 3, blue, blue, blue, blue));
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) {
            const bool inside = x >= 3 && x < 7 && y >= 2 && y < 5;
            EXPECT_EQ(surface.pixel(x, y), inside ? winstub::COLORREF(blue) : magenta) << x << "," << y;
        }

    forms::DrawingSurface untouched(magenta);
    ASSERT_TRUE(untouched.resize(10, 10));
    const int32_t otherDC = int32_t(untouched.hDC());
    // A height of 0 draws nothing yet reports success. A width of 0, a negative height and a width
    // of 0x7FFFFFFF all report failure.
    EXPECT_TRUE(button.DrawGradientFourColour(otherDC, 0, 0, 4, 0, blue, blue, blue, blue));
    EXPECT_FALSE(button.DrawGradientFourColour(otherDC, 0, 0, 0, 1, blue, blue, blue, blue));
    EXPECT_FALSE(button.DrawGradientFourColour(otherDC, 0, 0, 4, -1, blue, blue, blue, blue));
    EXPECT_FALSE(button.DrawGradientFourColour(otherDC, 0, 0, 0x7FFFFFFF, 1, blue, blue, blue, blue));
    // An unknown handle still returns true. The loop that follows confirms the second surface was
    // never written by any of these calls.
    EXPECT_TRUE(button.DrawGradientFourColour(0x7FFF1234, 0, 0, 4, 4, blue, blue, blue, blue)) << "unknown DC";
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            ASSERT_EQ(untouched.pixel(x, y), magenta) << x << "," << y;
}

TEST(ButtonFourCornerGradient, RowsAboveTheSurfaceKeepTheirPlaceInTheBlock)
{
    StylerButton button;
    forms::DrawingSurface whole(magenta);
    forms::DrawingSurface clipped(magenta);
    ASSERT_TRUE(whole.resize(10, 10));
    ASSERT_TRUE(clipped.resize(10, 10));
    const int32_t tl = rgbOf(0, 0, 0), tr = rgbOf(255, 0, 0), bl = rgbOf(0, 255, 0), br = rgbOf(0, 0, 255);
    ASSERT_TRUE(button.DrawGradientFourColour(int32_t(whole.hDC()), 0, 0, 10, 8, tl, tr, bl, br));
    // The same 10 x 8 block is drawn at y = -3, so its rows 0 to 2 fall off the top. Row y here
    // must equal row y + 3 of the whole block, so the gradient runs over all 8 rows and does not
    // restart at the visible edge.
    ASSERT_TRUE(button.DrawGradientFourColour(int32_t(clipped.hDC()), 0, -3, 10, 8, tl, tr, bl, br));
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 10; ++x)
            ASSERT_EQ(clipped.pixel(x, y), whole.pixel(x, y + 3)) << x << "," << y;
    // 8 - 3 = 5 rows are visible, so row 5 stays magenta.
    EXPECT_EQ(clipped.pixel(0, 5), magenta);
}

TEST(ButtonCaption, PlacementOnTheGrid)
{
    struct Row {
        int alignment;
        int16_t offsetX, offsetY;
        float textWidth;
        int x, y;
    };
    // The button is 100 x 30 and the text 13 high. Centred (5), a text 40 wide gives x 29 and one
    // 41 wide gives 28, with y 8 both times. Alignment 9 gives 57,16, alignment 1 gives 1,0 and
    // alignment 3 gives 1,16. Alignments 0 and 10 give 0,0 whatever the offsets, and an offset of
    // 255 adds straight onto alignment 1's x to give 256.
    const Row rows[] = {
        {5, 0, 0, 40, 29, 8}, {9, 0, 0, 40, 57, 16}, {1, 0, 0, 40, 1, 0}, {3, 0, 0, 40, 1, 16},
        {0, 5, 5, 40, 0, 0},  {10, 5, 5, 40, 0, 0},  {1, 255, 0, 40, 256, 0}, {5, 0, 0, 41, 28, 8},
    };
    HostedButton host(100, 30);
    for (const Row& row : rows) {
        host.button->CaptionOffsetX(row.offsetX);
        host.button->CaptionOffsetY(row.offsetY);
        // Both start at -1, so a call that does not write a value is caught.
        int32_t x = -1;
        int32_t y = -1;
        ASSERT_TRUE(ButtonCaptionPainter::captionPosition(*host.button, row.alignment, row.textWidth, 13, x, y));
        EXPECT_EQ(x, row.x) << row.alignment << " " << row.offsetX;
        EXPECT_EQ(y, row.y) << row.alignment << " " << row.offsetY;
    }
}

TEST(ButtonCaption, EffectsPrintTheirCopiesBeforeTheCaption)
{
    using P = ButtonCaptionPainter::Print;
    const int32_t effect = rgbOf(255, 255, 255);
    const int32_t grey = rgbOf(128, 128, 128);
    const int32_t fore = rgbOf(1, 2, 3);
    // X and Y are the centred place from the placement test: alignment 5 with a 40 x 13 text on
    // 100 x 30.
    const int X = 29, Y = 8;
    struct Row {
        int effect;
        std::vector<P> prints;
    };
    // Each list gives the prints in order: the effect copies come first and the caption in the
    // fore colour comes last. Effect 6 prints nothing while enabled.
    const std::vector<Row> rows = {
        {1, {{X, Y, fore}}},
        {2, {{X - 1, Y - 1, effect}, {X + 1, Y + 1, grey}, {X, Y, fore}}},
        {3, {{X + 1, Y + 1, effect}, {X - 1, Y, grey}, {X, Y, fore}}},
        {4, {{X + 1, Y, effect}, {X - 1, Y, effect}, {X, Y - 1, effect}, {X, Y + 1, effect}, {X, Y, fore}}},
        {5, {{X + 2, Y + 2, effect}, {X, Y, fore}}},
        {6, {}},
    };
    HostedButton host(100, 30);
    host.button->ForeColor(fore);
    for (const Row& row : rows) {
        host.button->CaptionEffect(row.effect);
        // foreground is passed by reference. The marker value shows that the prints take the
        // button's colours and not what was passed in.
        int32_t foreground = 0x0BADBAD;
        EXPECT_EQ(ButtonCaptionPainter::captionPrints(*host.button, 5, 40, 13, foreground), row.prints)
            << "effect " << row.effect;
    }

    // Disabled: one print in the colour the painter chose, whatever the effect.
    host.button->CaptionEffect(6);
    host.button->Enabled(false);
    // When disabled, the caller passes CaptionDisableColor in and gets back one centred print in
    // that colour, even with effect 6, which prints nothing while enabled.
    int32_t foreground = host.button->CaptionDisableColor();
    EXPECT_EQ(ButtonCaptionPainter::captionPrints(*host.button, 5, 40, 13, foreground),
              (std::vector<P>{{X, Y, host.button->CaptionDisableColor()}}));
}

TEST(ButtonCaption, OffsetsOutsideAByteLeaveTheCaptionOut)
{
    HostedButton host(100, 30);
    int32_t foreground = 0;
    // A negative caption offset leaves no prints at all.
    host.button->CaptionOffsetX(-1);
    EXPECT_TRUE(ButtonCaptionPainter::captionPrints(*host.button, 5, 40, 13, foreground).empty());

    host.button->CaptionOffsetX(0);
    host.button->CaptionEffect(5);
    host.button->ShadowOffsetX(-1);
    foreground = 0;
    // With the shadow effect, a negative shadow offset also empties the list, but only after
    // foreground was set to the effect colour.
    EXPECT_TRUE(ButtonCaptionPainter::captionPrints(*host.button, 5, 40, 13, foreground).empty());
    EXPECT_EQ(foreground, host.button->CaptionEffectColor()) << "the shadow's colour was already taken";
}

TEST(ButtonCaption, CaptionIsDrawnInItsTextCellInTheForeColour)
{
    // The text cell as Qt measures the font the platform resolves "宋体" 9 pt to.
    const forms::FontReference font = forms::makeFont("宋体", 9, 134);
    const QFontMetrics metrics(forms::toQFont(*font));
    const std::string caption = "保 存";
    // The cell is measured with QFontMetrics on the same font and then centred by captionPosition
    // with alignment 5. Every pixel the caption changes must fall inside it.
    const int tw = metrics.horizontalAdvance(QString::fromStdString(caption));
    const int th = metrics.height();

    Painted plain(7, 98, 30, LookName::Normal);
    // Two identical theme 7 buttons, one with a red caption, so any pixel that differs comes from
    // the caption alone.
    Painted captioned(7, 98, 30, LookName::Normal);
    captioned.button->Font(font);
    captioned.button->ForeColor(rgbOf(255, 0, 0));
    captioned.button->Caption(caption);
    captioned.button->requestPaint();
    int32_t x = 0;
    int32_t y = 0;
    ASSERT_TRUE(ButtonCaptionPainter::captionPosition(*captioned.button, 5, float(tw), float(th), x, y));
    const QImage before = plain.pixels();
    const QImage after = captioned.pixels();
    int changed = 0;
    int reddish = 0;
    for (int py = 0; py < 30; ++py)
        for (int px = 0; px < 98; ++px) {
            if (before.pixel(px, py) == after.pixel(px, py))
                continue;
            ++changed;
            EXPECT_TRUE(px >= x && px < x + tw && py >= y && py < y + th) << "outside the cell at " << px << "," << py;
            const QColor c = after.pixelColor(px, py);
            // A pixel counts as clearly red when its red is at least 61 above both green and blue.
            // More than 10 such pixels must be found among the changed ones.
            reddish += c.red() > c.green() + 60 && c.red() > c.blue() + 60;
        }
    EXPECT_GT(changed, 20);
    EXPECT_GT(reddish, 10);
}

TEST(ButtonCaption, IconSitsBesideTheCaptionCentredVertically)
{
    HostedButton host(100, 30);
    // Left alignment puts the icon at x 5 and right alignment at 100 - w - 5: 79 for a width of 16
    // and 63 for 32. y is (30 - h) / 2 with a half rounded up, so 7 for 16, 8 for 15 and -1 for
    // 32, which overhangs both edges.
    const std::tuple<int, int, int, int, int> rows[] = {
        {1, 16, 16, 5, 7}, {2, 16, 16, 79, 7}, {1, 16, 15, 5, 8}, {2, 32, 32, 63, -1}};
    for (const auto& [alignment, w, h, x, y] : rows) {
        host.button->IconAlignment(alignment);
        int32_t gotX = -100;
        // Both start at -100 so that an unwritten value shows.
        int32_t gotY = -100;
        ASSERT_TRUE(ButtonCaptionPainter::iconPosition(*host.button, w, h, gotX, gotY));
        EXPECT_EQ(gotX, x) << alignment << " " << w << "x" << h;
        EXPECT_EQ(gotY, y) << alignment << " " << w << "x" << h;
    }
}

TEST(ButtonCaption, IconIsRenderedFromItsFileOnEveryPaint)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath("save-icon.png");
    // A solid red 16 x 16 PNG, so the first and last pixel of the placed icon can both be checked.
    QImage red(16, 16, QImage::Format_ARGB32);
    red.fill(QColor(255, 0, 0));
    ASSERT_TRUE(red.save(path));


    struct Row {
        int alignment;
        int x, y;
    };
    for (const Row& row : {Row{1, 5, 7}, Row{2, 79, 7}}) {
        Painted p(7, 100, 30, LookName::Normal);
        p.button->IconSource(path.toStdString());
        p.button->IconAlignment(row.alignment);
        p.button->Icon(true);
        p.button->requestPaint();
        EXPECT_EQ(describe(p.at(row.x, row.y)), describe({255, 0, 0})) << row.alignment;
        EXPECT_EQ(describe(p.at(row.x + 15, row.y + 15)), describe({255, 0, 0})) << row.alignment;
        // The pixel just left of the icon must not be red, which shows the icon starts at x.
        EXPECT_NE(describe(p.at(row.x - 1, row.y)), describe({255, 0, 0})) << row.alignment;

        // A fully transparent icon changes nothing; a deleted file draws no icon at the next paint.
        Painted plain(7, 100, 30, LookName::Normal);
        // An opacity of 0 leaves the button identical to a plain one.
        p.button->TransparencyICO(0);
        p.button->requestPaint();
        EXPECT_EQ(p.pixels(), plain.pixels());
        // The opacity goes back to 100 before the file is removed, so the unchanged pixels that
        // follow come from the missing file alone.
        p.button->TransparencyICO(100);
        QFile::remove(path);
        p.button->requestPaint();
        EXPECT_EQ(p.pixels(), plain.pixels());
        // The file is saved again for the next alignment row.
        ASSERT_TRUE(red.save(path));
    }
}

TEST(ButtonCaption, DottedFocusRectangle)
{
    HostedButton host(100, 30);
    host.button->Caption("");
    // Theme 0 on a white back colour draws nothing but the dotted rectangle, which hovering brings
    // up as 118 black dots.
    host.button->Theme(0);
    host.button->BackColor(forms::RGB(255, 255, 255));
    host.hover();
    host.button->requestPaint();
    const QImage image = host.pixels();
    EXPECT_EQ(countColour(image, black), 118);
    // Dots land at x 3 and 95 on rows 2 and 26, and at x 2 and 96 on rows 4 and 26, while (2, 2)
    // and (97, 2) stay white.
    for (const auto& [x, y] : {std::pair{3, 2}, {95, 2}, {2, 4}, {2, 26}, {3, 26}, {95, 26}, {96, 4}, {96, 26}})
        EXPECT_EQ(image.pixelColor(x, y), black) << x << "," << y;
    EXPECT_EQ(image.pixelColor(97, 2), white);
    EXPECT_EQ(image.pixelColor(2, 2), white);

    // At a width of 8 the top row still gets one dot, and at 7 it gets none.
    for (const auto& [width, topDots] : {std::pair{8, 1}, std::pair{7, 0}}) {
        HostedButton narrow(width, 30);
        narrow.button->Caption("");
        narrow.button->Theme(0);
        narrow.button->BackColor(forms::RGB(255, 255, 255));
        narrow.hover();
        narrow.button->requestPaint();
        const QImage dots = narrow.pixels();
        int rowDots = 0;
        for (int x = 0; x < width; ++x)
            rowDots += dots.pixelColor(x, 2) == black;
        EXPECT_EQ(rowDots, topDots) << width;
        if (topDots) {
            EXPECT_EQ(dots.pixelColor(3, 26), black);
        }
    }
}

TEST(ButtonPainter, ContactSheetOfEveryThemeAndLook)
{
    // One row per theme at the size its probes were taken at, one column per look, with the
    // caption of the import button; written into the build folder for a person to look at.
    const QSize themeSizes[] = {{120, 30}, {90, 30}, {98, 31}, {98, 30}, {69, 29},
                                {80, 30}, {98, 30}, {98, 30}, {98, 30}};
    const int cellWidth = 120;
    const int cellHeight = 32;
    const int gap = 6;
    const int labelWidth = 40;
    const int headerHeight = 20;
    const LookName looks[] = {LookName::Normal, LookName::Hover, LookName::Focus, LookName::Pressed,
                              LookName::Disabled};
    const char* lookNames[] = {"normal", "hover", "focus", "pressed", "disabled"};
    const auto cellOrigin = [&](int theme, int column) {
        // A cell's origin is (46 + 126 * column, 26 + 38 * (theme - 1)), so theme 2 pressed lands
        // at (424, 64).
        return QPoint(labelWidth + gap + column * (cellWidth + gap), headerHeight + gap + (theme - 1) * (cellHeight + gap));
    };
    // Five cells of 126 plus a gap and the label make 676 wide, and nine rows of 38 plus a gap and
    // the header make 368 high.
    QImage sheet(5 * (cellWidth + gap) + gap + labelWidth, 9 * (cellHeight + gap) + gap + headerHeight,
                 QImage::Format_RGB32);
    sheet.fill(QColor(255, 255, 255));
    QPainter painter(&sheet);
    for (int column = 0; column < 5; ++column)
        painter.drawText(cellOrigin(1, column).x(), 14, lookNames[column]);
    for (int theme = 1; theme <= 9; ++theme) {
        const QSize size = themeSizes[theme - 1];
        HostedButton host(size.width(), size.height());
        host.button->Caption("导入图片");
        host.button->Theme(theme);
        painter.drawText(8, cellOrigin(theme, 0).y() + 20, QString::number(theme));
        for (int column = 0; column < 5; ++column) {
            resetLook(host);
            bringInto(host, looks[column]);
            painter.drawImage(cellOrigin(theme, column), host.pixels());
        }
    }
    painter.end();
    // The folder comes from a build-time macro. The file is read back so that the comparison runs
    // on what was actually written.
    const QString path = QDir(QStringLiteral(SNIPWELL_TEST_OUTPUT_DIR)).filePath("button-themes.png");
    ASSERT_TRUE(sheet.save(path));
    const QImage written(path);
    ASSERT_EQ(written.size(), sheet.size());

    // The sheet shows what the probes found, wherever the caption leaves the face alone.
    const auto clearOfCaption = [](const Probe& probe, int width, int height) {
        // A probe counts as clear of the caption if it lies in the top 4 rows, the bottom 3 rows
        // or 8 columns from either side. Other probes are skipped.
        return probe.y < 4 || probe.y >= height - 3 || probe.x < 8 || probe.x >= width - 8;
    };
    int compared = 0;
    for (const ProbedLook& row : stepListProbes()) {
        // Only rows at the sheet's size for their theme count, so theme 2 disabled at 188 x 30 is
        // skipped.
        if (QSize(row.width, row.height) != themeSizes[row.theme - 1])
            continue;
        // This relies on the LookName order matching the sheet's columns.
        const int column = int(row.look);
        for (const Probe& probe : row.probes) {
            if (!clearOfCaption(probe, row.width, row.height))
                continue;
            const QPoint at = cellOrigin(row.theme, column) + QPoint(probe.x, probe.y);
            EXPECT_EQ(describe(written.pixelColor(at)), describe(probe.expected))
                << "theme " << row.theme << " look " << column << " at (" << probe.x << "," << probe.y << ")";
            ++compared;
        }
    }
    // Requiring more than 40 comparisons keeps the check from passing when hardly any probes
    // match.
    EXPECT_GT(compared, 40);
}
