/*
 * Wraps a recorded QPicture and its pixel frame in a MetafileObject owned by the shared handle
 * table, under either the enhanced or the plain metafile kind, and removes it again by handle and
 * kind.
 */
#include "platform/metafile_recording.h"

#include "platform/picture_objects.h"

namespace winstub {

MetafileObject* metafileObject(HANDLE32 handle, ObjectKind kind)
{
    // The object is looked up under the kind the caller expects.
    return HandleTable::instance().get<MetafileObject>(handle, kind);
}

static HANDLE32 record(const QPicture& drawing, int width, int height, ObjectKind kind)
{
    // A zero or negative width or height gives handle 0 and adds nothing to the table.
    if (width <= 0 || height <= 0)
        return 0;
    auto metafile = std::make_unique<MetafileObject>();
    metafile->drawing = drawing;
    metafile->width = width;
    metafile->height = height;
    return HandleTable::instance().add(kind, std::move(metafile));
}

HENHMETAFILE recordEnhMetafile(const QPicture& drawing, int width, int height)
{
    return record(drawing, width, height, ObjectKind::EnhMetafile);
}

HMETAFILE recordMetafile(const QPicture& drawing, int width, int height)
{
    return record(drawing, width, height, ObjectKind::Metafile);
}

BOOL DeleteEnhMetaFile(HENHMETAFILE metafile)
{
    return HandleTable::instance().remove(metafile, ObjectKind::EnhMetafile) ? TRUE : FALSE;
}

BOOL DeleteMetaFile(HMETAFILE metafile)
{
    return HandleTable::instance().remove(metafile, ObjectKind::Metafile) ? TRUE : FALSE;
}

} // namespace winstub
