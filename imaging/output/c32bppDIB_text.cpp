// Text drawn as an image: measured and rendered with GDI into a text image (opaque on a
// background colour, or with alpha made from the glyph coverage), then composited through Render
// or made the image itself.

#include "imaging/c32bppDIB.h"

#include "imaging/modParsers.h"
#include "platform/codepage.h"
#include "platform/gdi_dc.h"
#include "platform/gdi_draw.h"
#include "platform/gdi_font.h"
#include "platform/gdi_text.h"
#include "platform/ole_font.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

using namespace winstub;

namespace {

constexpr int32_t twipsPerInch = 1440;
constexpr BYTE clearTypeQuality = 6;
constexpr int32_t faceNameCharacters = LF_FACESIZE;
// White text on black makes each colour byte of the rendered pixels equal to the glyph coverage at
// that pixel.
constexpr COLORREF white = 0xFFFFFF;
constexpr COLORREF black = 0;

// Lines are the pieces between CR LF pairs; a lone CR or LF stays in its line.
std::vector<std::u16string> splitLines(const std::u16string& text)
{
    // For example, "a\r\nb\r\n" gives "a", "b" and a final empty line, which still counts toward
    // the text height.
    std::vector<std::u16string> lines;
    size_t start = 0;
    for (;;) {
        const size_t end = text.find(u"\r\n", start);
        if (end == std::u16string::npos) {
            lines.push_back(text.substr(start));
            return lines;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
}

int32_t screenTwipsPerPixelX()
{
    const HDC screen = GetDC(0);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSX);
    ReleaseDC(0, screen);
    // At 96 dpi this gives 1440 / 96 = 15 twips per pixel, and 15 is also the fallback when the
    // device reports no dpi. At 120 dpi the integer division gives 12.
    return dpi > 0 ? twipsPerInch / dpi : 15;
}

// The face name as the font record holds it: at most 32 characters in the narrow code page, and
// never more bytes than leave room for the terminating NUL (a double-byte face name of 16
// characters or more would otherwise overrun the record).
void copyFaceName(const std::string& name, char (&face)[LF_FACESIZE])
{
    // Each entry is the byte end of one UTF-8 character: a lead byte plus its 10xxxxxx
    // continuation bytes, so a cut never splits a character.
    std::vector<size_t> characterEnds;
    for (size_t at = 0; at < name.size();) {
        size_t end = at + 1;
        while (end < name.size() && (uint8_t(name[end]) & 0xC0) == 0x80)
            ++end;
        characterEnds.push_back(end);
        at = end;
    }
    size_t characters = std::min<size_t>(characterEnds.size(), faceNameCharacters);
    std::string narrow;
    // Characters are dropped from the end until the narrow form is shorter than LF_FACESIZE. For
    // 40 ASCII characters, 32 bytes do not fit, so 31 are kept.
    for (; characters > 0; --characters) {
        narrow = utf8ToNarrowLossy(name.substr(0, characterEnds[characters - 1]));
        if (narrow.size() < size_t(LF_FACESIZE))
            break;
    }
    if (characters == 0)
        narrow.clear();
    std::memset(face, 0, sizeof(face));
    std::memcpy(face, narrow.data(), narrow.size());
}

} // namespace

bool c32bppDIB::DrawText_stdFont(const StdFont& theFont, const std::string& theText, int32_t Alignment,
                                 int32_t destX, int32_t destY, int32_t destWidth, int32_t destHeight,
                                 int32_t ForeColor, int32_t BackColor, int32_t Opacity, int32_t grayScale,
                                 float angle, bool CenterOnDestXY)
{
    try {
        LOGFONTA record;
        // Points times 20 give twips, negated so the font height means character height. A
        // 12-point font gives -240 twips, which is -16 pixels at 15 twips per pixel.
        const double twips = std::nearbyint(-20.0 * theFont.Size);
        // A NaN, infinite or huge size is refused before the conversion to int32_t.
        if (!std::isfinite(twips) || std::fabs(twips) > double(INT32_MAX))
            return false;
        record.lfHeight = LONG(int32_t(twips) / screenTwipsPerPixelX());
        record.lfWeight = theFont.Weight;
        record.lfItalic = theFont.Italic ? 1 : 0;
        record.lfUnderline = theFont.Underline ? 1 : 0;
        record.lfStrikeOut = theFont.Strikethrough ? 1 : 0;
        record.lfCharSet = BYTE(theFont.Charset);
        record.lfQuality = clearTypeQuality;
        copyFaceName(theFont.Name, record.lfFaceName);
        const HFONT font = CreateFontIndirectA(&record);
        if (!font)
            return false;
        const bool result = DrawTextToImage(font, theText, Alignment, destX, destY, destWidth, destHeight,
                                            ForeColor, BackColor, Opacity, grayScale, angle, CenterOnDestXY);
        // The font made here is deleted whatever the drawing returned.
        DeleteObject(font);
        return result;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

bool c32bppDIB::DrawText_hFont(HFONT theFontHandle, const std::string& theText, int32_t Alignment,
                               int32_t destX, int32_t destY, int32_t destWidth, int32_t destHeight,
                               int32_t ForeColor, int32_t BackColor, int32_t Opacity, int32_t grayScale,
                               float angle, bool CenterOnDestXY)
{
    if (!theFontHandle)
        return false;
    LOGFONTA record;
    // The record must fill completely, or the handle is refused.
    if (GetObjectA(theFontHandle, int(sizeof(record)), &record) != int(sizeof(record)))
        return false;
    // Rotation comes from Render, so the glyphs are laid out level.
    HFONT levelCopy = 0;
    if (record.lfEscapement != 0 || record.lfOrientation != 0) {
        record.lfEscapement = 0;
        record.lfOrientation = 0;
        // If the level copy cannot be made, the caller's font is used as it is; the caller's
        // handle is never deleted here.
        levelCopy = CreateFontIndirectA(&record);
    }
    const bool result = DrawTextToImage(levelCopy ? levelCopy : theFontHandle, theText, Alignment, destX, destY,
                                        destWidth, destHeight, ForeColor, BackColor, Opacity, grayScale, angle,
                                        CenterOnDestXY);
    if (levelCopy)
        DeleteObject(levelCopy);
    return result;
}

bool c32bppDIB::DrawTextToImage(HFONT fontHandle, const std::string& theText, int32_t Alignment, int32_t destX,
                                int32_t destY, int32_t destWidth, int32_t destHeight, int32_t ForeColor,
                                int32_t BackColor, int32_t Opacity, int32_t grayScale, float angle,
                                bool CenterOnDestXY)
{
    if (!fontHandle || theText.empty())
        return false;
    // Records whether this call put the image into its DC (m_PrevBitmap was 0), so deselectImage
    // takes it out only in that case and a caller's selection stays.
    bool selectedHere = false;
    const auto deselectImage = [&] {
        if (selectedHere)
            LoadDIBinDC(false);
        selectedHere = false;
    };
    try {
        std::u16string wide;
        if (!utf8ToUtf16(theText, wide))
            return false;
        const std::vector<std::u16string> lines = splitLines(wide);

        HDC measuringDC = 0;
        const bool onImage = m_Handle != 0;
        if (onImage) {
            selectedHere = m_PrevBitmap == 0;
            measuringDC = LoadDIBinDC(true);
        } else {
            measuringDC = GetDC(0);
        }
        // The widest line sets the width and the tallest extent sets a single line pitch; a line
        // whose extent fails is skipped.
        int64_t maxWidth = 0;
        int64_t lineHeight = 0;
        TEXTMETRICA metrics;
        {
            const HGDIOBJ previousFont = SelectObject(measuringDC, fontHandle);
            for (const std::u16string& line : lines) {
                SIZE extent;
                if (GetTextExtentPoint32W(measuringDC, line.data(), int(line.size()), &extent)) {
                    maxWidth = std::max<int64_t>(maxWidth, extent.cx);
                    lineHeight = std::max<int64_t>(lineHeight, extent.cy);
                }
            }
            GetTextMetricsA(measuringDC, &metrics);
            if (previousFont)
                SelectObject(measuringDC, previousFont);
        }
        if (!onImage)
            ReleaseDC(0, measuringDC);

        // The overhang is added for italic or synthesized glyphs. Lines of 80 and 100 pixels with
        // 16-pixel extents, 3 lines and an overhang of 2 give a 102 x 48 text image.
        const int64_t textWidth = maxWidth + metrics.tmOverhang;
        const int64_t textHeight = int64_t(lines.size()) * lineHeight;
        c32bppDIB textImage;
        if (textWidth < 1 || textHeight < 1 || textWidth > INT32_MAX || textHeight > INT32_MAX
            || !textImage.InitializeDIB(int32_t(textWidth), int32_t(textHeight))) {
            deselectImage();
            return false;
        }

        const bool opaque = BackColor >= 0;
        const HDC textDC = textImage.LoadDIBinDC(true);
        if (opaque) {
            // FillRect leaves out the right and bottom edges, hence the +1 on each side.
            const RECT whole{0, 0, LONG(textImage.m_Width + 1), LONG(textImage.m_Height + 1)};
            const HBRUSH brush = CreateSolidBrush(COLORREF(BackColor));
            FillRect(textDC, &whole, brush);
            DeleteObject(brush);
            SetTextColor(textDC, COLORREF(ForeColor));
            textImage.m_ImageType = itcBitmap;
            textImage.m_Alpha = false;
        } else {
            SetTextColor(textDC, white);
            SetBkColor(textDC, black);
            textImage.m_ImageType = itcBitmapPremultiplied;
            textImage.m_Alpha = true;
        }
        const HGDIOBJ previousFont = SelectObject(textDC, fontHandle);
        SetBkMode(textDC, TRANSPARENT);
        int64_t startX = 0;
        // TA_CENTER includes the TA_RIGHT bit, so center must be tested first. For a maxWidth of
        // 100, centred lines are anchored at x = 50.
        if ((Alignment & TA_CENTER) == TA_CENTER)
            startX = maxWidth / 2;
        else if ((Alignment & TA_RIGHT) == TA_RIGHT)
            startX = maxWidth;
        const UINT previousAlign = SetTextAlign(textDC, UINT(Alignment));
        for (size_t i = 0; i < lines.size(); ++i)
            TextOutW(textDC, int(startX), int(int64_t(i) * lineHeight), lines[i].data(), int(lines[i].size()));
        if (previousFont)
            SelectObject(textDC, previousFont);
        if (previousAlign != GDI_ERROR)
            SetTextAlign(textDC, previousAlign);
        // The text image leaves its DC before its pixels are read.
        textImage.LoadDIBinDC(false);

        LongView pixels;
        modParsers::OverlayLongArray(pixels, reinterpret_cast<uint32_t*>(textImage.m_BitsPointer),
                                     size_t(textImage.m_Width) * size_t(textImage.m_Height));
        if (opaque) {
            // GDI leaves the alpha byte as it was, so opaque text gets full alpha here.
            for (uint32_t& pixel : pixels.span())
                pixel |= 0xFF000000u;
        } else {
            // White on black leaves the glyph coverage in every colour byte.
            const auto color = static_cast<uint32_t>(ForeColor);
            // ForeColor is read as a COLORREF with red in the low byte and stored premultiplied
            // with red at bits 16 to 23. At coverage 128, a red of 255 becomes 255 x 128 / 255 =
            // 128.
            const uint32_t red = color & 0xFF, green = (color >> 8) & 0xFF, blue = (color >> 16) & 0xFF;
            for (uint32_t& pixel : pixels.span()) {
                const uint32_t coverage = pixel & 0xFF;
                pixel = coverage << 24 | (red * coverage / 255) << 16 | (green * coverage / 255) << 8
                    | (blue * coverage / 255);
            }
        }

        if (onImage) {
            releaseKeptGDIplus();
            // The text is composited onto the image through its own DC, and the image is taken out
            // of the DC only after Render has finished.
            const bool drawn = textImage.Render(m_OwnDC, destX, destY, destWidth, destHeight, 0, 0, 0, 0, Opacity,
                                                true, true, nullptr, grayScale, 0, angle, CenterOnDestXY);
            deselectImage();
            return drawn;
        }
        // Without an image, the text image becomes this image, and the emptied textImage is
        // destroyed on return.
        SwapDIBs(textImage);
        return true;
    } catch (const std::bad_alloc&) {
        deselectImage();
        return false;
    }
}
