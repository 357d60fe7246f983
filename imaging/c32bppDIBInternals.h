#pragma once
// The members of c32bppDIB reserved to the image classes (the readers, the writers and the GDI+
// bridge). Only those classes are friends here, so any other caller fails to compile.

#include "imaging/c32bppDIB.h"

class cGDIPlus;
class cPNGparser;
class cGIFparser;
class cBMPparser;
class cICOparser;
class cTGAparser;
class cPNGwriter;

class c32bppDIBInternals {
    friend class c32bppDIB;
    friend class cGDIPlus;
    friend class cPNGparser;
    friend class cGIFparser;
    friend class cBMPparser;
    friend class cICOparser;
    friend class cTGAparser;
    friend class cPNGwriter;
    // Tests of the image library reach the reserved members the same way the image classes do.
    friend class c32bppDIBInternalsTestAccess;

    static void ImageType(c32bppDIB& image, int32_t newCode) { image.ImageType(newCode); }
    static void SetOriginalFormat(c32bppDIB& image, const Bytes& bytes) { image.SetOriginalFormat(bytes); }
    // The CapabilityFlag bits, for the bridge and writers that choose a path by them.
    static uint32_t Capabilities(const c32bppDIB& image) { return image.m_Capabilities; }
};
