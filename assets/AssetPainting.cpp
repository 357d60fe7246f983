/*
 * Builds fonts in the installed CJK family, raising any size below one pixel to one.
 */
#include "assets/AssetPainting.h"

#include "platform/gdi_font.h"

namespace AssetPainting {

QFont chineseFont(double pixelSize, bool bold)
{
    QFont font(QString::fromUtf8(winstub::installedCjkFamily));
    font.setPixelSize(std::max(1, int(pixelSize)));
    font.setBold(bold);
    font.setStyleStrategy(QFont::PreferAntialias);
    return font;
}

} // namespace AssetPainting
