/*
 * Draws text onto the bitmap selected into a device context, using the Qt font made from the
 * context's font handle. The setters store the text colour, background colour, background mode and
 * alignment on the DeviceContextObject. TextOutW and DrawTextW read those fields, measure with
 * QFontMetrics, work out the top-left corner of each line's cell and pass each line to drawLine,
 * which blends the glyphs into the bitmap. DrawTextW first strips prefix ampersands and splits the
 * text into lines with layoutLines. The extent and metrics queries measure the same font but draw
 * nothing.
 */
#include "platform/gdi_text.h"

#include "platform/gdi_objects.h"
#include "platform/gdi_pixels.h"
#include "platform/gdi_qt.h"

#include <QFontMetrics>
#include <QPainter>
#include <QStringList>

#include <algorithm>

namespace winstub {

namespace {

// TA_CENTER is 6, which covers the TA_RIGHT bit, so masking gives 0 for left, 2 for right and 6
// for centre.
constexpr UINT horizontalAlignMask = TA_CENTER;
// TA_BASELINE is 24, which covers TA_BOTTOM's 8, so masking gives 0 for top, 8 for bottom and 24
// for baseline.
constexpr UINT verticalAlignMask = TA_BASELINE;
// Text wider or taller than this is not laid out: no bitmap reaches it.
constexpr int64_t longestTextExtent = 1 << 15;

QString textOf(const WCHAR* text, int count)
{
    if (!text)
        return QString();
    // A negative count means the text ends at its first 0; null text gives an empty string.
    if (count < 0) {
        count = 0;
        while (text[count])
            ++count;
    }
    return QString::fromUtf16(text, count);
}

QFont fontOfDc(const DeviceContextObject& context)
{
    return qtFontOf(context.font);
}

// Draws one line with the top-left corner of its cell at (left, top): an opaque cell first
// when asked, then the glyphs' coverage blended over the target in the text colour.
void drawLine(const DibView& target, const QFont& font, const QString& text, int64_t left, int64_t top,
              COLORREF textColor, bool opaque, COLORREF backgroundColor, const QRect& clip)
{
    const QFontMetrics metrics(font);
    const int64_t advance = metrics.horizontalAdvance(text);
    const int64_t height = metrics.height();
    const QRect bounds(0, 0, target.width, target.height);
    // A null clip means the whole bitmap.
    const QRect visible = clip.isNull() ? bounds : clip.intersected(bounds);
    // Only the width is checked against the limit; an empty visible area draws nothing.
    if (advance > longestTextExtent || visible.isEmpty())
        return;
    if (opaque) {
        const RGBQUAD fill = quadOf(backgroundColor);
        // QRect's right and bottom edges are inclusive, hence the +1 that turns them into
        // exclusive loop limits.
        for (int64_t y = std::max<int64_t>(top, visible.top()); y < std::min<int64_t>(top + height, visible.bottom() + 1); ++y)
            for (int64_t x = std::max<int64_t>(left, visible.left()); x < std::min<int64_t>(left + advance, visible.right() + 1); ++x)
                target.setPixel(int32_t(x), int32_t(y), fill, false);
    }
    // Glyphs may reach beyond the cell (bearings, italics): render into a margin around it.
    const QRect ink = metrics.boundingRect(text).united(QRect(0, -metrics.ascent(), int(advance), int(height)));
    // Moves the ink box so the baseline lands at top plus ascent, then keeps only its visible
    // part.
    const QRect placed = ink.translated(int(left), int(top + metrics.ascent())).intersected(visible);
    if (placed.isEmpty())
        return;
    QImage coverage(placed.size(), QImage::Format_ARGB32_Premultiplied);
    coverage.fill(Qt::transparent);
    {
        QPainter painter(&coverage);
        painter.setRenderHint(QPainter::TextAntialiasing, true);
        painter.setFont(font);
        painter.setPen(Qt::black);
        // The pen position is relative to the coverage image's origin, which is placed's top-left
        // corner.
        painter.drawText(QPointF(double(left - placed.left()), double(top + metrics.ascent() - placed.top())), text);
    }
    const RGBQUAD ink32 = quadOf(textColor);
    for (int y = 0; y < coverage.height(); ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(coverage.constScanLine(y));
        for (int x = 0; x < coverage.width(); ++x) {
            // The pen is opaque black on a transparent image, so the alpha of each pixel is its
            // glyph coverage.
            const unsigned v = unsigned(qAlpha(line[x]));
            if (v == 0)
                continue;
            const int32_t tx = placed.left() + x, ty = placed.top() + y;
            const RGBQUAD old = target.pixel(tx, ty);
            // Blends linearly by coverage: with v 128, text 255 over 0 gives 255*128/255, which is
            // 128.
            const auto mix = [v](unsigned text, unsigned under) { return BYTE((text * v + under * (255 - v)) / 255); };
            target.setPixel(tx, ty,
                            RGBQUAD{mix(ink32.rgbBlue, old.rgbBlue), mix(ink32.rgbGreen, old.rgbGreen),
                                    mix(ink32.rgbRed, old.rgbRed), 0},
                            false);
        }
    }
}

// Prefix characters: "&&" is an ampersand, a single "&" vanishes.
QString withoutPrefixes(const QString& text)
{
    QString result;
    // "a&&b" gives "a&b", "&x" gives "x", and a trailing lone "&" is dropped.
    for (int i = 0; i < text.size(); ++i) {
        if (text[i] == u'&' && i + 1 < text.size())
            ++i;
        else if (text[i] == u'&')
            continue;
        result += text[i];
    }
    return result;
}

QStringList layoutLines(const QString& text, UINT format, const QFontMetrics& metrics, int width)
{
    // Single-line text drops carriage returns and turns line feeds into spaces.
    if (format & DT_SINGLELINE) {
        QString line = text;
        line.remove(u'\r');
        line.replace(u'\n', u' ');
        return {line};
    }
    QString normalised = text;
    // CRLF is folded first so that it makes one break rather than two; "a\r\nb\rc" gives three
    // paragraphs.
    normalised.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    normalised.replace(u'\r', u'\n');
    const QStringList paragraphs = normalised.split(u'\n');
    if (!(format & DT_WORDBREAK))
        return paragraphs;
    QStringList lines;
    for (const QString& paragraph : paragraphs) {
        const QStringList words = paragraph.split(u' ');
        QString line;
        for (const QString& word : words) {
            const QString candidate = line.isEmpty() ? word : line + u' ' + word;
            // A break happens only once the line already holds a word, so a word wider than the
            // box stays alone on its own line, unbroken.
            if (!line.isEmpty() && metrics.horizontalAdvance(candidate) > width) {
                lines << line;
                line = word;
            } else {
                line = candidate;
            }
        }
        // An empty paragraph still adds an empty line, which takes up one line height.
        lines << line;
    }
    return lines;
}

} // namespace

COLORREF SetTextColor(HDC dc, COLORREF color)
{
    DeviceContextObject* context = deviceContextObject(dc);
    if (!context)
        return CLR_INVALID;
    const COLORREF previous = context->textColor;
    // Only the low 24 bits, the RGB part, are kept; the previous value is returned.
    context->textColor = color & 0x00FFFFFF;
    return previous;
}

COLORREF SetBkColor(HDC dc, COLORREF color)
{
    DeviceContextObject* context = deviceContextObject(dc);
    if (!context)
        return CLR_INVALID;
    const COLORREF previous = context->backgroundColor;
    context->backgroundColor = color & 0x00FFFFFF;
    return previous;
}

int SetBkMode(HDC dc, int mode)
{
    DeviceContextObject* context = deviceContextObject(dc);
    // Any other mode is refused, and the context is left unchanged.
    if (!context || (mode != TRANSPARENT && mode != OPAQUE))
        return 0;
    const int previous = context->backgroundMode;
    context->backgroundMode = mode;
    return previous;
}

UINT SetTextAlign(HDC dc, UINT align)
{
    DeviceContextObject* context = deviceContextObject(dc);
    if (!context)
        return GDI_ERROR;
    const UINT previous = context->textAlign;
    context->textAlign = align;
    return previous;
}

BOOL TextOutW(HDC dc, int x, int y, const WCHAR* text, int count)
{
    DeviceContextObject* context = deviceContextObject(dc);
    // Null text is allowed only with count 0.
    if (!context || (!text && count != 0))
        return FALSE;
    const QString line = textOf(text, count);
    const QFont font = fontOfDc(*context);
    const QFontMetrics metrics(font);
    const int64_t advance = metrics.horizontalAdvance(line);
    const bool updatePosition = (context->textAlign & TA_UPDATECP) != 0;
    // With TA_UPDATECP set, x and y are ignored and the current position is used instead.
    int64_t left = updatePosition ? context->currentPosition.x : x;
    int64_t top = updatePosition ? context->currentPosition.y : y;
    switch (context->textAlign & horizontalAlignMask) {
    // For an advance of 100 at x 50, right alignment starts at -50 and centre alignment at 0.
    case TA_RIGHT: left -= advance; break;
    case TA_CENTER: left -= advance / 2; break;
    default: break;
    }
    switch (context->textAlign & verticalAlignMask) {
    // Baseline alignment moves the cell up by the ascent so that the baseline lies on y.
    case TA_BASELINE: top -= metrics.ascent(); break;
    case TA_BOTTOM: top -= metrics.height(); break;
    default: break;
    }
    // The current position advances only for left alignment, clamped to the 32-bit range.
    if (updatePosition && (context->textAlign & horizontalAlignMask) == TA_LEFT)
        context->currentPosition.x = LONG(std::clamp<int64_t>(context->currentPosition.x + advance, INT32_MIN, INT32_MAX));
    // When no bitmap is selected, the call still succeeds and the position has still moved.
    if (BitmapObject* surface = selectedSurface(dc))
        drawLine(viewOf(*surface), font, line, left, top, context->textColor, context->backgroundMode == OPAQUE,
                 context->backgroundColor, QRect());
    return TRUE;
}

int DrawTextW(HDC dc, const WCHAR* text, int count, RECT* rect, UINT format)
{
    DeviceContextObject* context = deviceContextObject(dc);
    if (!context || !rect || (!text && count != 0))
        return 0;
    QString content = textOf(text, count);
    // Prefixes are stripped before layout, so widths are measured on the text that is shown.
    if (!(format & DT_NOPREFIX))
        content = withoutPrefixes(content);
    const QFont font = fontOfDc(*context);
    const QFontMetrics metrics(font);
    const int64_t boxWidth = int64_t(rect->right) - rect->left;
    // The wrap width is clamped to 0 through longestTextExtent.
    const QStringList lines = layoutLines(content, format, metrics, int(std::clamp<int64_t>(boxWidth, 0, longestTextExtent)));
    const int lineHeight = metrics.height();
    const int64_t totalHeight = int64_t(lineHeight) * lines.size();
    // DT_CALCRECT keeps left and top, stretches right to the widest line and bottom to the total
    // height, and draws nothing.
    if (format & DT_CALCRECT) {
        int widest = 0;
        for (const QString& line : lines)
            widest = std::max(widest, metrics.horizontalAdvance(line));
        rect->right = LONG(std::clamp<int64_t>(int64_t(rect->left) + widest, INT32_MIN, INT32_MAX));
        rect->bottom = LONG(std::clamp<int64_t>(int64_t(rect->top) + totalHeight, INT32_MIN, INT32_MAX));
        return int(std::min<int64_t>(totalHeight, INT32_MAX));
    }
    int64_t top = rect->top;
    if (format & DT_SINGLELINE) {
        if (format & DT_VCENTER)
            top = rect->top + ((int64_t(rect->bottom) - rect->top) - lineHeight) / 2;
        else if (format & DT_BOTTOM)
            top = int64_t(rect->bottom) - lineHeight;
    }
    BitmapObject* surface = selectedSurface(dc);
    // An empty or inverted box gives a null clip; the corner points are inclusive, hence right-1
    // and bottom-1.
    const QRect clip = (format & DT_NOCLIP) || boxWidth <= 0 || rect->bottom <= rect->top
                           ? QRect()
                           : QRect(QPoint(rect->left, rect->top), QPoint(rect->right - 1, rect->bottom - 1));
    // Without DT_NOCLIP an empty box draws nothing but still reports the height.
    if ((format & DT_NOCLIP) == 0 && clip.isNull())
        return int(std::min<int64_t>(totalHeight, INT32_MAX));
    for (const QString& line : lines) {
        const int64_t advance = metrics.horizontalAdvance(line);
        int64_t left = rect->left;
        if (format & DT_CENTER)
            left = rect->left + (boxWidth - advance) / 2;
        else if (format & DT_RIGHT)
            left = int64_t(rect->right) - advance;
        if (surface)
            drawLine(viewOf(*surface), font, line, left, top, context->textColor, context->backgroundMode == OPAQUE,
                     context->backgroundColor, clip);
        // Lines are stacked one line height apart; lines below the box are cut off by the clip.
        top += lineHeight;
    }
    return int(std::min<int64_t>(totalHeight, INT32_MAX));
}

BOOL GetTextExtentPoint32W(HDC dc, const WCHAR* text, int count, SIZE* size)
{
    DeviceContextObject* context = deviceContextObject(dc);
    if (!context || !size || (!text && count != 0))
        return FALSE;
    const QFontMetrics metrics(fontOfDc(*context));
    // cx is the advance of the whole string; cy is one line height even when the text holds line
    // breaks.
    size->cx = metrics.horizontalAdvance(textOf(text, count));
    size->cy = metrics.height();
    return TRUE;
}

namespace {

// One template fills both the wide and the narrow TEXTMETRIC records.
template <class Metrics>
BOOL fillMetrics(HDC dc, Metrics* out)
{
    DeviceContextObject* context = deviceContextObject(dc);
    if (!context || !out)
        return FALSE;
    const QFont font = fontOfDc(*context);
    const QFontMetrics metrics(font);
    FontObject* logical = fontObject(context->font);
    Metrics result{};
    result.tmHeight = metrics.height();
    result.tmAscent = metrics.ascent();
    result.tmDescent = metrics.descent();
    // Internal leading is the line height minus the font's pixel size, floored at 0.
    result.tmInternalLeading = std::max(0, metrics.height() - font.pixelSize());
    result.tmExternalLeading = std::max(0, metrics.leading());
    result.tmAveCharWidth = metrics.averageCharWidth();
    result.tmMaxCharWidth = metrics.maxWidth();
    result.tmWeight = font.weight();
    // Outline fonts have no overhang; synthesised bold or italic is drawn within the advance.
    result.tmOverhang = 0;
    result.tmDigitizedAspectX = 96;
    result.tmDigitizedAspectY = 96;
    result.tmFirstChar = 0x20;
    // The narrow record's one-byte field gets 0xFF, the wide one's 0xFFFF.
    result.tmLastChar = decltype(result.tmLastChar)(sizeof(result.tmLastChar) == 1 ? 0xFF : 0xFFFF);
    result.tmDefaultChar = 0x1F;
    result.tmBreakChar = 0x20;
    result.tmItalic = BYTE(font.italic());
    result.tmUnderlined = BYTE(font.underline());
    result.tmStruckOut = BYTE(font.strikeOut());
    // The charset comes from the logical font when the handle resolves to one, and is 0 otherwise.
    result.tmCharSet = logical ? logical->logical.lfCharSet : 0;
    *out = result;
    return TRUE;
}

} // namespace

BOOL GetTextMetricsW(HDC dc, TEXTMETRICW* metrics)
{
    return fillMetrics(dc, metrics);
}

BOOL GetTextMetricsA(HDC dc, TEXTMETRICA* metrics)
{
    return fillMetrics(dc, metrics);
}

} // namespace winstub
