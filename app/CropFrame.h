#pragma once
// The crop frame's rectangle on the display box and the rules that change it: resizing by one of
// its eight handles (dragged over the box or over the frame itself), keeping a catalogue entry's
// shape, pulling back a frame that has almost left the box, and where the handles sit. Plain
// arithmetic on display twips, kept as 32-bit floats as the frame control keeps them.

#include "app/FrameCatalogue.h"

#include <array>
#include <cstdint>

class CropFrame {
public:
    struct Point {
        float x = 0;
        float y = 0;
    };
    static constexpr int handleCount = 8;

    CropFrame() = default;
    CropFrame(float left, float top, float width, float height);

    float Left() const { return m_left; }
    float Top() const { return m_top; }
    float Width() const { return m_width; }
    float Height() const { return m_height; }
    // As the frame control: a negative size or a value that is no number is refused (False,
    // nothing changes); 0 is accepted.
    bool Left(double value);
    bool Top(double value);
    bool Width(double value);
    bool Height(double value);

    // The dragged handle's corner or edge goes to the pointer (X, Y on the box) and the opposite
    // one stays; a step the frame refuses is skipped and the next still runs.
    void resizeByHandle(int16_t index, float X, float Y);
    // The same with the handle dragged over the frame itself: X, Y inside the frame.
    void resizeRelative(int16_t index, float X, float Y);
    // The entry's shape: height = width x factor, or height = width; a free or no entry leaves it.
    void keepShape(FrameCatalogue::Shape shape, double factor);
    // Pulls back a frame that has almost left a box of this size; True when it moved. A frame
    // may still stick out on any side.
    bool keepInBounds(float boxWidth, float boxHeight);

    // Where each handle of this size sits: just outside the frame, touching its corners and the
    // middles of its edges.
    std::array<Point, handleCount> handlePlaces(float handleWidth, float handleHeight) const;

private:
    float m_left = 0;
    float m_top = 0;
    float m_width = 0;
    float m_height = 0;
};
