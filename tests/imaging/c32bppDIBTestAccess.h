#pragma once
// The one definition of the image library's test access to the members reserved to the image
// classes; every test unit that needs them includes this header.

#include "imaging/c32bppDIB.h"
#include "imaging/c32bppDIBInternals.h"

class c32bppDIBInternalsTestAccess {
public:
    static uint32_t capabilities(const c32bppDIB& image) { return c32bppDIBInternals::Capabilities(image); }
    static void setImageType(c32bppDIB& image, int32_t code) { c32bppDIBInternals::ImageType(image, code); }
    static void setOriginalFormat(c32bppDIB& image, const Bytes& bytes)
    {
        c32bppDIBInternals::SetOriginalFormat(image, bytes);
    }
};
