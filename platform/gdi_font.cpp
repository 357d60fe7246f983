/*
 * Logical fonts: the Create calls store a LOGFONTW in the handle table, and qtFontOf turns one
 * into the QFont used to draw text. setResolvedFamilies maps the face to installed families: the
 * listed fixed-pitch faces get the installed CJK fixed-pitch family, the listed substituted faces
 * and an empty face get the CJK family, and any other face is tried first with the CJK family
 * behind it. Heights follow the LOGFONT rule: negative is the em in pixels, positive the cell
 * height, zero a default. The ANSI entry points convert face names through the narrow code page
 * both ways.
 */
#include "platform/gdi_font.h"

#include "platform/codepage.h"
#include "platform/gdi_objects.h"
#include "platform/gdi_qt.h"

#include <QFontMetricsF>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace winstub {

namespace {

// Screen resolution and points per inch, used only by fontHeightForPoints.
constexpr double screenDotsPerInch = 96.0;
constexpr double pointsPerInch = 72.0;
// The em a font of height 0 gets, as the platform's default UI font.
constexpr int defaultEmPixels = 11;

// Matched case-insensitively in setResolvedFamilies; the literals are UTF-8 and are converted with
// fromUtf8 before comparing.
const char* const substitutedFaces[] = {"宋体", "幼圆", "Tahoma", "新宋体", "MS Sans Serif", "SimSun"};
const char* const fixedPitchFaces[] = {"宋体", "新宋体", "SimSun"};

// The name ends at the first 0 or after LF_FACESIZE units, so a name with no terminator still has
// a bounded length.
QString faceOf(const LOGFONTW& logical)
{
    int length = 0;
    while (length < LF_FACESIZE && logical.lfFaceName[length])
        ++length;
    return QString::fromUtf16(logical.lfFaceName, length);
}

template <size_t count>
bool isOneOf(const QString& face, const char* const (&faces)[count])
{
    for (const char* named : faces)
        if (face.compare(QString::fromUtf8(named), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// The last face unit is forced to 0, so a stored face holds at most LF_FACESIZE - 1 characters.
HFONT addFont(const LOGFONTW& logical)
{
    auto font = std::make_unique<FontObject>();
    font->logical = logical;
    font->logical.lfFaceName[LF_FACESIZE - 1] = 0;
    return HandleTable::instance().add(ObjectKind::Font, std::move(font));
}

} // namespace

void setResolvedFamilies(QFont& font, const QString& face)
{
    const QString cjk = QString::fromUtf8(installedCjkFamily);
    if (isOneOf(face, fixedPitchFaces))
        font.setFamilies(QStringList{QString::fromUtf8(installedCjkFixedPitchFamily), cjk});
    else if (face.isEmpty() || isOneOf(face, substitutedFaces))
        font.setFamily(cjk);
    else
        font.setFamilies(QStringList{face, cjk});
}

// For a positive height the font is measured at 100 pixels to find cell height per em, and the em
// is the height divided by that, rounded. Example: if ascent plus descent at 100 px is 120,
// cellPerEm is 1.2 and lfHeight 24 gives an em of 20. Heights beyond 4096 either way are capped
// there.
QFont qtFontOf(const LOGFONTW& logical)
{
    QFont font;
    setResolvedFamilies(font, faceOf(logical));
    const int64_t height = logical.lfHeight;
    int em = defaultEmPixels;
    if (height < 0) {
        em = int(std::min<int64_t>(-height, 4096));
    } else if (height > 0) {
        // A cell height: find the em whose ascent plus descent fills it.
        font.setPixelSize(100);
        const QFontMetricsF metrics(font);
        const double cellPerEm = (metrics.ascent() + metrics.descent()) / 100.0;
        em = int(std::nearbyint(double(std::min<int64_t>(height, 4096)) / (cellPerEm > 0 ? cellPerEm : 1.0)));
    }
    font.setPixelSize(std::max(em, 1));
    // FW_DONTCARE becomes FW_NORMAL, and the weight is clamped to 1 to 1000, the range QFont
    // accepts.
    font.setWeight(QFont::Weight(std::clamp<int>(logical.lfWeight == FW_DONTCARE ? FW_NORMAL : logical.lfWeight, 1, 1000)));
    font.setItalic(logical.lfItalic != 0);
    font.setUnderline(logical.lfUnderline != 0);
    font.setStrikeOut(logical.lfStrikeOut != 0);
    // Grey coverage only: GDI's text into memory has no colour fringes.
    font.setStyleStrategy(QFont::NoSubpixelAntialias);
    return font;
}

// An unknown handle falls back to the stock system font, and to a default QFont if even that is
// missing.
QFont qtFontOf(HFONT handle)
{
    FontObject* font = fontObject(handle);
    if (!font)
        font = fontObject(stockObject(SYSTEM_FONT));
    return font ? qtFontOf(font->logical) : QFont();
}

HFONT CreateFontIndirectW(const LOGFONTW* font)
{
    return font ? addFont(*font) : 0;
}

// Copies every numeric field and converts the face from the narrow code page through UTF-8 to
// UTF-16, truncated to LF_FACESIZE - 1 units; a face that fails conversion yields no font at all.
HFONT CreateFontIndirectA(const LOGFONTA* font)
{
    if (!font)
        return 0;
    LOGFONTW wide;
    wide.lfHeight = font->lfHeight;
    wide.lfWidth = font->lfWidth;
    wide.lfEscapement = font->lfEscapement;
    wide.lfOrientation = font->lfOrientation;
    wide.lfWeight = font->lfWeight;
    wide.lfItalic = font->lfItalic;
    wide.lfUnderline = font->lfUnderline;
    wide.lfStrikeOut = font->lfStrikeOut;
    wide.lfCharSet = font->lfCharSet;
    wide.lfOutPrecision = font->lfOutPrecision;
    wide.lfClipPrecision = font->lfClipPrecision;
    wide.lfQuality = font->lfQuality;
    wide.lfPitchAndFamily = font->lfPitchAndFamily;
    const std::string narrow(font->lfFaceName, strnlen(font->lfFaceName, LF_FACESIZE));
    std::string utf8;
    if (!narrowToUtf8(narrow, utf8))
        return 0;
    const std::u16string face = QString::fromStdString(utf8).toStdU16String();
    for (size_t i = 0; i < face.size() && i < size_t(LF_FACESIZE - 1); ++i)
        wide.lfFaceName[i] = face[i];
    return addFont(wide);
}

// The boolean arguments are folded to 0 or 1 and the other byte fields keep their low byte; the
// face is copied up to LF_FACESIZE - 1 characters, and a null face copies nothing.
HFONT CreateFontW(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                  DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision,
                  DWORD quality, DWORD pitchAndFamily, const WCHAR* face)
{
    LOGFONTW logical;
    logical.lfHeight = height;
    logical.lfWidth = width;
    logical.lfEscapement = escapement;
    logical.lfOrientation = orientation;
    logical.lfWeight = weight;
    logical.lfItalic = BYTE(italic != 0);
    logical.lfUnderline = BYTE(underline != 0);
    logical.lfStrikeOut = BYTE(strikeOut != 0);
    logical.lfCharSet = BYTE(charSet);
    logical.lfOutPrecision = BYTE(outPrecision);
    logical.lfClipPrecision = BYTE(clipPrecision);
    logical.lfQuality = BYTE(quality);
    logical.lfPitchAndFamily = BYTE(pitchAndFamily);
    for (int i = 0; face && i < LF_FACESIZE - 1 && face[i]; ++i)
        logical.lfFaceName[i] = face[i];
    return addFont(logical);
}

// Negative because it is an em height: 9 points is 9 * 96 / 72 = 12 pixels, returned as -12.
LONG fontHeightForPoints(double points)
{
    return -LONG(std::nearbyint(points * screenDotsPerInch / pointsPerInch));
}

// A null out gives the size needed and a too small buffer gives 0. The face is converted to the
// narrow code page and truncated to LF_FACESIZE - 1 bytes; if that conversion fails, no face bytes
// are copied.
int fontRecordA(const FontObject& font, int size, void* out)
{
    if (!out)
        return int(sizeof(LOGFONTA));
    if (size < int(sizeof(LOGFONTA)))
        return 0;
    LOGFONTA record;
    const LOGFONTW& wide = font.logical;
    record.lfHeight = wide.lfHeight;
    record.lfWidth = wide.lfWidth;
    record.lfEscapement = wide.lfEscapement;
    record.lfOrientation = wide.lfOrientation;
    record.lfWeight = wide.lfWeight;
    record.lfItalic = wide.lfItalic;
    record.lfUnderline = wide.lfUnderline;
    record.lfStrikeOut = wide.lfStrikeOut;
    record.lfCharSet = wide.lfCharSet;
    record.lfOutPrecision = wide.lfOutPrecision;
    record.lfClipPrecision = wide.lfClipPrecision;
    record.lfQuality = wide.lfQuality;
    record.lfPitchAndFamily = wide.lfPitchAndFamily;
    std::string narrow;
    if (utf8ToNarrow(faceOf(wide).toStdString(), narrow))
        std::memcpy(record.lfFaceName, narrow.data(), std::min<size_t>(narrow.size(), LF_FACESIZE - 1));
    std::memcpy(out, &record, sizeof(record));
    return int(sizeof(record));
}

} // namespace winstub
