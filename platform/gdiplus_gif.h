#pragma once
// The GDI+ decoder for GIF: giflib itself, writing the first frame straight into the picture.
// Internal to platform/: the codec unit calls it for bytes whose signature says GIF.

#include "platform/gdiplus_types.h"

#include <QByteArray>
#include <QImage>
#include <QSize>

namespace winstub {

// The size of the picture the first frame is decoded into: the logical screen, grown to hold
// the frame. False when there is no frame to reach, or its codes cannot fill it
// (gifFrameDataMissing); nothing its size is allocated.
bool readGifCanvasSize(const QByteArray& bytes, QSize& size);

// The first frame on its canvas as premultiplied ARGB. Around the frame the canvas is
// transparent when the frame has a transparent index, else the background colour; pixels with
// the transparent index are transparent. A frame whose codes stop early keeps the rows decoded
// until then, the rest showing the canvas. Each pixel is written once, and a transparent canvas
// is memory the kernel gives zeroed, so a small frame on a large screen costs the frame's pixels.
GpStatus decodeGifPicture(const QByteArray& bytes, QImage& result);

} // namespace winstub
