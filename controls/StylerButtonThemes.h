#pragma once
// The nine themes' looks as data: every look is a list of drawing steps whose coordinates are
// simple expressions in the surface's width W and height H.

#include <cstdint>
#include <span>

namespace StylerButtonThemes {

// The base of a coordinate; R(...) forms are rounded halves to even.
enum class Base : uint8_t {
    Zero,
    W,
    H,
    R_H2,            // R(H/2)
    R_H2_1,          // R(H/2-1)
    R_H2_2,          // R(H/2-2)
    R_H3,            // R(H/3)
    R_H_H3,          // R(H-H/3)
    R_H2_H6,         // R(H/2-H/6)
    R_H_H2_H6,       // R(H-(H/2-H/6))
    R_W2,            // R(W/2)
    R_W2_1,          // R(W/2-1)
    R_W4,            // R(W/4)
    R_W_W2_1,        // R(W-W/2-1)
    R_W_W4_1,        // R(W-W/4-1)
};

// base + offset, so "R(H/2)-1" and "W-3" read as they are written.
struct Coord {
    Base base = Base::Zero;
    int32_t offset = 0;
    constexpr Coord(int32_t value) : offset(value) {}
    constexpr Coord(Base b, int32_t o = 0) : base(b), offset(o) {}
};

constexpr Coord operator-(Base base, int32_t k) { return Coord(base, -k); }
constexpr Coord operator+(Base base, int32_t k) { return Coord(base, k); }

int32_t evaluate(const Coord& coord, float width, float height);

enum class StepKind : uint8_t { VerticalGradient, HorizontalGradient, FourCorner, Border, Line, Pixel, Clear };

// Gradients and borders: the rectangle (a, b)-(c, d); four-corner: position (a, b), size c x d;
// lines: (a, b)-(c, d); pixels: (a, b). Colours are Windows RGB values.
struct Step {
    StepKind kind;
    Coord a = 0;
    Coord b = 0;
    Coord c = 0;
    Coord d = 0;
    int32_t colour[4] = {};
};

struct Look {
    std::span<const Step> steps;
};

struct Theme {
    Look disabled;
    Look normal;
    Look hover;
    Look focus;
    Look pressed;
};

// Themes 1..9; nullptr for any other number.
const Theme* theme(int32_t number);

// The disabled caption colour the Theme setter gives a disabled button; false when the theme
// leaves the colour alone.
bool disabledCaptionColour(int32_t number, int32_t& colour);

} // namespace StylerButtonThemes
