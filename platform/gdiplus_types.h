#pragma once
// Status codes, records and constants of the GDI+ flat API, as the system fills them in. GDI+
// objects are 32-bit handles from the handle table; 0 means none.

#include "platform/ole_guid.h"
#include "platform/wintypes.h"

namespace winstub {

enum GpStatus : int32_t {
    Ok = 0,
    GenericError = 1,
    InvalidParameter = 2,
    OutOfMemory = 3,
    ObjectBusy = 4,
    InsufficientBuffer = 5,
    NotImplemented = 6,
    Win32Error = 7,
    WrongState = 8,
    Aborted = 9,
    FileNotFound = 10,
    ValueOverflow = 11,
    AccessDenied = 12,
    UnknownImageFormat = 13,
    FontFamilyNotFound = 14,
    FontStyleNotFound = 15,
    NotTrueTypeFont = 16,
    UnsupportedGdiplusVersion = 17,
    GdiplusNotInitialized = 18,
};

using GpImage = HANDLE32;
using GpBitmap = HANDLE32;
using GpGraphics = HANDLE32;
using GpImageAttributes = HANDLE32;

struct GdiplusStartupInput {
    UINT GdiplusVersion = 1;
    void* DebugEventCallback = nullptr;
    BOOL SuppressBackgroundThread = FALSE;
    BOOL SuppressExternalCodecs = FALSE;
};

struct RectF {
    float X = 0;
    float Y = 0;
    float Width = 0;
    float Height = 0;
};

// Rows: input red, green, blue, alpha, constant; columns: output red, green, blue, alpha,
// constant.
struct ColorMatrix {
    float m[5][5] = {};
};

struct EncoderParameter {
    GUID Guid;
    DWORD NumberOfValues = 0;
    DWORD Type = 0;
    void* Value = nullptr;
};

struct EncoderParameters {
    UINT Count = 0;
    EncoderParameter Parameter[1];
};

// The codec record. Its strings are UTF-16; on this 64-bit build the pointers are 8 bytes, so a
// record is sizeof(ImageCodecInfo) long rather than the 76 bytes of the 32-bit layout, and walkers
// step by the struct.
struct ImageCodecInfo {
    CLSID Clsid;
    GUID FormatID;
    const char16_t* CodecName = nullptr;
    const char16_t* DllName = nullptr;
    const char16_t* FormatDescription = nullptr;
    const char16_t* FilenameExtension = nullptr;
    const char16_t* MimeType = nullptr;
    DWORD Flags = 0;
    DWORD Version = 0;
    DWORD SigCount = 0;
    DWORD SigSize = 0;
    const BYTE* SigPattern = nullptr;
    const BYTE* SigMask = nullptr;
};

constexpr int32_t PixelFormat32bppPARGB = 0xE200B;

constexpr int32_t RotateNoneFlipNone = 0;
constexpr int32_t Rotate180FlipNone = 2;
constexpr int32_t RotateNoneFlipX = 4;
constexpr int32_t Rotate180FlipX = 6;   // the same as flipping top and bottom

constexpr int32_t InterpolationModeDefault = 0;
constexpr int32_t InterpolationModeLowQuality = 1;
constexpr int32_t InterpolationModeHighQuality = 2;
constexpr int32_t InterpolationModeBilinear = 3;
constexpr int32_t InterpolationModeBicubic = 4;
constexpr int32_t InterpolationModeNearestNeighbor = 5;
constexpr int32_t InterpolationModeHighQualityBilinear = 6;
constexpr int32_t InterpolationModeHighQualityBicubic = 7;

constexpr int32_t MatrixOrderPrepend = 0;
constexpr int32_t MatrixOrderAppend = 1;

constexpr int32_t UnitPixel = 2;

constexpr int32_t ColorAdjustTypeDefault = 0;
constexpr int32_t ColorAdjustTypeBitmap = 1;
constexpr int32_t ColorMatrixFlagsDefault = 0;

constexpr DWORD EncoderParameterValueTypeLong = 4;
// {1D5BE4B5-FA4A-452D-9CDD-5DB35105E7EB}
constexpr GUID EncoderQuality = {0x1D5BE4B5, 0xFA4A, 0x452D, {0x9C, 0xDD, 0x5D, 0xB3, 0x51, 0x05, 0xE7, 0xEB}};

} // namespace winstub
