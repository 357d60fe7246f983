#pragma once
// The crop-frame catalogue of the main window's list: 31 rows, 27 entries and 4 separators.

#include <array>
#include <cstdint>

namespace FrameCatalogue {

enum class Kind { Separator, Fixed, Ratio, FreeRatio };
// How KeepFrameRatio treats the frame: height from width by a factor, height = width, or as it is.
enum class Shape { None, Factor, Square, Free };

struct Row {
    const char* listText;
    float frameWidth;
    float frameHeight;
    int picture;           // Im1..Im23, 0 for separators
    Kind kind;
    int32_t targetWidth;   // twips
    int32_t targetHeight;
    const char* name;      // L1..L5
    const char* size;
    const char* pixels;
    const char* dpi;
    const char* headWidth;
    Shape shape;
    double factor;         // height / width of the frame while it is edited
    float frameRatio;      // the exact-size window's factor (ratio rows only)
};

constexpr int rowCount = 31;

const std::array<Row, rowCount>& rows();
// The ratio entries and the free ratio: the crop keeps its pixels and the exact size can be typed.
constexpr bool isRatio(Kind kind)
{
    return kind == Kind::Ratio || kind == Kind::FreeRatio;
}

} // namespace FrameCatalogue
