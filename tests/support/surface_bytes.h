#pragma once
// The bytes of a picture box's drawing surface, every row in full, the unused fourth byte included.

#include "forms/PictureBox.h"

#include <QByteArray>

namespace picturebytes {

inline QByteArray surfaceBytes(forms::PictureBox& box)
{
    forms::DrawingSurface& surface = box.surface();
    return QByteArray(reinterpret_cast<const char*>(surface.bits()), qsizetype(surface.stride()) * surface.height());
}

} // namespace picturebytes
