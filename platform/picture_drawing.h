#pragma once
// Drawing a bitmap or a recorded drawing into the DIB section selected into a DC, as the picture
// objects' Render does it. Internal to platform/.

#include "platform/wintypes.h"

#include <cstdint>
#include <vector>

namespace winstub {

class BitmapObject;
class MetafileObject;

// One device row of any bitmap as 0x00RRGGBB values; a pixel with the transparent palette index
// comes out as transparentPixel.
constexpr uint32_t transparentPixel = 0x01000000u;
void fetchBitmapRow(const BitmapObject& bitmap, int32_t deviceRow, int transparentIndex,
                    std::vector<uint32_t>& out);

// A surface the pictures draw into: 32 or 24 bits per pixel.
bool drawableSurface(const BitmapObject* surface);

// The source rectangle (sx, sy, sw, sh, in source pixels) of a bitmap stretched into (x, y, cx, cy)
// of the surface (device coordinates); pixels with the transparent palette index are left alone.
void stretchBitmap(BitmapObject& surface, const BitmapObject& source, int x, int y, int cx, int cy,
                   double sx, double sy, double sw, double sh, int transparentIndex);

// The source rectangle of a recorded drawing played into (x, y, cx, cy) of the surface.
void playMetafile(BitmapObject& surface, const MetafileObject& metafile, int x, int y, int cx, int cy,
                  double sx, double sy, double sw, double sh);

} // namespace winstub
