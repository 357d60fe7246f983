#pragma once
// The GDI+ encoders (PNG and JPEG) and decoders (BMP, GIF, JPEG, PNG, TIFF, ICO).

#include "platform/gdiplus_types.h"

#include <string>

namespace winstub {

class IStream;

GpStatus GdipGetImageEncodersSize(UINT* count, UINT* size);
// size must be the one GdipGetImageEncodersSize gave; the records' strings stay valid for the
// life of the process.
GpStatus GdipGetImageEncoders(UINT count, UINT size, ImageCodecInfo* encoders);

// The picture is encoded as the image presents it. PNG keeps straight alpha; JPEG is the colours
// over black, alpha ignored, at the EncoderQuality parameter's quality (0..100) when given. The
// quality used is recorded in the call log. A file is written whole or not at all: when a write,
// the flush or the close fails the status is Win32Error and an existing file stays as it was.
GpStatus GdipSaveImageToFile(GpImage image, const std::string& utf8Name, const CLSID* encoder,
                             const EncoderParameters* parameters);
GpStatus GdipSaveImageToStream(GpImage image, IStream* stream, const CLSID* encoder,
                               const EncoderParameters* parameters);

// The format is told from the bytes, never from a name; EXIF orientation is not applied and no
// size limit below the pixel-memory cap applies. The result holds premultiplied ARGB; 0 on
// failure. A stream is read from its current position to its end.
// A JPEG's header is read here and its pixels at their first use (a thumbnail-sized draw decodes
// only a reduced scale of them); pixels that fail to decode after a sound header fail that use
// with the status the load gives for an unreadable picture. A PNG file likewise: its header and
// chunk lengths are read here, its pixels from the file, which stays open while the image lives,
// at their first use.
GpStatus GdipLoadImageFromFile(const std::string& utf8Name, GpImage* image);
GpStatus GdipLoadImageFromStream(IStream* stream, GpImage* image);

} // namespace winstub
