#include "app/Module1.h"

#include "forms/Label.h"
#include "forms/PictureBox.h"
#include "forms/Services.h"
#include "imaging/WholeNumbers.h"
#include "platform/gdiplus_codec.h"
#include "platform/gdiplus_graphics.h"
#include "platform/gdiplus_image.h"
#include "platform/gdiplus_startup.h"
#include "platform/image_memory.h"

#include <QCoreApplication>

#include <cmath>

using namespace winstub;

namespace Module1 {

uint32_t GdipToken = 0;
HANDLE32 GdipImage = 0;
HANDLE32 GdipGraphics = 0;

namespace {

using wholeNumbers::roundHalfEven;

// GDI+ version 1 started under token; false, with token 0 or as GDI+ left it, when it would not start.
bool startToken(uint32_t& token)
{
    GdiplusStartupInput input;
    input.GdiplusVersion = 1;
    token = 0;
    return GdiplusStartup(&token, &input, nullptr) == Ok && token != 0;
}

// A GDI+ failure to start or to draw on a control's surface ends the application.
void endApplication()
{
    QCoreApplication::exit(1);
}

bool startAndAttach(forms::PictureBox& target)
{
    if (!StartGDIPlus()) {
        forms::MsgBox("加载GDI+失败!", forms::vbCritical, "加载错误");
        endApplication();
        return false;
    }
    if (GdipCreateFromHDC(target.hDC(), &GdipGraphics) != Ok) {
        forms::MsgBox("出现错误!", forms::vbCritical, "错误");
        StopGDIPlus();
        endApplication();
        return false;
    }
    return true;
}

void pictureSize(HANDLE32 image, double& W, double& H)
{
    W = H = 0;
    RectF bounds;
    int32_t unit = 0;
    if (image && GdipGetImageBounds(image, &bounds, &unit) == Ok) {
        W = bounds.Width;
        H = bounds.Height;
    }
}

GpStatus drawFitted(HANDLE32 graphics, HANDLE32 image, double W, double H, int32_t boxWidth, int32_t boxHeight)
{
    FittedRectangle fitted;
    if (!fitPictureInBox(W, H, boxWidth, boxHeight, fitted))
        return InvalidParameter;
    return GdipDrawImageRectRectI(graphics, image, fitted.X, fitted.Y, fitted.w, fitted.h, 0, 0, int32_t(W),
                                  int32_t(H), UnitPixel, 0, nullptr, nullptr);
}

} // namespace

bool fitPictureInBox(double W, double H, int32_t boxWidth, int32_t boxHeight, FittedRectangle& fitted)
{
    fitted = FittedRectangle();
    if (!(W > 0) || !(H > 0))
        return false;
    const double B = boxWidth;
    const double C = boxHeight;
    const auto byWidth = [&] {
        fitted.w = boxWidth;
        fitted.h = roundHalfEven(H / W * B);
        fitted.Y = roundHalfEven((C - fitted.h) / 2);
    };
    const auto byHeight = [&] {
        fitted.h = boxHeight;
        fitted.w = roundHalfEven(W / H * C);
        fitted.X = roundHalfEven((B - fitted.w) / 2);
    };
    if (W > B || H > C) {
        if (W > H)
            byWidth();
        else
            byHeight();
    } else if (H > W) {
        byHeight();
    } else {
        byWidth();
    }
    return true;
}

void showImportError()
{
    forms::MsgBox(" 导入文件时出现错误! ", forms::vbExclamation);
}

bool StartGDIPlus()
{
    return startToken(GdipToken);
}

void StopGDIPlus()
{
    if (GdipImage)
        GdipDisposeImage(GdipImage);
    if (GdipGraphics)
        GdipDeleteGraphics(GdipGraphics);
    if (GdipToken)
        GdiplusShutdown(GdipToken);
    GdipImage = GdipGraphics = 0;
    GdipToken = 0;
}

void DrawImageFileEx(forms::PictureBox& target, const std::string& path, int32_t boxWidth, int32_t boxHeight,
                     forms::Label& widthLabel, forms::Label& heightLabel)
{
    // One load for the whole drawing: a picture decoded at its first use counts to it as well.
    const PixelLoad load;
    if (!startAndAttach(target))
        return;
    GdipImage = 0;
    GdipLoadImageFromFile(path, &GdipImage);
    double W = 0, H = 0;
    pictureSize(GdipImage, W, H);
    widthLabel.Caption(std::to_string(int64_t(W)));
    heightLabel.Caption(std::to_string(int64_t(H)));
    if (drawFitted(GdipGraphics, GdipImage, W, H, boxWidth, boxHeight) != Ok)
        showImportError();
    StopGDIPlus();
}

bool DrawImageFile(forms::PictureBox& target, const std::string& path, int32_t boxWidth, int32_t boxHeight)
{
    // One load for the whole drawing: a picture decoded at its first use counts to it as well.
    const PixelLoad load;
    if (!startAndAttach(target))
        return false;
    GdipImage = 0;
    bool drawn = GdipLoadImageFromFile(path, &GdipImage) == Ok;
    double W = 0, H = 0;
    if (drawn)
        pictureSize(GdipImage, W, H);
    // Nothing loaded means nothing to fit: the failure goes to the caller instead of a division
    // by zero.
    drawn = drawn && drawFitted(GdipGraphics, GdipImage, W, H, boxWidth, boxHeight) == Ok;
    StopGDIPlus();
    return drawn;
}

DrawingAway drawImageFileAway(HDC target, const std::string& path, int32_t boxWidth, int32_t boxHeight)
{
    // One load for the whole drawing: a picture decoded at its first use counts to it as well.
    const PixelLoad load;
    DrawingAway drawing;
    uint32_t token = 0;
    if (!startToken(token))
        return drawing;
    drawing.started = true;
    HANDLE32 graphics = 0;
    if (GdipCreateFromHDC(target, &graphics) != Ok) {
        GdiplusShutdown(token);
        return drawing;
    }
    drawing.attached = true;
    HANDLE32 image = 0;
    GdipLoadImageFromFile(path, &image);
    double W = 0, H = 0;
    pictureSize(image, W, H);
    drawing.W = int64_t(W);
    drawing.H = int64_t(H);
    drawing.drawn = drawFitted(graphics, image, W, H, boxWidth, boxHeight) == Ok;
    if (image)
        GdipDisposeImage(image);
    GdipDeleteGraphics(graphics);
    GdiplusShutdown(token);
    return drawing;
}

} // namespace Module1
