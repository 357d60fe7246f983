#pragma once
// Picture objects in the manner of the platform's IPicture, and the system picture loader that
// makes them from encoded bytes. The loader decides the format from the bytes alone: BMP of every
// depth and compression, JPEG, the first frame of a GIF (as a palettised DIB whose pixel values
// are the frame's palette indexes) and icons. It declines PNG, TIFF, TGA, metafile bytes and
// everything else. Sizes are HIMETRIC (0.01 mm) at 96 dpi, so pixel sizes survive the round trip.

#include "platform/global_memory.h"
#include "platform/ole_guid.h"
#include "platform/wintypes.h"

namespace winstub {

using OLE_HANDLE = HANDLE32;
using OLE_XPOS_HIMETRIC = LONG;
using OLE_YPOS_HIMETRIC = LONG;
using OLE_XSIZE_HIMETRIC = LONG;
using OLE_YSIZE_HIMETRIC = LONG;

constexpr short PICTYPE_UNINITIALIZED = -1;
constexpr short PICTYPE_NONE = 0;
constexpr short PICTYPE_BITMAP = 1;
constexpr short PICTYPE_METAFILE = 2;
constexpr short PICTYPE_ICON = 3;
constexpr short PICTYPE_ENHMETAFILE = 4;

constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
constexpr HRESULT CTL_E_INVALIDPICTURE = static_cast<HRESULT>(0x800A01E1u);

// {7BF80980-BF32-101A-8BBB-00AA00300CAB}
extern const IID IID_IPicture;

class IPicture {
public:
    virtual uint32_t AddRef() = 0;
    virtual uint32_t Release() = 0;
    virtual HRESULT get_Handle(OLE_HANDLE* handle) = 0;
    virtual HRESULT get_Type(short* type) = 0;
    virtual HRESULT get_Width(OLE_XSIZE_HIMETRIC* width) = 0;
    virtual HRESULT get_Height(OLE_YSIZE_HIMETRIC* height) = 0;
    // Draws the source rectangle (HIMETRIC, y counted upwards from the bottom edge, so
    // (0, Height, Width, -Height) is the whole picture upright) into (x, y, cx, cy) of the DC,
    // stretching as needed. Bitmaps and icons are drawn GDI-style: the fourth byte of the pixels
    // written into a 32-bpp surface is 0.
    virtual HRESULT Render(HDC dc, LONG x, LONG y, LONG cx, LONG cy, OLE_XPOS_HIMETRIC xSrc,
                           OLE_YPOS_HIMETRIC ySrc, OLE_XSIZE_HIMETRIC cxSrc,
                           OLE_YSIZE_HIMETRIC cySrc, const RECT* bounds) = 0;

    // The properties as the system's code reads them.
    short Type();
    OLE_HANDLE Handle();
    OLE_XSIZE_HIMETRIC Width();
    OLE_YSIZE_HIMETRIC Height();

protected:
    virtual ~IPicture() = default;
};

// The system's picture variables: one reference held, released with the variable.
class IPicturePtr {
public:
    IPicturePtr() = default;
    // Takes over a reference the caller already holds (as the loader's out parameters give).
    static IPicturePtr adopt(IPicture* picture);
    IPicturePtr(const IPicturePtr& other);
    IPicturePtr(IPicturePtr&& other) noexcept;
    IPicturePtr& operator=(IPicturePtr other) noexcept;
    ~IPicturePtr();

    IPicture* get() const { return m_picture; }
    IPicture* operator->() const { return m_picture; }
    explicit operator bool() const { return m_picture != nullptr; }
    void reset();

private:
    IPicture* m_picture = nullptr;
};

using StdPicture = IPicture;

// 16 bytes: size, type, then the handle of that type; the fourth field is the bitmap's palette or
// the metafile's extent, which this stand-in does not need (a recorded metafile knows its size).
struct PICTDESC {
    UINT cbSizeofstruct = 16;
    UINT picType = UINT(PICTYPE_NONE);
    HANDLE32 handle = 0;
    DWORD reserved = 0;
};
static_assert(sizeof(PICTDESC) == 16);

// Reads the stream from its current position (size 0: to its end) and decodes the bytes.
// S_OK and a picture that owns its handle; CTL_E_INVALIDPICTURE for bytes it does not decode
// (also pictures above the pixel-memory cap); E_NOINTERFACE for an interface other than IPicture.
HRESULT OleLoadPicture(IStream* stream, LONG size, BOOL runMode, const IID& iid, void** picture);
// A picture over an existing handle of the given type; with own FALSE releasing the picture
// leaves the handle with its owner. PICTYPE_NONE gives an empty picture (Type 0).
HRESULT OleCreatePictureIndirect(const PICTDESC* description, const IID& iid, BOOL own,
                                 void** picture);

// Not a call of the platform: the stand-in's road for a loaded photo. Draws a bitmap picture whole,
// upright and at its own size into the 32-bpp surface selected into dc with every fourth byte
// 255, which is what Render followed by setting every fourth byte to 255 gives, in one pass; a
// JPEG is decoded straight into the surface's rows. S_OK when drawn, S_FALSE where the picture or
// the surface is of another kind (the caller then renders), E_FAIL when the picture's bytes do not
// decode; the surface's pixels are then undefined.
HRESULT RenderPictureOpaque(IPicture* picture, HDC dc);

} // namespace winstub
