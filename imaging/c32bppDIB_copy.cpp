// A copy of the whole image into another image, at its own size or scaled or mirrored.

#include "imaging/c32bppDIB.h"
#include "imaging/cGDIPlus.h"
#include "platform/image_memory.h"

#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>

void c32bppDIB::CopyImageTo(std::shared_ptr<c32bppDIB>& cDIBclass, int32_t newWidth, int32_t newHeight,
                            bool CopyOriginalFormat)
{
    try {
        if (!m_Handle)
            return;
        if (newWidth == 0)
            newWidth = m_Width;
        if (newHeight == 0)
            newHeight = m_Height;
        if (newWidth == std::numeric_limits<int32_t>::min() || newHeight == std::numeric_limits<int32_t>::min())
            return;
        const bool sameSize = newWidth == m_Width && newHeight == m_Height;

        if (cDIBclass.get() == this) {
            if (sameSize)
                return;
            // A copy onto itself at another size would read the pixels it is replacing; it is made
            // in a temporary and moved back.
            std::shared_ptr<c32bppDIB> temporary;
            CopyImageTo(temporary, newWidth, newHeight, false);
            if (!temporary || !temporary->m_Handle)
                return;
            const OriginalFormat kept = m_OriginalFormat;
            if (!InitializeDIB(temporary->m_Width, temporary->m_Height))
                return;
            std::memcpy(m_BitsPointer, temporary->m_BitsPointer, size_t(m_Width) * size_t(m_Height) * 4);
            m_Alpha = temporary->m_Alpha;
            m_ImageType = temporary->m_ImageType;
            if (CopyOriginalFormat)
                m_OriginalFormat = kept;
            return;
        }

        const int32_t width = std::abs(newWidth);
        const int32_t height = std::abs(newHeight);
        if (!cDIBclass) {
            cDIBclass = std::make_shared<c32bppDIB>();
            cDIBclass->gdiToken(m_gdiToken);
            cDIBclass->isGDIplusEnabled(isGDIplusEnabled());
            cDIBclass->HighQualityInterpolation(m_HighQualityInterpolation);
            if (!cDIBclass->InitializeDIB(width, height))
                return;
        } else {
            cDIBclass->gdiToken(m_gdiToken);
            if (cDIBclass->m_Width != width || cDIBclass->m_Height != height || !cDIBclass->m_Handle) {
                if (!cDIBclass->InitializeDIB(width, height))
                    return;
            } else if (!sameSize) {
                // A reused target would otherwise keep its old pixels under the new ones.
                cDIBclass->EraseDIB();
            }
        }
        c32bppDIB& target = *cDIBclass;
        target.m_Alpha = m_Alpha;
        target.m_ImageType = m_ImageType;

        if (sameSize) {
            std::memcpy(target.m_BitsPointer, m_BitsPointer, size_t(m_Width) * size_t(m_Height) * 4);
        } else if (isGDIplusEnabled() && !(isAlphaBlendFriendly() && !m_HighQualityInterpolation)) {
            std::unique_ptr<cGDIPlus> ownBridge;
            cGDIPlus& bridge = bridgeForCall(ownBridge, NewBridge::dropAfterCall);
            const winstub::HDC targetDC = target.LoadDIBinDC(true);
            bridge.RenderGDIplus(*this, targetDC, 0, 100, 0, 0, newWidth, newHeight, 0, 0, m_Width, m_Height, true,
                                  -1, m_gdiToken, 0);
            target.LoadDIBinDC(false);
        } else if (newWidth < 0 || newHeight < 0) {
            int32_t x = 0;
            int32_t y = 0;
            int32_t mirrorWidth = newWidth;
            int32_t mirrorHeight = newHeight;
            float light = 0;
            winstub::ImageMemory unused;
            MirrorImageBits(x, y, 0, 0, mirrorWidth, mirrorHeight, unused, &target, light);
        } else {
            // Every scaled copy that GDI+ does not make is resampled straight into the target, so
            // the alpha channel survives (nearest neighbour without high quality).
            winstub::ImageMemory unused;
            winstub::ImageMemory source;
            int32_t resultWidth = 0;
            int32_t resultHeight = 0;
            float light = 0;
            ResampleImage(unused, source, &target, 0, 0, m_Width, m_Height, 0, 0, resultWidth, resultHeight, light);
        }

        if (CopyOriginalFormat)
            target.m_OriginalFormat = m_OriginalFormat;
    } catch (...) {
    }
}
