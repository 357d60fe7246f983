/*
 * Writes a 32-bit DIB section as a JPEG through GDI+, filters key presses to digits, and holds the
 * quality, ratio and original size that the windows share. SavePictureJPG starts GDI+, copies the
 * pixels into a GDI+ bitmap, sets the encoder's quality, saves, disposes and shuts down, then
 * raises SaveError with the first failed status.
 */
#include "app/SaveJPG.h"

#include "forms/Services.h"
#include "forms/TextBox.h"
#include "platform/gdi_dc.h"
#include "platform/gdiplus_codec.h"
#include "platform/gdiplus_image.h"
#include "platform/gdiplus_startup.h"
#include "platform/ole_guid.h"

#include <cstring>
#include <vector>

using namespace winstub;

namespace SaveJPG {

int32_t JpgQuality = 80;
float FrameRatio = 0;
std::string OriginalWidth;
int32_t OriginalHeight = 0;

namespace {

constexpr const char* jpegEncoderClassId = "{557CF401-1A04-11D3-9A73-0000F81EF32E}";
constexpr const char* encoderQualityId = "{1D5BE4B5-FA4A-452D-9CDD-5DB35105E7EB}";

// A GDI+ bitmap of the DIB section's pixels, opaque and top row first, over memory the caller
// keeps alive until the bitmap is disposed.
GpStatus createBitmapFromHBITMAP(HBITMAP picture, std::vector<uint8_t>& pixels, GpBitmap* bitmap)
{
    DIBSECTION section;
    // Only a 32-bit DIB section with pixel memory, a positive width and a nonzero height is
    // accepted; anything else fails as InvalidParameter.
    if (GetObjectA(picture, int(sizeof section), &section) == 0 || !section.dsBm.bmBits ||
        section.dsBm.bmBitsPixel != 32 || section.dsBm.bmWidth <= 0 || section.dsBm.bmHeight == 0)
        return InvalidParameter;
    const int64_t width = section.dsBm.bmWidth;
    // A negative height marks a top-down DIB, so only its magnitude counts as the row count.
    const int64_t height = section.dsBm.bmHeight < 0 ? -int64_t(section.dsBm.bmHeight) : section.dsBm.bmHeight;
    const int64_t stride = width * 4;
    // The copy must fit an int32 stride times height: 20000 by 30000 pixels is 2.4 billion bytes
    // and fails as OutOfMemory.
    if (stride * height > int64_t(INT32_MAX))
        return OutOfMemory;
    const bool bottomUp = section.dsBmih.biHeight > 0;
    pixels.assign(size_t(stride * height), 0);
    const auto* source = static_cast<const uint8_t*>(section.dsBm.bmBits);
    for (int64_t row = 0; row < height; ++row) {
        // A bottom-up DIB is flipped while it is copied: with 50 rows, output row 0 comes from
        // stored row 49.
        const uint8_t* from = source + (bottomUp ? height - 1 - row : row) * stride;
        uint8_t* to = pixels.data() + row * stride;
        std::memcpy(to, from, size_t(stride));
        // GDI drawing leaves the fourth byte 0; the picture is opaque.
        for (int64_t x = 0; x < width; ++x)
            to[x * 4 + 3] = 0xFF;
    }
    // GDI+ reads the caller's vector in place, which is why pixels must outlive the bitmap.
    return GdipCreateBitmapFromScan0(int32_t(width), int32_t(height), int32_t(stride), PixelFormat32bppPARGB,
                                     pixels.data(), bitmap);
}

} // namespace

SaveError::SaveError(int32_t status)
    : std::runtime_error("不能保存这个图像：" + std::to_string(status)), m_status(status)
{
}

void SavePictureJPG(HBITMAP picture, const std::string& filename, uint8_t quality)
{
    // The first failing status is the one reported: a later successful call must not hide it.
    GpStatus firstFailure = Ok;
    const auto keep = [&](GpStatus status) {
        if (firstFailure == Ok && status != Ok)
            firstFailure = status;
        return status;
    };

    uint32_t token = 0;
    GdiplusStartupInput input;
    input.GdiplusVersion = 1;
    // Shutdown runs only after a successful startup, and the bitmap is disposed only when it was
    // created; pixels, declared before it, outlives it.
    if (keep(GdiplusStartup(&token, &input, nullptr)) == Ok) {
        std::vector<uint8_t> pixels;
        GpBitmap bitmap = 0;
        if (keep(createBitmapFromHBITMAP(picture, pixels, &bitmap)) == Ok) {
            CLSID encoder;
            EncoderParameters parameters;
            // The quality reaches the encoder as a one-value long parameter that points at this
            // local, which lives through the save.
            int32_t qualityValue = quality;
            parameters.Count = 1;
            CLSIDFromString(encoderQualityId, &parameters.Parameter[0].Guid);
            parameters.Parameter[0].NumberOfValues = 1;
            parameters.Parameter[0].Type = EncoderParameterValueTypeLong;
            parameters.Parameter[0].Value = &qualityValue;
            CLSIDFromString(jpegEncoderClassId, &encoder);
            keep(GdipSaveImageToFile(bitmap, filename, &encoder, &parameters));
            keep(GdipDisposeImage(bitmap));
        }
        GdiplusShutdown(token);
    }
    if (firstFailure != Ok)
        throw SaveError(firstFailure);
}

void DigitsOnlyKeyPress(int16_t& KeyAscii, forms::TextBox& box)
{
    constexpr int16_t keyBackspace = 8;
    constexpr int16_t keyEnter = 13;
    constexpr int16_t keyEscape = 27;
    constexpr int16_t keyPoint = 46;
    if ((KeyAscii >= '0' && KeyAscii <= '9') || KeyAscii == keyPoint || KeyAscii == keyEnter ||
        KeyAscii == keyBackspace || KeyAscii == keyEscape)
        return;
    forms::MsgBox("必需输入阿拉伯数字!", forms::vbInformation, "数据输入错误");
    // Zeroing KeyAscii passes the refusal back to the caller through the reference.
    KeyAscii = 0;
    box.SetFocus();
}

} // namespace SaveJPG
