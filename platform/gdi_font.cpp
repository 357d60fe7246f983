#include "platform/gdi_objects.h"

#include <cstring>

namespace winstub {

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
    for (int i = 0; i < LF_FACESIZE - 1 && font.logical.lfFaceName[i]; ++i)
        record.lfFaceName[i] = font.logical.lfFaceName[i] < 0x80 ? char(font.logical.lfFaceName[i]) : '?';
    std::memcpy(out, &record, sizeof(record));
    return int(sizeof(record));
}

} // namespace winstub
