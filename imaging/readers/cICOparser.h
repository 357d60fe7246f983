#pragma once
// ICO and CUR reader: directory, best-entry choice, BMP and PNG entries, icon handles.

#include "platform/wintypes.h"

#include <cstdint>
#include <vector>

class c32bppDIB;

class cICOparser {
public:
    // The array is mutable: the reader patches an entry's header in place, and the loader's kept
    // copy holds the patched bytes.
    bool LoadStream(std::vector<uint8_t>& in, int32_t desiredWidth, int32_t desiredHeight, c32bppDIB* host,
                    int32_t& streamOffset, int32_t& streamLength, int32_t& icoBitDepth,
                    uint32_t* GlobalToken = nullptr);
    bool ConvertstdPicTo32bpp(winstub::HICON& handle, c32bppDIB& host);
};
