#pragma once
// ICO and CUR reader: directory, best-entry choice, BMP and PNG entries, icon handles.

#include "platform/wintypes.h"

#include <cstdint>
#include <vector>

class c32bppDIB;

class cICOparser {
public:
    // Entries are numbered from 1; an index outside the directory reads 0. A width or height byte
    // of 0 reads as 256.
    int32_t Height(int32_t Index);
    int32_t Width(int32_t Index);
    int32_t bitDepth(int32_t Index);
    int32_t IconCount();
    // The array is mutable: the reader patches an entry's header in place, and the loader's kept
    // copy holds the patched bytes.
    bool LoadStream(std::vector<uint8_t>& in, int32_t desiredWidth, int32_t desiredHeight, c32bppDIB* host,
                    int32_t& streamOffset, int32_t& streamLength, int32_t& icoBitDepth,
                    uint32_t* GlobalToken = nullptr);
    bool ConvertstdPicTo32bpp(winstub::HICON& handle, c32bppDIB& host);
};
