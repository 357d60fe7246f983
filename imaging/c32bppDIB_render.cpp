// Fitting an image to a box, and Render: the switchboard that normalises a drawing request and
// hands it to exactly one path (own or GDI+ rotation, GDI+, AlphaBlend, the software pipeline).

#include "imaging/WholeNumbers.h"
#include "imaging/c32bppDIB.h"
#include "imaging/cGDIPlus.h"
#include "platform/gdi_dc.h"
#include "platform/image_memory.h"
#include "platform/msimg32.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>

using namespace winstub;
using wholeNumbers::saturatedInt32;

namespace {

constexpr int halftoneStretchMode = 4;

int32_t floorToInt32(double value)
{
    const double floored = std::floor(value);
    if (!(floored >= double(std::numeric_limits<int32_t>::min())))
        return std::numeric_limits<int32_t>::min();
    if (floored > double(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    return int32_t(floored);
}

// Whether an angle turns the picture: a fractional part, or a whole number of degrees that is not
// a multiple of 360. Taken in double for any finite angle; a non-finite angle has no turn and is
// drawn unrotated.
bool isRotated(float angle)
{
    if (!std::isfinite(angle))
        return false;
    return std::fmod(double(angle), 360.0) != 0;
}

} // namespace

void c32bppDIB::ScaleImage(int32_t destWidth, int32_t destHeight, int32_t& newWidth, int32_t& newHeight,
                           int32_t ScaleMode)
{
    if (!m_Handle)
        return;
    if (ScaleMode == smStretch) {
        newWidth = destWidth;
        newHeight = destHeight;
        return;
    }
    if (ScaleMode != smFit && ScaleMode != smShrinkOnly) {
        newWidth = m_Width;
        newHeight = m_Height;
        return;
    }
    // The ratios are kept as 32-bit floats, which is part of the result: 10 x 10 into 7 x 7 gives
    // 6 x 6, since 7 / 10 as a float is 0.69999999.
    float xRatio = float(double(destWidth) / double(m_Width));
    float yRatio = float(double(destHeight) / double(m_Height));
    if (ScaleMode == smShrinkOnly && xRatio > 1 && yRatio > 1) {
        xRatio = 1;
        yRatio = 1;
    }
    const float ratio = xRatio <= yRatio ? xRatio : yRatio;
    newWidth = floorToInt32(double(ratio) * double(m_Width));
    newHeight = floorToInt32(double(ratio) * double(m_Height));
}

bool c32bppDIB::Render(HDC destinationDC, int32_t destX, int32_t destY, int32_t destWidth, int32_t destHeight,
                       int32_t SrcX, int32_t SrcY, int32_t srcWidth, int32_t srcHeight, int32_t Opacity,
                       bool /*Blend: accepted, has no effect*/, bool SetHalfTone, c32bppDIB* destHostDIB,
                       int32_t grayScale, float LightAdjustment, float angle, bool CenterOnDestXY)
{
    try {
        if (Opacity < 1)
            return m_Handle != 0;
        if (!m_Handle)
            return false;
        if (!destinationDC && !destHostDIB)
            return false;
        RenderRequest request{destinationDC, destHostDIB, destX, destY, destWidth, destHeight, SrcX, SrcY,
                              srcWidth, srcHeight, 100, SetHalfTone, grayScale, LightAdjustment, angle};
        if (!NormaliseRenderRectangles(request))
            return false;
        NormaliseRenderOptions(request, Opacity, CenterOnDestXY);
        if (isRotated(request.angle))
            return RenderTurned(request);
        const bool alphaBlend = DrawsWithAlphaBlend(request);
        if (isGDIplusEnabled() && !alphaBlend)
            return RenderWithGDIplus(request);
        if (alphaBlend)
            return RenderWithAlphaBlend(request);
        return RenderInSoftware(request);
    } catch (...) {
        return false;
    }
}

// Zero sizes take the image's, the source rectangle is clipped to the image, and a negative
// source size mirrors the destination instead. False when no source pixel is left to draw.
bool c32bppDIB::NormaliseRenderRectangles(RenderRequest& request) const
{
    if (request.destWidth == 0)
        request.destWidth = m_Width;
    if (request.destHeight == 0)
        request.destHeight = m_Height;
    request.SrcX = std::max(request.SrcX, 0);
    request.SrcY = std::max(request.SrcY, 0);
    // A size of the most negative value has no magnitude in 32 bits.
    constexpr int32_t noMagnitude = std::numeric_limits<int32_t>::min();
    if (request.srcWidth == noMagnitude || request.srcHeight == noMagnitude || request.destWidth == noMagnitude
        || request.destHeight == noMagnitude)
        return false;
    if (request.srcWidth == 0) {
        request.srcWidth = m_Width;
    } else if (request.srcWidth < 0) {
        request.srcWidth = -request.srcWidth;
        request.destWidth = -request.destWidth;
    }
    if (request.srcHeight == 0) {
        request.srcHeight = m_Height;
    } else if (request.srcHeight < 0) {
        request.srcHeight = -request.srcHeight;
        request.destHeight = -request.destHeight;
    }
    if (int64_t(request.SrcX) + request.srcWidth > m_Width)
        request.srcWidth = m_Width - request.SrcX;
    if (int64_t(request.SrcY) + request.srcHeight > m_Height)
        request.srcHeight = m_Height - request.SrcY;
    return request.srcWidth >= 1 && request.srcHeight >= 1;
}

void c32bppDIB::NormaliseRenderOptions(RenderRequest& request, int32_t Opacity, bool CenterOnDestXY)
{
    // Opacity above 100 wraps: 150 draws at 50 percent, 200 at 100.
    request.opacityPercent = Opacity % 100;
    if (request.opacityPercent == 0)
        request.opacityPercent = 100;
    if (request.LightAdjustment > 100 || request.LightAdjustment < -100 || !std::isfinite(request.LightAdjustment))
        request.LightAdjustment = 0;
    if (CenterOnDestXY) {
        request.destX = saturatedInt32(int64_t(request.destX) - std::abs(request.destWidth) / 2);
        request.destY = saturatedInt32(int64_t(request.destY) - std::abs(request.destHeight) / 2);
    }
}

bool c32bppDIB::RenderTurned(const RenderRequest& request)
{
    c32bppDIB* host = request.destHostDIB;
    const HDC target = host ? host->LoadDIBinDC(true) : request.destinationDC;
    const bool drawn = RenderRotated(target, request.angle, request.destX, request.destY, request.destWidth,
                                     request.destHeight, request.SrcX, request.SrcY, request.srcWidth,
                                     request.srcHeight, request.opacityPercent, host, request.grayScale,
                                     request.LightAdjustment);
    if (host)
        host->LoadDIBinDC(false);
    return drawn;
}

// A kept bridge or a caller's token has paid for GDI+ already, so GDI+ draws everything;
// otherwise plain drawing goes to AlphaBlend, scaled only when smooth stretching is off.
bool c32bppDIB::DrawsWithAlphaBlend(const RenderRequest& request) const
{
    const bool mirrored = request.destWidth < 0 || request.destHeight < 0;
    const bool scaled =
        std::abs(request.destWidth) != request.srcWidth || std::abs(request.destHeight) != request.srcHeight;
    if (m_KeepGDIplusActive || (m_gdiToken != 0 && isGDIplusEnabled()) || !isAlphaBlendFriendly() || mirrored
        || request.grayScale != -1 || request.LightAdjustment != 0)
        return false;
    return !scaled || !m_HighQualityInterpolation;
}

bool c32bppDIB::RenderWithGDIplus(const RenderRequest& request)
{
    std::unique_ptr<cGDIPlus> ownBridge;
    cGDIPlus& bridge = bridgeForCall(ownBridge, NewBridge::keepWhileActive);
    c32bppDIB* host = request.destHostDIB;
    const HDC target = host ? host->LoadDIBinDC(true) : request.destinationDC;
    const bool drawn = bridge.RenderGDIplus(*this, target, 0, request.opacityPercent, request.destX, request.destY,
                                             request.destWidth, request.destHeight, request.SrcX, request.SrcY,
                                             request.srcWidth, request.srcHeight, m_HighQualityInterpolation,
                                             request.grayScale, m_gdiToken, request.LightAdjustment);
    if (host)
        host->LoadDIBinDC(false);
    return drawn;
}

bool c32bppDIB::RenderWithAlphaBlend(const RenderRequest& request)
{
    bool madeDC = false;
    bool selectedHere = false;
    HGDIOBJ previousBitmap = 0;
    if (!m_OwnDC) {
        m_OwnDC = createScreenCompatibleDC();
        madeDC = m_OwnDC != 0;
    }
    if (m_OwnDC && !m_PrevBitmap) {
        previousBitmap = SelectObject(m_OwnDC, m_Handle);
        selectedHere = previousBitmap != 0;
    }
    c32bppDIB* host = request.destHostDIB;
    const HDC target = host ? host->LoadDIBinDC(true) : request.destinationDC;
    const bool halftone = request.SetHalfTone && (m_Capabilities & capNTPlatform);
    int previousMode = 0;
    if (halftone) {
        previousMode = GetStretchBltMode(target);
        SetStretchBltMode(target, halftoneStretchMode);
    }
    const DWORD blend =
        (DWORD(request.opacityPercent * 255 / 100) << 16) | (m_Alpha ? DWORD(AC_SRC_ALPHA) << 24 : 0);
    const bool drawn = AlphaBlend(target, request.destX, request.destY, request.destWidth, request.destHeight,
                                  m_OwnDC, request.SrcX, request.SrcY, request.srcWidth, request.srcHeight,
                                  blend) != 0;
    if (halftone)
        SetStretchBltMode(target, previousMode);
    if (host)
        host->LoadDIBinDC(false);
    if (selectedHere)
        SelectObject(m_OwnDC, previousBitmap);
    if (madeDC) {
        DeleteDC(m_OwnDC);
        m_OwnDC = 0;
    }
    return drawn;
}

// The software pipeline: a mirrored copy when mirrored, a resampled copy of the visible part
// when scaled, then the blend. The brightness change goes into the first buffer made, or into
// the blend when none is.
bool c32bppDIB::RenderInSoftware(RenderRequest request)
{
    const bool mirrored = request.destWidth < 0 || request.destHeight < 0;
    const bool scaled =
        std::abs(request.destWidth) != request.srcWidth || std::abs(request.destHeight) != request.srcHeight;
    const int32_t opacityByte = request.opacityPercent * 255 / 100;
    winstub::ImageMemory mirroredBits;
    if (mirrored)
        MirrorImageBits(request.SrcX, request.SrcY, request.srcWidth, request.srcHeight, request.destWidth,
                        request.destHeight, mirroredBits, nullptr, request.LightAdjustment);
    if (scaled) {
        winstub::ImageMemory resampled;
        if (!ResampleImage(resampled, mirroredBits, nullptr, request.SrcX, request.SrcY, request.srcWidth,
                           request.srcHeight, request.destX, request.destY, request.destWidth, request.destHeight,
                           request.LightAdjustment))
            return false;
        return SoftwareAlphaBlend(request.destinationDC, resampled, 0, 0, std::max(request.destX, 0),
                                  std::max(request.destY, 0), request.destWidth, request.destHeight, opacityByte,
                                  request.destHostDIB, request.grayScale, request.LightAdjustment);
    }
    return SoftwareAlphaBlend(request.destinationDC, mirroredBits, request.SrcX, request.SrcY, request.destX,
                              request.destY, request.destWidth, request.destHeight, opacityByte,
                              request.destHostDIB, request.grayScale, request.LightAdjustment);
}
