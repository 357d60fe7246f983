/*
 * Holds nine fixed button looks as constant lists of drawing steps, one list for each of the five
 * states disabled, normal, hover, focus and pressed, plus the caption colour each theme uses when
 * disabled. A step names a kind of drawing, up to four coordinates and its colours; each
 * coordinate is a base taken from the button's width or height plus a whole-pixel offset, so one
 * list fits any size. evaluate turns a coordinate into pixels for a given size, theme maps a
 * 1-based number to its five lists and disabledCaptionColour looks up the caption colour. Steps
 * inside a list keep their written order, so a caller that walks a list front to back paints later
 * steps over earlier ones.
 */
#include "controls/StylerButtonThemes.h"

#include "controls/ButtonGradients.h"

namespace StylerButtonThemes {

// Resolves one coordinate for a button of the given size. The base is computed from width W and
// height H and rounded with roundHalfEven, then the coordinate's integer offset is added. For W =
// 80 and H = 24, R_W4 gives 20, R_H3 gives 8 and R_H_H3 gives 16; base W with offset -1 gives 79.
int32_t evaluate(const Coord& coord, float width, float height)
{
    using ButtonGradients::roundHalfEven;
    // Widening to double keeps each division fractional until the single rounding call, so W = 81
    // gives W / 4 = 20.25 before it is rounded.
    const double W = width;
    const double H = height;
    // A base value that matches no case below keeps this 0, so only the offset is returned.
    int32_t base = 0;
    switch (coord.base) {
    case Base::Zero: base = 0; break;
    case Base::W: base = roundHalfEven(W); break;
    case Base::H: base = roundHalfEven(H); break;
    case Base::R_H2: base = roundHalfEven(H / 2); break;
    // With H = 24 the three half-height bases give 12, 11 and 10. The -1 and -2 here are
    // subtracted before rounding, while a coordinate's offset is added after it.
    case Base::R_H2_1: base = roundHalfEven(H / 2 - 1); break;
    case Base::R_H2_2: base = roundHalfEven(H / 2 - 2); break;
    case Base::R_H3: base = roundHalfEven(H / 3); break;
    case Base::R_H_H3: base = roundHalfEven(H - H / 3); break;
    // H / 2 - H / 6 and its complement on the next line split the height near one third: H = 24
    // gives 8 here and 16 there.
    case Base::R_H2_H6: base = roundHalfEven(H / 2 - H / 6); break;
    case Base::R_H_H2_H6: base = roundHalfEven(H - (H / 2 - H / 6)); break;
    case Base::R_W2: base = roundHalfEven(W / 2); break;
    case Base::R_W2_1: base = roundHalfEven(W / 2 - 1); break;
    // For W = 80, W / 2 is 40, W / 2 - 1 is 39 and W / 4 is 20. The two right-hand bases below
    // give 39 and 59, the left edges of the third and fourth lower blocks in theme 2.
    case Base::R_W4: base = roundHalfEven(W / 4); break;
    case Base::R_W_W2_1: base = roundHalfEven(W - W / 2 - 1); break;
    case Base::R_W_W4_1: base = roundHalfEven(W - W / 4 - 1); break;
    }
    // The offset is added after rounding and may be negative, so W - 1 at W = 80.4 is round(80.4)
    // - 1 = 79.
    return base + coord.offset;
}

namespace {

// Short aliases let the tables below read like the formulas they stand for. Coordinates written as
// plain integers such as 3 need no base name, and an expression such as W - 1 pairs a base with an
// offset for evaluate.
constexpr Base W = Base::W;
constexpr Base H = Base::H;
constexpr Base R_H2 = Base::R_H2;
constexpr Base R_H2_1 = Base::R_H2_1;
constexpr Base R_H2_2 = Base::R_H2_2;
constexpr Base R_H3 = Base::R_H3;
constexpr Base R_H_H3 = Base::R_H_H3;
constexpr Base R_H2_H6 = Base::R_H2_H6;
constexpr Base R_H_H2_H6 = Base::R_H_H2_H6;
constexpr Base R_W2 = Base::R_W2;
constexpr Base R_W2_1 = Base::R_W2_1;
constexpr Base R_W4 = Base::R_W4;
constexpr Base R_W_W2_1 = Base::R_W_W2_1;
constexpr Base R_W_W4_1 = Base::R_W_W4_1;

// Packs a colour with red in the low byte, green in the next and blue in the third, the layout of
// a Windows COLORREF: rgb(45, 80, 130) is 45 + 20480 + 8519680 = 8540205. Channels are not
// clamped, so a value above 255 would spill into the next channel; every call in this file stays
// within 0 to 255.
constexpr int32_t rgb(int32_t red, int32_t green, int32_t blue)
{
    return red + 256 * green + 65536 * blue;
}

// Each builder fills a Step positionally: the kind, four coordinates, then the colour list. For
// the two gradients the coordinates are left, top, right and bottom, and the colours are the two
// gradient ends.
constexpr Step vertical(Coord l, Coord t, Coord r, Coord b, int32_t from, int32_t to)
{
    return {StepKind::VerticalGradient, l, t, r, b, {from, to}};
}

// Same layout as vertical; only the step kind differs. Theme 5 uses it for strips split at W / 2
// with the two ends swapped between halves.
constexpr Step horizontal(Coord l, Coord t, Coord r, Coord b, int32_t from, int32_t to)
{
    return {StepKind::HorizontalGradient, l, t, r, b, {from, to}};
}

// Unlike the other builders, the third and fourth coordinates are a width and a height, not a
// right and bottom edge. The colours are given top-left, top-right, bottom-left, bottom-right.
// With W = 80 and H = 24, fourCorner(R_W4, R_H_H3, R_W4, R_H3, ...) is a 20 by 8 block at (20,
// 16).
constexpr Step fourCorner(Coord x, Coord y, Coord w, Coord h, int32_t topLeft, int32_t topRight,
                          int32_t bottomLeft, int32_t bottomRight)
{
    return {StepKind::FourCorner, x, y, w, h, {topLeft, topRight, bottomLeft, bottomRight}};
}

// The four coordinates are the left, top, right and bottom of the frame, with a single colour.
constexpr Step border(Coord l, Coord t, Coord r, Coord b, int32_t colour)
{
    return {StepKind::Border, l, t, r, b, {colour}};
}

// The four coordinates are the two end points, with a single colour.
constexpr Step line(Coord x1, Coord y1, Coord x2, Coord y2, int32_t colour)
{
    return {StepKind::Line, x1, y1, x2, y2, {colour}};
}

// A single point: the last two coordinate slots are unused and set to 0.
constexpr Step pixel(Coord x, Coord y, int32_t colour)
{
    return {StepKind::Pixel, x, y, 0, 0, {colour}};
}

// All four coordinates are left at 0 and only the colour is given; theme 3 puts this step first in
// each of its lists.
constexpr Step clear(int32_t colour)
{
    return {StepKind::Clear, 0, 0, 0, 0, {colour}};
}

// A flat face over the whole size, since both gradient ends are equal. A grey outer border and a
// white inner one follow, the inner one inset by one pixel on every side.
constexpr Step theme1Disabled[] = {
    vertical(0, 0, W, H, rgb(240, 240, 240), rgb(240, 240, 240)),
    border(0, 0, W - 1, H - 1, rgb(198, 197, 201)),
    border(1, 1, W - 3, H - 3, rgb(255, 255, 255)),
};

// The face comes in two bands meeting at H / 2, rows 3 to H / 2 and H / 2 to H - 3. Highlight
// lines along rows 1 to 3, edge strips of one pixel at columns 1 and 2 on each side and a shade
// line at H - 3 follow, and the outer border comes last.
constexpr Step theme1Normal[] = {
    vertical(0, 3, W, R_H2, rgb(253, 254, 254), rgb(227, 235, 243)),
    vertical(0, R_H2, W, H - 3, rgb(208, 220, 235), rgb(166, 184, 207)),
    line(1, 1, W, 1, rgb(213, 222, 236)),
    line(1, 2, W, 2, rgb(249, 253, 255)),
    line(1, 3, W, 3, rgb(243, 248, 255)),
    vertical(1, 1, 2, H - 2, rgb(223, 232, 245), rgb(152, 173, 209)),
    vertical(W - 3, 1, W - 2, H - 2, rgb(223, 232, 245), rgb(152, 173, 209)),
    vertical(2, 2, 3, H - 2, rgb(249, 252, 255), rgb(205, 215, 228)),
    vertical(W - 4, 2, W - 3, H - 2, rgb(249, 252, 255), rgb(205, 215, 228)),
    line(1, H - 3, W, H - 3, rgb(144, 168, 205)),
    border(0, 0, W - 1, H - 1, rgb(45, 80, 130)),
};

// Same two-band face as Normal; only the edge strips and lines change, here to warm colours.
constexpr Step theme1Hover[] = {
    vertical(0, 3, W, R_H2, rgb(253, 254, 254), rgb(227, 235, 243)),
    vertical(0, R_H2, W, H - 3, rgb(208, 220, 235), rgb(166, 184, 207)),
    vertical(1, 2, 2, H - 2, rgb(245, 232, 161), rgb(218, 121, 38)),
    vertical(W - 3, 2, W - 2, H - 2, rgb(245, 232, 161), rgb(218, 121, 38)),
    vertical(2, 1, 3, H - 1, rgb(245, 232, 161), rgb(230, 170, 69)),
    vertical(W - 4, 1, W - 3, H - 1, rgb(245, 232, 161), rgb(230, 170, 69)),
    line(1, 1, W, 1, rgb(245, 232, 161)),
    line(3, 2, W - 4, 2, rgb(239, 207, 134)),
    line(2, H - 4, W - 3, H - 4, rgb(241, 184, 96)),
    line(1, H - 3, W, H - 3, rgb(218, 121, 38)),
    border(0, 0, W - 1, H - 1, rgb(45, 80, 130)),
};

// Keeps Normal's face and Hover's edge layout, with blue edge colours and a border of its own
// colour, rgb(45, 86, 176) against Normal's rgb(45, 80, 130).
constexpr Step theme1Focus[] = {
    vertical(0, 3, W, R_H2, rgb(253, 254, 254), rgb(227, 235, 243)),
    vertical(0, R_H2, W, H - 3, rgb(208, 220, 235), rgb(166, 184, 207)),
    vertical(1, 2, 2, H - 2, rgb(113, 161, 217), rgb(85, 138, 202)),
    vertical(W - 3, 2, W - 2, H - 2, rgb(113, 161, 217), rgb(85, 138, 202)),
    vertical(2, 1, 3, H - 1, rgb(163, 185, 224), rgb(128, 161, 210)),
    vertical(W - 4, 1, W - 3, H - 1, rgb(163, 185, 224), rgb(128, 161, 210)),
    line(1, 1, W, 1, rgb(139, 192, 234)),
    line(3, 2, W - 4, 2, rgb(163, 185, 224)),
    line(2, H - 4, W - 3, H - 4, rgb(94, 129, 188)),
    line(1, H - 3, W, H - 3, rgb(63, 109, 177)),
    border(0, 0, W - 1, H - 1, rgb(45, 86, 176)),
};

// The face bands are Normal's four colours in reverse order. The split moves up to H / 2 - 1 and
// the lower band ends at H - 2, so for H = 24 the bands meet at row 11 instead of 12.
constexpr Step theme1Pressed[] = {
    vertical(0, 3, W, R_H2_1, rgb(166, 184, 207), rgb(208, 220, 235)),
    vertical(0, R_H2_1, W, H - 2, rgb(227, 235, 243), rgb(253, 254, 254)),
    line(1, 1, W, 1, rgb(213, 222, 236)),
    line(1, 2, W, 2, rgb(119, 146, 186)),
    line(1, 1, 1, H, rgb(119, 146, 186)),
    line(W - 3, 1, W - 3, H, rgb(119, 146, 186)),
    line(1, H - 3, W, H - 3, rgb(217, 233, 255)),
    border(0, 0, W - 1, H - 1, rgb(45, 80, 130)),
};

// No theme 2 list has a border step; the disabled look is just two bands meeting at H / 2.
constexpr Step theme2Disabled[] = {
    vertical(0, 0, W, R_H2, rgb(182, 193, 195), rgb(85, 100, 119)),
    vertical(0, R_H2, W, H, rgb(0, 0, 0), rgb(50, 50, 54)),
};

// A top band to H / 2 and a middle band to H - H / 3 come first, then four blocks across the lower
// third. With W = 80 and H = 24 the blocks start at x = 0, 20, 39 and 59, each 20 wide and 8 high
// from y = 16. Each block's top corners repeat the middle band's end colour, and the outer bottom
// corners of the first and last block take a colour of their own.
constexpr Step theme2Normal[] = {
    vertical(0, 0, W, R_H2, rgb(196, 204, 204), rgb(85, 100, 119)),
    vertical(0, R_H2, W, R_H_H3, rgb(0, 0, 0), rgb(13, 29, 51)),
    fourCorner(0, R_H_H3, R_W4, R_H3, rgb(13, 29, 51), rgb(13, 29, 51), rgb(9, 20, 35), rgb(25, 79, 111)),
    fourCorner(R_W4, R_H_H3, R_W4, R_H3, rgb(13, 29, 51), rgb(13, 29, 51), rgb(25, 79, 111), rgb(25, 79, 111)),
    fourCorner(R_W_W2_1, R_H_H3, R_W4, R_H3, rgb(13, 29, 51), rgb(13, 29, 51), rgb(25, 79, 111), rgb(25, 79, 111)),
    fourCorner(R_W_W4_1, R_H_H3, R_W4, R_H3, rgb(13, 29, 51), rgb(13, 29, 51), rgb(25, 79, 111), rgb(9, 20, 35)),
};

// Hover, Focus and Pressed keep Normal's geometry and change only colours.
constexpr Step theme2Hover[] = {
    vertical(0, 0, W, R_H2, rgb(196, 204, 204), rgb(85, 100, 119)),
    vertical(0, R_H2, W, R_H_H3, rgb(10, 39, 52), rgb(16, 64, 84)),
    fourCorner(0, R_H_H3, R_W4, R_H3, rgb(16, 64, 84), rgb(16, 64, 84), rgb(10, 39, 52), rgb(84, 172, 188)),
    fourCorner(R_W4, R_H_H3, R_W4, R_H3, rgb(16, 64, 84), rgb(16, 64, 84), rgb(84, 172, 188), rgb(84, 172, 188)),
    fourCorner(R_W_W2_1, R_H_H3, R_W4, R_H3, rgb(16, 64, 84), rgb(16, 64, 84), rgb(84, 172, 188), rgb(84, 172, 188)),
    fourCorner(R_W_W4_1, R_H_H3, R_W4, R_H3, rgb(16, 64, 84), rgb(16, 64, 84), rgb(84, 172, 188), rgb(10, 39, 52)),
};

constexpr Step theme2Focus[] = {
    vertical(0, 0, W, R_H2, rgb(196, 204, 204), rgb(85, 100, 119)),
    vertical(0, R_H2, W, R_H_H3, rgb(10, 39, 52), rgb(16, 64, 84)),
    fourCorner(0, R_H_H3, R_W4, R_H3, rgb(16, 64, 84), rgb(16, 64, 84), rgb(10, 39, 52), rgb(52, 128, 160)),
    fourCorner(R_W4, R_H_H3, R_W4, R_H3, rgb(16, 64, 84), rgb(16, 64, 84), rgb(52, 128, 160), rgb(52, 128, 160)),
    fourCorner(R_W_W2_1, R_H_H3, R_W4, R_H3, rgb(16, 64, 84), rgb(16, 64, 84), rgb(52, 128, 160), rgb(52, 128, 160)),
    fourCorner(R_W_W4_1, R_H_H3, R_W4, R_H3, rgb(16, 64, 84), rgb(16, 64, 84), rgb(52, 128, 160), rgb(10, 39, 52)),
};

constexpr Step theme2Pressed[] = {
    vertical(0, 0, W, R_H2, rgb(182, 193, 195), rgb(85, 100, 119)),
    vertical(0, R_H2, W, R_H_H3, rgb(0, 0, 0), rgb(17, 39, 70)),
    fourCorner(0, R_H_H3, R_W4, R_H3, rgb(17, 39, 70), rgb(17, 39, 70), rgb(9, 20, 35), rgb(44, 141, 196)),
    fourCorner(R_W4, R_H_H3, R_W4, R_H3, rgb(17, 39, 70), rgb(17, 39, 70), rgb(44, 141, 196), rgb(44, 141, 196)),
    fourCorner(R_W_W2_1, R_H_H3, R_W4, R_H3, rgb(17, 39, 70), rgb(17, 39, 70), rgb(44, 141, 196), rgb(44, 141, 196)),
    fourCorner(R_W_W4_1, R_H_H3, R_W4, R_H3, rgb(17, 39, 70), rgb(17, 39, 70), rgb(44, 141, 196), rgb(9, 20, 35)),
};

// Every theme 3 list starts with a white clear and draws two bands inset three pixels that meet at
// H / 2 - 1. Three borders follow, one coloured and two white, then white pixels at the inner
// corners (3, 3), (W - 5, 3), (3, H - 5) and (W - 5, H - 5). The five states differ only in the
// two band colours.
constexpr Step theme3Disabled[] = {
    clear(rgb(255, 255, 255)),
    vertical(3, 3, W - 4, R_H2_1, rgb(246, 249, 251), rgb(168, 208, 229)),
    vertical(3, R_H2_1, W - 4, H - 4, rgb(163, 203, 223), rgb(213, 236, 247)),
    border(0, 0, W - 1, H - 1, rgb(161, 189, 207)),
    border(1, 1, W - 2, H - 2, rgb(255, 255, 255)),
    border(2, 2, W - 3, H - 3, rgb(255, 255, 255)),
    pixel(3, H - 5, rgb(255, 255, 255)),
    pixel(3, 3, rgb(255, 255, 255)),
    pixel(W - 5, H - 5, rgb(255, 255, 255)),
    pixel(W - 5, 3, rgb(255, 255, 255)),
};

constexpr Step theme3Normal[] = {
    clear(rgb(255, 255, 255)),
    vertical(3, 3, W - 4, R_H2_1, rgb(246, 249, 251), rgb(168, 208, 229)),
    vertical(3, R_H2_1, W - 4, H - 4, rgb(146, 193, 217), rgb(213, 236, 247)),
    border(0, 0, W - 1, H - 1, rgb(161, 189, 207)),
    border(1, 1, W - 2, H - 2, rgb(255, 255, 255)),
    border(2, 2, W - 3, H - 3, rgb(255, 255, 255)),
    pixel(3, H - 5, rgb(255, 255, 255)),
    pixel(3, 3, rgb(255, 255, 255)),
    pixel(W - 5, H - 5, rgb(255, 255, 255)),
    pixel(W - 5, 3, rgb(255, 255, 255)),
};

constexpr Step theme3Hover[] = {
    clear(rgb(255, 255, 255)),
    vertical(3, 3, W - 4, R_H2_1, rgb(245, 249, 252), rgb(122, 183, 222)),
    vertical(3, R_H2_1, W - 4, H - 4, rgb(78, 153, 200), rgb(162, 217, 252)),
    border(0, 0, W - 1, H - 1, rgb(161, 189, 207)),
    border(1, 1, W - 2, H - 2, rgb(255, 255, 255)),
    border(2, 2, W - 3, H - 3, rgb(255, 255, 255)),
    pixel(3, H - 5, rgb(255, 255, 255)),
    pixel(3, 3, rgb(255, 255, 255)),
    pixel(W - 5, H - 5, rgb(255, 255, 255)),
    pixel(W - 5, 3, rgb(255, 255, 255)),
};

constexpr Step theme3Focus[] = {
    clear(rgb(255, 255, 255)),
    vertical(3, 3, W - 4, R_H2_1, rgb(245, 249, 252), rgb(148, 197, 222)),
    vertical(3, R_H2_1, W - 4, H - 4, rgb(123, 179, 209), rgb(162, 217, 252)),
    border(0, 0, W - 1, H - 1, rgb(161, 189, 207)),
    border(1, 1, W - 2, H - 2, rgb(255, 255, 255)),
    border(2, 2, W - 3, H - 3, rgb(255, 255, 255)),
    pixel(3, H - 5, rgb(255, 255, 255)),
    pixel(3, 3, rgb(255, 255, 255)),
    pixel(W - 5, H - 5, rgb(255, 255, 255)),
    pixel(W - 5, 3, rgb(255, 255, 255)),
};

constexpr Step theme3Pressed[] = {
    clear(rgb(255, 255, 255)),
    vertical(3, 3, W - 4, R_H2_1, rgb(239, 245, 251), rgb(97, 162, 214)),
    vertical(3, R_H2_1, W - 4, H - 4, rgb(78, 149, 205), rgb(162, 202, 235)),
    border(0, 0, W - 1, H - 1, rgb(161, 189, 207)),
    border(1, 1, W - 2, H - 2, rgb(255, 255, 255)),
    border(2, 2, W - 3, H - 3, rgb(255, 255, 255)),
    pixel(3, H - 5, rgb(255, 255, 255)),
    pixel(3, 3, rgb(255, 255, 255)),
    pixel(W - 5, H - 5, rgb(255, 255, 255)),
    pixel(W - 5, 3, rgb(255, 255, 255)),
};

// Two bands split at H / 2 - H / 6, which is 8 for H = 24, over which a single grey border is
// drawn.
constexpr Step theme4Disabled[] = {
    vertical(1, 1, W - 2, R_H2_H6, rgb(240, 240, 240), rgb(230, 230, 230)),
    vertical(1, R_H2_H6, W - 1, H - 2, rgb(225, 225, 225), rgb(240, 240, 240)),
    border(0, 0, W - 1, H - 1, rgb(198, 197, 201)),
};

// Normal draws the same two bands and adds a light inner border at inset 1 after the outer one.
constexpr Step theme4Normal[] = {
    vertical(1, 1, W - 2, R_H2_H6, rgb(207, 211, 218), rgb(193, 198, 207)),
    vertical(1, R_H2_H6, W - 1, H - 2, rgb(180, 187, 197), rgb(231, 240, 241)),
    border(0, 0, W - 1, H - 1, rgb(174, 176, 180)),
    border(1, 1, W - 2, H - 2, rgb(232, 234, 237)),
};

// A 2 by 2 grid of four-corner blocks. With W = 80 and H = 24 the left column is x = 1 and 40
// wide, the right column x = 40 and 39 wide; the top row is y = 1 and 8 high, the bottom row y = 8
// and 16 high. The lower pair is mirrored about W / 2.
constexpr Step theme4Hover[] = {
    fourCorner(1, 1, R_W2, R_H3, rgb(255, 253, 228), rgb(254, 253, 232), rgb(255, 231, 145), rgb(255, 233, 169)),
    fourCorner(R_W2, 1, R_W2_1, R_H3, rgb(255, 253, 228), rgb(255, 253, 228), rgb(255, 233, 169), rgb(255, 231, 145)),
    fourCorner(1, R_H3, R_W2, R_H_H3, rgb(255, 213, 69), rgb(255, 213, 94), rgb(255, 230, 148), rgb(255, 241, 199)),
    fourCorner(R_W2, R_H3, R_W2_1, R_H_H3, rgb(255, 213, 94), rgb(255, 213, 69), rgb(255, 241, 199), rgb(255, 230, 148)),
    border(0, 0, W - 1, H - 1, rgb(216, 201, 149)),
};

// Normal's two bands with a warm colour at the lower band's end, Hover's border colour and no
// inner border.
constexpr Step theme4Focus[] = {
    vertical(1, 1, W - 2, R_H2_H6, rgb(207, 211, 218), rgb(193, 198, 207)),
    vertical(1, R_H2_H6, W - 1, H - 2, rgb(180, 187, 197), rgb(255, 241, 199)),
    border(0, 0, W - 1, H - 1, rgb(216, 201, 149)),
};

// The same 2 by 2 grid with rows y = 1, R_H2_H6 high, and y = R_H2_H6, R_H_H2_H6 high (8 and 16
// for H = 24). Each right block repeats its left block's colours with left and right swapped, and
// two borders follow.
constexpr Step theme4Pressed[] = {
    fourCorner(1, 1, R_W2, R_H2_H6, rgb(243, 175, 105), rgb(254, 192, 107), rgb(247, 161, 101), rgb(255, 181, 102)),
    fourCorner(R_W2, 1, R_W2_1, R_H2_H6, rgb(254, 192, 107), rgb(243, 175, 105), rgb(255, 181, 102), rgb(247, 161, 101)),
    fourCorner(1, R_H2_H6, R_W2, R_H_H2_H6, rgb(253, 151, 62), rgb(255, 169, 78), rgb(254, 196, 114), rgb(255, 209, 137)),
    fourCorner(R_W2, R_H2_H6, R_W2_1, R_H_H2_H6, rgb(255, 169, 78), rgb(253, 151, 62), rgb(255, 209, 137), rgb(254, 196, 114)),
    border(0, 0, W - 1, H - 1, rgb(197, 155, 96)),
    border(1, 1, W - 2, H - 2, rgb(232, 183, 114)),
};

// A flat face with a grey outer border and a white inner one.
constexpr Step theme5Disabled[] = {
    vertical(0, 0, W, H, rgb(238, 238, 238), rgb(238, 238, 238)),
    border(0, 0, W - 1, H - 1, rgb(178, 178, 178)),
    border(1, 1, W - 2, H - 2, rgb(255, 255, 255)),
};

// Four quadrant blocks, each W / 2 wide and H / 2 - 1 high, with each right block the mirror of
// the left. Side strips from x = 0 to 2 and from W - 3 to W follow, then horizontal strips on rows
// 1 to 2 and H - 3 to H. Each strip is split at W / 2 with swapped ends, so both outer ends share
// one colour and the halves meet in the other. The dark border comes last.
constexpr Step theme5Normal[] = {
    fourCorner(1, 1, R_W2, R_H2_1, rgb(213, 213, 214), rgb(239, 239, 239), rgb(193, 194, 195), rgb(234, 234, 234)),
    fourCorner(1, R_H2_1, R_W2, R_H2_1, rgb(178, 177, 180), rgb(228, 229, 228), rgb(195, 195, 198), rgb(236, 236, 236)),
    fourCorner(R_W2, 1, R_W2, R_H2_1, rgb(239, 239, 239), rgb(213, 213, 214), rgb(234, 234, 234), rgb(193, 194, 195)),
    fourCorner(R_W2, R_H2_1, R_W2, R_H2_1, rgb(228, 229, 228), rgb(178, 177, 180), rgb(236, 236, 236), rgb(195, 195, 198)),
    vertical(0, 0, 2, R_H2_1, rgb(251, 251, 251), rgb(226, 226, 226)),
    vertical(0, R_H2_1, 2, H, rgb(219, 220, 220), rgb(221, 242, 248)),
    vertical(W - 3, 0, W, R_H2_1, rgb(251, 251, 251), rgb(226, 226, 226)),
    vertical(W - 3, R_H2_1, W, H, rgb(219, 220, 220), rgb(221, 242, 248)),
    horizontal(0, H - 3, R_W2, H, rgb(200, 200, 202), rgb(255, 255, 255)),
    horizontal(R_W2, H - 3, W, H, rgb(255, 255, 255), rgb(200, 200, 202)),
    horizontal(0, 1, R_W2, 2, rgb(200, 200, 202), rgb(255, 255, 255)),
    horizontal(R_W2, 1, W, 2, rgb(255, 255, 255), rgb(200, 200, 202)),
    border(0, 0, W - 1, H - 1, rgb(99, 99, 99)),
};

// Hover, Focus and Pressed reuse Normal's geometry with other colours and a blue border.
constexpr Step theme5Hover[] = {
    fourCorner(1, 1, R_W2, R_H2_1, rgb(183, 226, 249), rgb(220, 244, 248), rgb(153, 216, 250), rgb(228, 253, 254)),
    fourCorner(1, R_H2_1, R_W2, R_H2_1, rgb(128, 207, 250), rgb(220, 253, 254), rgb(161, 221, 254), rgb(224, 255, 252)),
    fourCorner(R_W2, 1, R_W2, R_H2_1, rgb(220, 244, 248), rgb(183, 226, 249), rgb(228, 253, 254), rgb(153, 216, 250)),
    fourCorner(R_W2, R_H2_1, R_W2, R_H2_1, rgb(220, 253, 254), rgb(128, 207, 250), rgb(224, 255, 252), rgb(161, 221, 254)),
    vertical(0, 0, 2, R_H2_1, rgb(254, 254, 254), rgb(196, 231, 250)),
    vertical(0, R_H2_1, 2, H, rgb(170, 217, 246), rgb(170, 228, 252)),
    vertical(W - 3, 0, W, R_H2_1, rgb(254, 254, 254), rgb(196, 231, 250)),
    vertical(W - 3, R_H2_1, W, H, rgb(170, 217, 246), rgb(170, 228, 252)),
    horizontal(0, H - 3, R_W2, H, rgb(181, 232, 253), rgb(231, 255, 251)),
    horizontal(R_W2, H - 3, W, H, rgb(231, 255, 251), rgb(181, 232, 253)),
    horizontal(0, 1, R_W2, 2, rgb(181, 232, 253), rgb(231, 255, 251)),
    horizontal(R_W2, 1, W, 2, rgb(231, 255, 251), rgb(181, 232, 253)),
    border(0, 0, W - 1, H - 1, rgb(32, 87, 170)),
};

constexpr Step theme5Focus[] = {
    fourCorner(1, 1, R_W2, R_H2_1, rgb(168, 198, 223), rgb(227, 244, 248), rgb(152, 189, 217), rgb(236, 253, 254)),
    fourCorner(1, R_H2_1, R_W2, R_H2_1, rgb(126, 173, 207), rgb(234, 254, 254), rgb(161, 195, 222), rgb(237, 255, 255)),
    fourCorner(R_W2, 1, R_W2, R_H2_1, rgb(227, 244, 248), rgb(168, 198, 223), rgb(236, 253, 254), rgb(152, 189, 217)),
    fourCorner(R_W2, R_H2_1, R_W2, R_H2_1, rgb(234, 254, 254), rgb(126, 173, 207), rgb(237, 255, 255), rgb(161, 195, 222)),
    vertical(0, 0, 2, R_H2_1, rgb(254, 254, 254), rgb(195, 217, 234)),
    vertical(0, R_H2_1, 2, H, rgb(169, 201, 227), rgb(168, 206, 227)),
    vertical(W - 3, 0, W, R_H2_1, rgb(254, 254, 254), rgb(195, 217, 234)),
    vertical(W - 3, R_H2_1, W, H, rgb(169, 201, 227), rgb(168, 206, 227)),
    horizontal(0, H - 3, R_W2, H, rgb(180, 213, 230), rgb(249, 252, 253)),
    horizontal(R_W2, H - 3, W, H, rgb(249, 252, 253), rgb(180, 213, 230)),
    horizontal(0, 1, R_W2, 2, rgb(180, 213, 230), rgb(249, 252, 253)),
    horizontal(R_W2, 1, W, 2, rgb(249, 252, 253), rgb(180, 213, 230)),
    border(0, 0, W - 1, H - 1, rgb(32, 87, 170)),
};

constexpr Step theme5Pressed[] = {
    fourCorner(1, 1, R_W2, R_H2_1, rgb(142, 179, 209), rgb(218, 239, 248), rgb(120, 165, 200), rgb(224, 245, 253)),
    fourCorner(1, R_H2_1, R_W2, R_H2_1, rgb(85, 142, 186), rgb(217, 244, 253), rgb(129, 170, 205), rgb(225, 246, 254)),
    fourCorner(R_W2, 1, R_W2, R_H2_1, rgb(218, 239, 248), rgb(142, 179, 209), rgb(224, 245, 253), rgb(120, 165, 200)),
    fourCorner(R_W2, R_H2_1, R_W2, R_H2_1, rgb(217, 244, 253), rgb(85, 142, 186), rgb(225, 246, 254), rgb(129, 170, 205)),
    vertical(0, 0, 2, R_H2_1, rgb(245, 248, 251), rgb(179, 205, 226)),
    vertical(0, R_H2_1, 2, H, rgb(138, 181, 212), rgb(143, 188, 213)),
    vertical(W - 3, 0, W, R_H2_1, rgb(245, 248, 251), rgb(179, 205, 226)),
    vertical(W - 3, R_H2_1, W, H, rgb(138, 181, 212), rgb(143, 188, 213)),
    horizontal(0, H - 3, R_W2, H, rgb(158, 197, 219), rgb(249, 252, 253)),
    horizontal(R_W2, H - 3, W, H, rgb(249, 252, 253), rgb(158, 197, 219)),
    horizontal(0, 1, R_W2, 2, rgb(158, 197, 219), rgb(249, 252, 253)),
    horizontal(R_W2, 1, W, 2, rgb(249, 252, 253), rgb(158, 197, 219)),
    border(0, 0, W - 1, H - 1, rgb(32, 87, 170)),
};

// Matches theme 5's disabled list except for the inner border colour.
constexpr Step theme6Disabled[] = {
    vertical(0, 0, W, H, rgb(238, 238, 238), rgb(238, 238, 238)),
    border(0, 0, W - 1, H - 1, rgb(178, 178, 178)),
    border(1, 1, W - 2, H - 2, rgb(250, 250, 250)),
};

// Two full-width bands meet at H / 2 - 1, with edge strips over them and the border last. Hover
// and Focus add a line at H - 3 and end their lower band at W - 1.
constexpr Step theme6Normal[] = {
    vertical(0, 0, W, R_H2_1, rgb(250, 250, 250), rgb(224, 225, 225)),
    vertical(0, R_H2_1, W, H, rgb(184, 191, 200), rgb(231, 234, 236)),
    vertical(0, 0, 2, R_H2_1, rgb(247, 249, 250), rgb(236, 238, 240)),
    vertical(0, R_H2_1, 2, H, rgb(220, 226, 232), rgb(237, 240, 242)),
    vertical(W - 3, 0, W, R_H2_1, rgb(247, 249, 250), rgb(236, 238, 240)),
    vertical(W - 3, R_H2_1, W, H, rgb(220, 226, 232), rgb(237, 240, 242)),
    border(0, 0, W - 1, H - 1, rgb(75, 86, 93)),
};

constexpr Step theme6Hover[] = {
    vertical(0, 0, W, R_H2_1, rgb(252, 255, 255), rgb(207, 247, 255)),
    vertical(0, R_H2_1, W - 1, H, rgb(138, 215, 255), rgb(220, 255, 255)),
    vertical(0, 0, 2, R_H2_1, rgb(255, 255, 255), rgb(239, 255, 255)),
    vertical(0, R_H2_1, 2, H, rgb(216, 251, 255), rgb(235, 255, 255)),
    vertical(W - 3, 0, W, R_H2_1, rgb(255, 255, 255), rgb(239, 255, 255)),
    vertical(W - 3, R_H2_1, W, H, rgb(216, 251, 255), rgb(235, 255, 255)),
    line(0, H - 3, W, H - 3, rgb(191, 255, 255)),
    border(0, 0, W - 1, H - 1, rgb(31, 87, 168)),
};

constexpr Step theme6Focus[] = {
    vertical(0, 0, W, R_H2_1, rgb(254, 255, 255), rgb(207, 231, 245)),
    vertical(0, R_H2_1, W - 1, H, rgb(144, 197, 241), rgb(206, 244, 246)),
    vertical(0, 0, 2, R_H2_1, rgb(239, 247, 252), rgb(226, 240, 248)),
    vertical(0, R_H2_1, 2, H, rgb(206, 230, 246), rgb(221, 242, 248)),
    vertical(W - 3, 0, W, R_H2_1, rgb(247, 249, 250), rgb(236, 238, 240)),
    vertical(W - 3, R_H2_1, W, H, rgb(220, 226, 232), rgb(237, 240, 242)),
    line(0, H - 3, W, H - 3, rgb(185, 253, 247)),
    border(0, 0, W - 1, H - 1, rgb(31, 87, 168)),
};

// A 3 by 2 grid of four-corner blocks. With W = 80 the columns start at 1, 20 and 59 with widths
// 20, 40 and 20; with H = 24 the rows are y = 1, 11 high, and y = 11, 10 high. Edge strips, lines
// at rows 1 and H - 3 and the border follow.
constexpr Step theme6Pressed[] = {
    fourCorner(1, 1, R_W4, R_H2_1, rgb(222, 245, 255), rgb(243, 255, 255), rgb(138, 204, 237), rgb(155, 226, 255)),
    fourCorner(R_W4, 1, R_W2, R_H2_1, rgb(243, 255, 255), rgb(243, 255, 255), rgb(155, 226, 255), rgb(155, 226, 255)),
    fourCorner(R_W_W4_1, 1, R_W4, R_H2_1, rgb(243, 255, 255), rgb(222, 245, 255), rgb(155, 226, 255), rgb(138, 204, 237)),
    fourCorner(1, R_H2_1, R_W4, R_H2_2, rgb(79, 161, 210), rgb(93, 181, 226), rgb(160, 214, 245), rgb(177, 233, 255)),
    fourCorner(R_W4, R_H2_1, R_W2, R_H2_2, rgb(93, 181, 226), rgb(93, 181, 226), rgb(177, 233, 255), rgb(177, 233, 255)),
    fourCorner(R_W_W4_1, R_H2_1, R_W4, R_H2_2, rgb(93, 181, 226), rgb(79, 161, 210), rgb(177, 233, 255), rgb(160, 214, 245)),
    vertical(0, 0, 2, R_H2_1, rgb(199, 223, 242), rgb(127, 190, 226)),
    vertical(0, R_H2_1, 2, H, rgb(67, 148, 200), rgb(138, 193, 227)),
    vertical(W - 3, 0, W, R_H2_1, rgb(199, 223, 242), rgb(127, 190, 226)),
    vertical(W - 3, R_H2_1, W, H, rgb(67, 148, 200), rgb(138, 193, 227)),
    line(0, 1, W, 1, rgb(145, 192, 223)),
    line(0, H - 3, W, H - 3, rgb(145, 192, 223)),
    border(0, 0, W - 1, H - 1, rgb(31, 87, 168)),
};

// Themes 7, 8 and 9 have the same disabled list: a flat face and a single border, both in the same
// colours.
constexpr Step theme7Disabled[] = {
    vertical(0, 0, W, H, rgb(245, 244, 234), rgb(245, 244, 234)),
    border(0, 0, W - 1, H - 1, rgb(201, 199, 186)),
};

// A full-height face gradient and one border.
constexpr Step theme7Normal[] = {
    vertical(0, 0, W, H, rgb(252, 252, 251), rgb(240, 240, 234)),
    border(0, 0, W - 1, H - 1, rgb(0, 60, 116)),
};

// Hover and Focus hold no face or border steps, only eight lines. An outer ring runs at inset 1
// (rows 1 and H - 3, columns 1 and W - 3) and an inner ring at inset 2 (rows 2 and H - 4, columns
// 2 and W - 4). Theme 9's hover list repeats this one colour for colour.
constexpr Step theme7Hover[] = {
    line(2, 1, W - 3, 1, rgb(255, 240, 207)),
    line(1, 2, 1, H - 3, rgb(250, 195, 88)),
    line(2, H - 3, W - 3, H - 3, rgb(229, 151, 0)),
    line(W - 3, 2, W - 3, H - 3, rgb(252, 202, 105)),
    line(2, 2, W - 3, 2, rgb(253, 216, 137)),
    line(2, 2, 2, H - 3, rgb(251, 200, 96)),
    line(2, H - 4, W - 3, H - 4, rgb(248, 179, 48)),
    line(W - 4, 2, W - 4, H - 3, rgb(250, 199, 97)),
};

constexpr Step theme7Focus[] = {
    line(2, 1, W - 3, 1, rgb(206, 231, 255)),
    line(1, 2, 1, H - 3, rgb(156, 187, 234)),
    line(2, H - 3, W - 3, H - 3, rgb(105, 130, 238)),
    line(W - 3, 2, W - 3, H - 3, rgb(156, 187, 235)),
    line(2, 2, W - 3, 2, rgb(188, 212, 246)),
    line(2, 2, 2, H - 3, rgb(157, 188, 235)),
    line(2, H - 4, W - 3, H - 4, rgb(137, 173, 228)),
    line(W - 4, 2, W - 4, H - 3, rgb(157, 187, 235)),
};

// A face and border followed by the same two rings of lines as Hover, in muted colours.
constexpr Step theme7Pressed[] = {
    vertical(0, 0, W, H, rgb(229, 228, 221), rgb(226, 226, 218)),
    border(0, 0, W - 1, H - 1, rgb(0, 60, 116)),
    line(2, 1, W - 3, 1, rgb(209, 204, 193)),
    line(1, 2, 1, H - 3, rgb(215, 212, 203)),
    line(2, H - 3, W - 3, H - 3, rgb(242, 241, 238)),
    line(W - 3, 2, W - 3, H - 3, rgb(228, 227, 219)),
    line(2, 2, W - 3, 2, rgb(220, 216, 207)),
    line(2, 2, 2, H - 3, rgb(221, 219, 211)),
    line(2, H - 4, W - 3, H - 4, rgb(234, 233, 227)),
    line(W - 4, 2, W - 4, H - 3, rgb(227, 226, 219)),
};

constexpr Step theme8Disabled[] = {
    vertical(0, 0, W, H, rgb(245, 244, 234), rgb(245, 244, 234)),
    border(0, 0, W - 1, H - 1, rgb(201, 199, 186)),
};

// Theme 8 keeps theme 7's layout in every state; only the colours change.
constexpr Step theme8Normal[] = {
    vertical(0, 0, W, H, rgb(254, 255, 242), rgb(243, 238, 219)),
    border(0, 0, W - 1, H - 1, rgb(55, 98, 6)),
};

constexpr Step theme8Hover[] = {
    line(2, 1, W - 3, 1, rgb(252, 197, 149)),
    line(1, 2, 1, H - 3, rgb(232, 170, 118)),
    line(2, H - 3, W - 3, H - 3, rgb(207, 114, 37)),
    line(W - 3, 2, W - 3, H - 3, rgb(231, 166, 111)),
    line(2, 2, W - 3, 2, rgb(237, 190, 150)),
    line(2, 2, 2, H - 3, rgb(231, 166, 111)),
    line(2, H - 4, W - 3, H - 4, rgb(227, 145, 79)),
    line(W - 4, 2, W - 4, H - 3, rgb(231, 171, 119)),
};

constexpr Step theme8Focus[] = {
    line(2, 1, W - 3, 1, rgb(194, 209, 143)),
    line(1, 2, 1, H - 3, rgb(160, 199, 103)),
    line(2, H - 3, W - 3, H - 3, rgb(168, 167, 102)),
    line(W - 3, 2, W - 3, H - 3, rgb(161, 198, 104)),
    line(2, 2, W - 3, 2, rgb(177, 203, 128)),
    line(2, 2, 2, H - 3, rgb(155, 196, 95)),
    line(2, H - 4, W - 3, H - 4, rgb(144, 193, 84)),
    line(W - 4, 2, W - 4, H - 3, rgb(152, 195, 93)),
};

constexpr Step theme8Pressed[] = {
    vertical(0, 0, W, H, rgb(238, 230, 210), rgb(236, 228, 206)),
    border(0, 0, W - 1, H - 1, rgb(55, 98, 6)),
    line(2, 1, W - 3, 1, rgb(223, 205, 180)),
    line(1, 2, 1, H - 3, rgb(227, 212, 191)),
    line(2, H - 3, W - 3, H - 3, rgb(248, 244, 228)),
    line(W - 3, 2, W - 3, H - 3, rgb(238, 229, 207)),
    line(2, 2, W - 3, 2, rgb(231, 217, 195)),
    line(2, 2, 2, H - 3, rgb(232, 220, 198)),
    line(2, H - 4, W - 3, H - 4, rgb(242, 236, 216)),
    line(W - 4, 2, W - 4, H - 3, rgb(237, 228, 207)),
};

constexpr Step theme9Disabled[] = {
    vertical(0, 0, W, H, rgb(245, 244, 234), rgb(245, 244, 234)),
    border(0, 0, W - 1, H - 1, rgb(201, 199, 186)),
};

constexpr Step theme9Normal[] = {
    vertical(0, 0, W, H, rgb(255, 255, 255), rgb(198, 197, 215)),
    border(0, 0, W - 1, H - 1, rgb(0, 60, 116)),
};

constexpr Step theme9Hover[] = {
    line(2, 1, W - 3, 1, rgb(255, 240, 207)),
    line(1, 2, 1, H - 3, rgb(250, 195, 88)),
    line(2, H - 3, W - 3, H - 3, rgb(229, 151, 0)),
    line(W - 3, 2, W - 3, H - 3, rgb(252, 202, 105)),
    line(2, 2, W - 3, 2, rgb(253, 216, 137)),
    line(2, 2, 2, H - 3, rgb(251, 200, 96)),
    line(2, H - 4, W - 3, H - 4, rgb(248, 179, 48)),
    line(W - 4, 2, W - 4, H - 3, rgb(250, 199, 97)),
};

// Unlike theme 7's focus list, the inner ring's left and right columns, 2 and W - 4, are white
// here.
constexpr Step theme9Focus[] = {
    line(2, 1, W - 3, 1, rgb(206, 231, 255)),
    line(1, 2, 1, H - 3, rgb(160, 190, 236)),
    line(2, H - 3, W - 3, H - 3, rgb(105, 130, 238)),
    line(W - 3, 2, W - 3, H - 3, rgb(156, 187, 235)),
    line(2, 2, W - 3, 2, rgb(188, 212, 246)),
    line(2, 2, 2, H - 3, rgb(255, 255, 255)),
    line(2, H - 4, W - 3, H - 4, rgb(137, 173, 228)),
    line(W - 4, 2, W - 4, H - 3, rgb(255, 255, 255)),
};

// Only the outer ring of lines, all white, drawn after a face and border.
constexpr Step theme9Pressed[] = {
    vertical(0, 0, W, H, rgb(172, 171, 189), rgb(255, 255, 255)),
    border(0, 0, W - 1, H - 1, rgb(0, 60, 116)),
    line(2, 1, W - 3, 1, rgb(255, 255, 255)),
    line(1, 2, 1, H - 3, rgb(255, 255, 255)),
    line(2, H - 3, W - 3, H - 3, rgb(255, 255, 255)),
    line(W - 3, 2, W - 3, H - 3, rgb(255, 255, 255)),
};

// Row n - 1 holds theme n, so theme() can index it directly. Each row lists its states as
// Disabled, Normal, Hover, Focus, Pressed, and aggregate initialisation binds them to Theme's
// fields by position, so that field order must match.
constexpr Theme themes[9] = {
    {{theme1Disabled}, {theme1Normal}, {theme1Hover}, {theme1Focus}, {theme1Pressed}},
    {{theme2Disabled}, {theme2Normal}, {theme2Hover}, {theme2Focus}, {theme2Pressed}},
    {{theme3Disabled}, {theme3Normal}, {theme3Hover}, {theme3Focus}, {theme3Pressed}},
    {{theme4Disabled}, {theme4Normal}, {theme4Hover}, {theme4Focus}, {theme4Pressed}},
    {{theme5Disabled}, {theme5Normal}, {theme5Hover}, {theme5Focus}, {theme5Pressed}},
    {{theme6Disabled}, {theme6Normal}, {theme6Hover}, {theme6Focus}, {theme6Pressed}},
    {{theme7Disabled}, {theme7Normal}, {theme7Hover}, {theme7Focus}, {theme7Pressed}},
    {{theme8Disabled}, {theme8Normal}, {theme8Hover}, {theme8Focus}, {theme8Pressed}},
    {{theme9Disabled}, {theme9Normal}, {theme9Hover}, {theme9Focus}, {theme9Pressed}},
};

// The caption colour of a disabled button, matching each theme's disabled face.
struct DisabledCaption {
    // 1-based theme number, the same numbering theme() takes.
    int32_t theme;
    // Colour packed the way rgb() packs it.
    int32_t colour;
};

// One entry per theme from 1 to 9. Themes 7 to 9 reuse the border colour of their disabled face,
// theme 3 has a colour of its own, and the rest share one grey.
constexpr DisabledCaption disabledCaptions[] = {
    {1, rgb(183, 182, 186)}, {2, rgb(183, 182, 186)}, {3, rgb(154, 182, 200)},
    {4, rgb(183, 182, 186)}, {5, rgb(183, 182, 186)}, {6, rgb(183, 182, 186)},
    {7, rgb(201, 199, 186)}, {8, rgb(201, 199, 186)}, {9, rgb(201, 199, 186)},
};

} // namespace

// Returns the five step lists of a 1-based theme number; 0, 10 or any negative number gives
// nullptr. The table has static storage, so the returned pointer stays valid for the whole
// program.
const Theme* theme(int32_t number)
{
    if (number < 1 || number > 9)
        return nullptr;
    return &themes[number - 1];
}

// Linear scan of the nine entries, in which the first entry whose number matches wins. On a match,
// colour is written and true returned, so 3 yields rgb(154, 182, 200). With no match, such as 0,
// colour is left as it was and false is returned.
bool disabledCaptionColour(int32_t number, int32_t& colour)
{
    for (const DisabledCaption& entry : disabledCaptions) {
        if (entry.theme == number) {
            colour = entry.colour;
            return true;
        }
    }
    return false;
}

} // namespace StylerButtonThemes
