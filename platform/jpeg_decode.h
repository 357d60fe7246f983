#pragma once
// The picture loader's JPEG decodes. Internal to platform/.

#include "platform/wintypes.h"

#include <cstddef>
#include <cstdint>

namespace winstub {

class BitmapObject;

// The size the header declares (False when libjpeg or the size checks refuse it, also when the
// picture and libjpeg's working memory would not fit under the cap together), the bitmap a
// JPEG picture's handle shows, and the pixels straight into a 32-bpp surface of the same size with
// every fourth byte 255.
bool readJpegSize(const uint8_t* data, size_t size, int32_t& width, int32_t& height);
HBITMAP decodeJpegBitmap(const uint8_t* data, size_t size);
bool decodeJpegOpaqueInto(const uint8_t* data, size_t size, BitmapObject& surface);

// The bytes libjpeg holds beside the picture while it decodes these bytes, at any scale: the
// whole-image coefficient arrays of a progressive or multi-scan JPEG; 0 for a single interleaved
// scan and for bytes whose header does not read.
uint64_t jpegCoefficientBytes(const uint8_t* data, size_t size);

} // namespace winstub
