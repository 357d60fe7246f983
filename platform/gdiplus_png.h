#pragma once
// The GDI+ decoder for PNG. Internal to platform/: the codec unit calls it for bytes whose
// signature says PNG.

#include "platform/gdiplus_types.h"

#include <QByteArray>
#include <QImage>
#include <QSize>

#include <cstddef>
#include <cstdint>

class QFile;

namespace winstub {

// Every colour type, bit depth, interlace and transparency form the format allows, as the
// platform decodes them: 16-bit samples rounded to 8 bits, transparency keys compared on whole
// samples, no gamma applied. The result holds premultiplied ARGB. A picture larger than the
// pixel-memory cap is refused before any pixel memory is taken; damaged data fails with
// OutOfMemory, the status the platform gives for a picture it cannot decode.
GpStatus decodePngPicture(const QByteArray& bytes, QImage& result);

// A PNG file is decoded from the file itself, a piece at a time, so it is never held whole. Its
// header is read first: the size it announces, refused as decodePngPicture refuses it (too large
// for the cap, image data that cannot fill the rows), the file left at its start.
GpStatus readPngFileHeader(QFile& file, QSize& size);
// The file's picture as a new image, as decodePngPicture gives it; the file read from its start.
GpStatus decodePngFile(QFile& file, QImage& result);

// Where the rows of a decode go: row y of the picture (0 = its top) at first + y * stride, each
// reversed left to right when mirrored, and cleared before the decode writes it when its bytes
// are still unset. The rows hold width x 4 bytes of premultiplied ARGB.
struct PngRowPlacement {
    uint8_t* first;
    ptrdiff_t stride;
    bool mirrored;
    bool clear;
};
// The file's picture straight into rows placed so: nothing the picture's size is allocated. A
// picture of another size than expected fails before a row is written.
GpStatus decodePngFileInto(QFile& file, QSize expected, const PngRowPlacement& placement);

} // namespace winstub
