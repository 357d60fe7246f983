#pragma once
// The picture loader's JPEG decodes. Internal to platform/.

#include "platform/wintypes.h"

#include <cstddef>
#include <cstdint>

namespace winstub {

class BitmapObject;

// The size the header declares (False when libjpeg or the size checks refuse it), the bitmap a
// JPEG picture's handle shows, and the pixels straight into a 32-bpp surface of the same size with
// every fourth byte 255.
bool readJpegSize(const uint8_t* data, size_t size, int32_t& width, int32_t& height);
HBITMAP decodeJpegBitmap(const uint8_t* data, size_t size);
bool decodeJpegOpaqueInto(const uint8_t* data, size_t size, BitmapObject& surface);

} // namespace winstub
