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

bool c32bppDIB::LoadPicture_Common(winstub::FileHandle, const std::string&, Bytes&, int32_t&, int32_t&, int32_t&,
                                   int32_t&, bool, int32_t&)
{
    return false;
}
