#include "app/CropFrame.h"

#include <cmath>

namespace {

// Which edges of the frame each handle moves; the others stay.
struct HandleEdges {
    bool left;
    bool top;
    bool right;
    bool bottom;
};

// clang-format off
constexpr std::array<HandleEdges, CropFrame::handleCount> handleEdges = {{
    //  left   top    right  bottom
    {true,  true,  false, false},   // 0 top-left corner
    {true,  false, false, false},   // 1 middle of the left edge
    {true,  false, false, true },   // 2 bottom-left corner
    {false, true,  false, false},   // 3 middle of the top edge
    {false, false, false, true },   // 4 middle of the bottom edge
    {false, true,  true,  false},   // 5 top-right corner
    {false, false, true,  false},   // 6 middle of the right edge
    {false, false, true,  true },   // 7 bottom-right corner
}};
// clang-format on

// The keep-in-bounds rule: a frame whose left lies past the box's right edge less this margin,
// or whose right edge lies before this margin, is put back by the pull; the same for the top
// and the bottom with their own margins.
constexpr float rightMargin = 500;
constexpr float leftMargin = 300;
constexpr float bottomMargin = 300;
constexpr float topMargin = 500;
constexpr float pullBack = 1000;

bool storable(double value, bool isSize, float& stored)
{
    const float single = float(value);
    if (!std::isfinite(single) || (isSize && single < 0))
        return false;
    stored = single;
    return true;
}

} // namespace

CropFrame::CropFrame(float left, float top, float width, float height)
    : m_left(left), m_top(top), m_width(width), m_height(height)
{
}

bool CropFrame::Left(double value)
{
    return storable(value, false, m_left);
}

bool CropFrame::Top(double value)
{
    return storable(value, false, m_top);
}

bool CropFrame::Width(double value)
{
    return storable(value, true, m_width);
}

bool CropFrame::Height(double value)
{
    return storable(value, true, m_height);
}

void CropFrame::resizeByHandle(int16_t index, float X, float Y)
{
    if (index < 0 || index >= handleCount)
        return;
    const HandleEdges& edges = handleEdges[size_t(index)];
    // The width is taken from the old left before the left follows the pointer.
    if (edges.left) {
        Width(double(m_left) - X + m_width);
        Left(X);
    } else if (edges.right) {
        Width(double(X) - m_left);
    }
    if (edges.top) {
        Height(double(m_top) - Y + m_height);
        Top(Y);
    } else if (edges.bottom) {
        Height(double(Y) - m_top);
    }
}

void CropFrame::resizeRelative(int16_t index, float X, float Y)
{
    if (index < 0 || index >= handleCount)
        return;
    const HandleEdges& edges = handleEdges[size_t(index)];
    if (edges.left) {
        Left(double(m_left) + X);
        Width(double(m_width) - X);
    } else if (edges.right) {
        Width(X);
    }
    if (edges.top) {
        Top(double(m_top) + Y);
        Height(double(m_height) - Y);
    } else if (edges.bottom) {
        Height(Y);
    }
}

void CropFrame::keepShape(FrameCatalogue::Shape shape, double factor)
{
    switch (shape) {
    case FrameCatalogue::Shape::Factor:
        Height(double(m_width) * factor);
        break;
    case FrameCatalogue::Shape::Square:
        Height(m_width);
        break;
    case FrameCatalogue::Shape::Free:
    case FrameCatalogue::Shape::None:
        break;
    }
}

bool CropFrame::keepInBounds(float boxWidth, float boxHeight)
{
    // The four tests run in this order, each on what the one before left.
    bool moved = false;
    if (m_left > boxWidth - rightMargin)
        moved |= Left(boxWidth - pullBack);
    if (m_width + m_left < leftMargin)
        moved |= Left(double(m_left) + pullBack);
    if (m_top > boxHeight - bottomMargin)
        moved |= Top(boxHeight - pullBack);
    if (m_height + m_top < topMargin)
        moved |= Top(double(m_top) + pullBack);
    return moved;
}

std::array<CropFrame::Point, CropFrame::handleCount> CropFrame::handlePlaces(float handleWidth,
                                                                             float handleHeight) const
{
    const float middleX = m_left + (m_width + handleWidth) / 2 - handleWidth;
    const float middleY = m_top + (m_height - handleHeight) / 2;
    std::array<Point, handleCount> places;
    for (size_t i = 0; i < places.size(); ++i) {
        const HandleEdges& edges = handleEdges[i];
        places[i].x = edges.left ? m_left - handleWidth : edges.right ? m_left + m_width : middleX;
        places[i].y = edges.top ? m_top - handleHeight : edges.bottom ? m_top + m_height : middleY;
    }
    return places;
}

