#pragma once
// The GDI+ decoder for PNG. Internal to platform/: the codec unit calls it for bytes whose
// signature says PNG.

#include "platform/gdiplus_types.h"

#include <QByteArray>
#include <QImage>

namespace winstub {

// Every colour type, bit depth, interlace and transparency form the format allows, as the
// platform decodes them: 16-bit samples rounded to 8 bits, transparency keys compared on whole
// samples, no gamma applied. The result holds premultiplied ARGB. A picture larger than the
// pixel-memory cap is refused before any pixel memory is taken; damaged data fails with
// OutOfMemory, the status the platform gives for a picture it cannot decode.
GpStatus decodePngPicture(const QByteArray& bytes, QImage& result);

} // namespace winstub
