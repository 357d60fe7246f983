// Fitting an image to a box, and Render: the switchboard that normalises a drawing request and
// hands it to exactly one path (own or GDI+ rotation, GDI+, AlphaBlend, the software pipeline).

#include "imaging/WholeNumbers.h"
#include "imaging/c32bppDIB.h"
#include "imaging/cGDIPlus.h"
#include "platform/gdi_dc.h"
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

        if (destWidth == 0)
            destWidth = m_Width;
        if (destHeight == 0)
            destHeight = m_Height;
        SrcX = std::max(SrcX, 0);
        SrcY = std::max(SrcY, 0);
        // A size of the most negative value has no magnitude in 32 bits.
        if (srcWidth == std::numeric_limits<int32_t>::min() || srcHeight == std::numeric_limits<int32_t>::min()
            || destWidth == std::numeric_limits<int32_t>::min() || destHeight == std::numeric_limits<int32_t>::min())
            return false;
        if (srcWidth == 0) {
            srcWidth = m_Width;
        } else if (srcWidth < 0) {
            srcWidth = -srcWidth;
            destWidth = -destWidth;
        }
        if (srcHeight == 0) {
            srcHeight = m_Height;
        } else if (srcHeight < 0) {
            srcHeight = -srcHeight;
            destHeight = -destHeight;
        }
        if (int64_t(SrcX) + srcWidth > m_Width)
            srcWidth = m_Width - SrcX;
        if (int64_t(SrcY) + srcHeight > m_Height)
            srcHeight = m_Height - SrcY;
        if (srcWidth < 1 || srcHeight < 1)
            return false;

        const bool rotated = isRotated(angle);
        // Opacity above 100 wraps: 150 draws at 50 percent, 200 at 100.
        int32_t opacityPercent = Opacity % 100;
        if (opacityPercent == 0)
            opacityPercent = 100;
        if (LightAdjustment > 100 || LightAdjustment < -100 || !std::isfinite(LightAdjustment))
            LightAdjustment = 0;
        if (CenterOnDestXY) {
            destX = saturatedInt32(int64_t(destX) - std::abs(destWidth) / 2);
            destY = saturatedInt32(int64_t(destY) - std::abs(destHeight) / 2);
        }

        if (rotated) {
            const HDC target = destHostDIB ? destHostDIB->LoadDIBinDC(true) : destinationDC;
            const bool drawn = RenderRotated(target, angle, destX, destY, destWidth, destHeight, SrcX, SrcY,
                                             srcWidth, srcHeight, opacityPercent, destHostDIB, grayScale,
                                             LightAdjustment);
            if (destHostDIB)
                destHostDIB->LoadDIBinDC(false);
            return drawn;
        }

        const bool mirrored = destWidth < 0 || destHeight < 0;
        const bool scaled = std::abs(destWidth) != srcWidth || std::abs(destHeight) != srcHeight;

        // A kept bridge or a caller's token has paid for GDI+ already, so GDI+ draws everything;
        // otherwise plain drawing goes to AlphaBlend, scaled only when smooth stretching is off.
        bool useAlphaBlend = false;
        if (!m_KeepGDIplusActive && !(m_gdiToken != 0 && isGDIplusEnabled()) && isAlphaBlendFriendly()
            && !mirrored && grayScale == -1 && LightAdjustment == 0)
            useAlphaBlend = !scaled || !m_HighQualityInterpolation;

        if (isGDIplusEnabled() && !useAlphaBlend) {
            std::unique_ptr<cGDIPlus> ownBridge;
            cGDIPlus* bridge = m_KeptGDIplus.get();
            if (!bridge) {
                ownBridge = std::make_unique<cGDIPlus>();
                bridge = ownBridge.get();
                if (m_KeepGDIplusActive) {
                    m_KeptGDIplus = std::move(ownBridge);
                    bridge = m_KeptGDIplus.get();
                }
            }
            const HDC target = destHostDIB ? destHostDIB->LoadDIBinDC(true) : destinationDC;
            const bool drawn = bridge->RenderGDIplus(*this, target, 0, opacityPercent, destX, destY, destWidth,
                                                     destHeight, SrcX, SrcY, srcWidth, srcHeight,
                                                     m_HighQualityInterpolation, grayScale, m_gdiToken,
                                                     LightAdjustment);
            if (destHostDIB)
                destHostDIB->LoadDIBinDC(false);
            return drawn;
        }

        if (useAlphaBlend) {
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
            const HDC target = destHostDIB ? destHostDIB->LoadDIBinDC(true) : destinationDC;
            const bool halftone = SetHalfTone && (m_Capabilities & capNTPlatform);
            int previousMode = 0;
            if (halftone) {
                previousMode = GetStretchBltMode(target);
                SetStretchBltMode(target, halftoneStretchMode);
            }
            const DWORD blend = (DWORD(opacityPercent * 255 / 100) << 16) | (m_Alpha ? DWORD(AC_SRC_ALPHA) << 24 : 0);
            const bool drawn = AlphaBlend(target, destX, destY, destWidth, destHeight, m_OwnDC, SrcX, SrcY, srcWidth,
                                          srcHeight, blend) != 0;
            if (halftone)
                SetStretchBltMode(target, previousMode);
            if (destHostDIB)
                destHostDIB->LoadDIBinDC(false);
            if (selectedHere)
                SelectObject(m_OwnDC, previousBitmap);
            if (madeDC) {
                DeleteDC(m_OwnDC);
                m_OwnDC = 0;
            }
            return drawn;
        }

        // The software pipeline: a mirrored copy when mirrored, a resampled copy of the visible
        // part when scaled, then the blend. The brightness change goes into the first buffer made,
        // or into the blend when none is.
        const int32_t opacityByte = opacityPercent * 255 / 100;
        Bytes mirroredBits;
        if (mirrored)
            MirrorImageBits(SrcX, SrcY, srcWidth, srcHeight, destWidth, destHeight, mirroredBits, nullptr,
                            LightAdjustment);
        if (scaled) {
            Bytes resampled;
            if (!ResampleImage(resampled, mirroredBits, nullptr, SrcX, SrcY, srcWidth, srcHeight, destX, destY,
                               destWidth, destHeight, LightAdjustment))
                return false;
            return SoftwareAlphaBlend(destinationDC, resampled, 0, 0, std::max(destX, 0), std::max(destY, 0),
                                      destWidth, destHeight, opacityByte, destHostDIB, grayScale, LightAdjustment);
        }
        return SoftwareAlphaBlend(destinationDC, mirroredBits, SrcX, SrcY, destX, destY, destWidth, destHeight,
                                  opacityByte, destHostDIB, grayScale, LightAdjustment);
    } catch (...) {
        return false;
    }
}
