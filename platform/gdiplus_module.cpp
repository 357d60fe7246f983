#include "platform/gdiplus_module.h"

#include "platform/gdiplus_attributes.h"
#include "platform/gdiplus_codec.h"
#include "platform/gdiplus_graphics.h"
#include "platform/gdiplus_image.h"
#include "platform/gdiplus_startup.h"

namespace winstub {

// Deducing the function type lets one helper take every signature, keeping each table row free of
// its own cast.
template <class Function>
static FARPROC exported(Function* function)
{
    return reinterpret_cast<FARPROC>(function);
}

std::span<const ModuleExport> gdiplusExports()
{
    // A static local is built once, on the first call, and lives to the program's end, so the
    // returned span never dangles.
    static const ModuleExport table[] = {
        {"GdiplusStartup", exported(&GdiplusStartup)},
        {"GdiplusShutdown", exported(&GdiplusShutdown)},
        {"GdipCreateBitmapFromScan0", exported(&GdipCreateBitmapFromScan0)},
        {"GdipImageRotateFlip", exported(&GdipImageRotateFlip)},
        {"GdipDisposeImage", exported(&GdipDisposeImage)},
        {"GdipGetImageBounds", exported(&GdipGetImageBounds)},
        {"GdipGetImageEncodersSize", exported(&GdipGetImageEncodersSize)},
        {"GdipGetImageEncoders", exported(&GdipGetImageEncoders)},
        {"GdipSaveImageToFile", exported(&GdipSaveImageToFile)},
        {"GdipSaveImageToStream", exported(&GdipSaveImageToStream)},
        {"GdipLoadImageFromFile", exported(&GdipLoadImageFromFile)},
        {"GdipLoadImageFromStream", exported(&GdipLoadImageFromStream)},
        {"GdipCreateFromHDC", exported(&GdipCreateFromHDC)},
        {"GdipDeleteGraphics", exported(&GdipDeleteGraphics)},
        {"GdipSetInterpolationMode", exported(&GdipSetInterpolationMode)},
        {"GdipRotateWorldTransform", exported(&GdipRotateWorldTransform)},
        {"GdipTranslateWorldTransform", exported(&GdipTranslateWorldTransform)},
        {"GdipDrawImageRectRectI", exported(&GdipDrawImageRectRectI)},
        {"GdipCreateImageAttributes", exported(&GdipCreateImageAttributes)},
        {"GdipSetImageAttributesColorMatrix", exported(&GdipSetImageAttributesColorMatrix)},
        {"GdipDisposeImageAttributes", exported(&GdipDisposeImageAttributes)},
    };
    // The span takes its length from the array, so adding a row needs no other change.
    return table;
}

} // namespace winstub
