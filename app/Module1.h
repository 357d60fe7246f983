#pragma once
// Draws a picture file into a picture box through GDI+, fitted into a box of a given pixel size,
// GDI+ started and shut down around each drawing.

#include "platform/wintypes.h"

#include <cstdint>
#include <string>

namespace forms {
class Label;
class PictureBox;
}

namespace Module1 {

// The handles of the drawing in progress; they live for one call.
extern uint32_t GdipToken;
extern winstub::HANDLE32 GdipImage;
extern winstub::HANDLE32 GdipGraphics;

struct FittedRectangle {
    int32_t X = 0;
    int32_t Y = 0;
    int32_t w = 0;
    int32_t h = 0;
};

// The longer side (the width for a square picture that fits, the height for one that is larger)
// meets the box's side and the picture is centred across; the other side may overflow the box.
// False when the picture has no size.
bool fitPictureInBox(double W, double H, int32_t boxWidth, int32_t boxHeight, FittedRectangle& fitted);

// The import error message, shown whenever a picture file the tool made or was given cannot be read.
void showImportError();

bool StartGDIPlus();
void StopGDIPlus();

// Every failing step is skipped; the labels get the picture's size ("0" when none was read).
void DrawImageFileEx(forms::PictureBox& target, const std::string& path, int32_t boxWidth, int32_t boxHeight,
                     forms::Label& widthLabel, forms::Label& heightLabel);
// The same without labels; False at the first failing step, which its caller ends on.
bool DrawImageFile(forms::PictureBox& target, const std::string& path, int32_t boxWidth, int32_t boxHeight);

// What a drawing made away from the window came to: whether GDI+ started and took the device
// context, the picture's size (0 when none was read) and whether it was drawn.
struct DrawingAway {
    bool started = false;
    bool attached = false;
    int64_t W = 0;
    int64_t H = 0;
    bool drawn = false;
};
// The steps of DrawImageFileEx on a device context of the caller's, with handles of its own
// instead of the module-wide ones, so any thread may run it; it shows nothing and ends nothing,
// and a drawing that neither started nor attached is left to DrawImageFileEx.
DrawingAway drawImageFileAway(winstub::HDC target, const std::string& path, int32_t boxWidth, int32_t boxHeight);

} // namespace Module1
