// Members whose behaviour arrives with later units. Each answers with its failure value so the
// library links and callers take their failure path; the unit that builds a member removes its
// body from here.

#include "imaging/c32bppDIB.h"

bool c32bppDIB::LoadPicture_File(const std::string&, int32_t, int32_t, bool, int32_t) { return false; }
bool c32bppDIB::LoadPicture_Stream(ByteArray&, int32_t, int32_t, int32_t, int32_t, bool, int32_t) { return false; }
bool c32bppDIB::LoadPicture_Resource(const ResRef&, const ResKind&, const ResourceModule*, int32_t, int32_t,
                                     int32_t, int32_t, int32_t)
{
    return false;
}
bool c32bppDIB::LoadPicture_StdPicture(winstub::IPicture*) { return false; }
bool c32bppDIB::LoadPicture_ByHandle(uint32_t) { return false; }
bool c32bppDIB::LoadPicture_ClipBoard() { return false; }
bool c32bppDIB::LoadPicture_FromOrignalFormat(int32_t, int32_t, int32_t) { return false; }
void c32bppDIB::ScaleImage(int32_t, int32_t, int32_t&, int32_t&, int32_t) {}
void c32bppDIB::CopyImageTo(std::shared_ptr<c32bppDIB>&, int32_t, int32_t, bool) {}
bool c32bppDIB::Render(winstub::HDC, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                       int32_t, bool, bool, c32bppDIB*, int32_t, float, float, bool)
{
    return false;
}

bool c32bppDIB::RenderRotated(winstub::HDC, float, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                              int32_t, int32_t, c32bppDIB*, int32_t, float)
{
    return false;
}
bool c32bppDIB::LoadPicture_Common(winstub::FileHandle, const std::string&, Bytes&, int32_t&, int32_t&, int32_t&,
                                   int32_t&, bool, int32_t&)
{
    return false;
}
bool c32bppDIB::ResampleImage(Bytes&, Bytes&, c32bppDIB*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                              int32_t&, int32_t&, float&)
{
    return false;
}
void c32bppDIB::ApplyLightAdjustment(const c32bppDIB*, float, Bytes&, int32_t&, int32_t&, int32_t, int32_t) {}
bool c32bppDIB::MirrorImageBits(int32_t&, int32_t&, int32_t, int32_t, int32_t&, int32_t&, Bytes&, c32bppDIB*,
                                float&)
{
    return false;
}
bool c32bppDIB::SoftwareAlphaBlend(winstub::HDC, Bytes&, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                                   int32_t, c32bppDIB*, int32_t, float)
{
    return false;
}
