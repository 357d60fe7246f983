#pragma once
// The metafile stand-in: a recorded drawing behind a metafile or enhanced-metafile handle
// (GetObjectType 9 or 13), drawn by picture Render. Metafile bytes themselves are not decoded on
// Linux; metafiles come into being only through these calls (tests, the application's clipboard).

#include "platform/wintypes.h"

#include <QPicture>

namespace winstub {

// The drawing in pixel coordinates, its frame (0, 0, width, height). 0 for an empty frame.
HENHMETAFILE recordEnhMetafile(const QPicture& drawing, int width, int height);
HMETAFILE recordMetafile(const QPicture& drawing, int width, int height);
BOOL DeleteEnhMetaFile(HENHMETAFILE metafile);
BOOL DeleteMetaFile(HMETAFILE metafile);

} // namespace winstub
