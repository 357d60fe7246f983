#pragma once
// ICO and CUR reader: directory, best-entry choice, BMP and PNG entries, icon handles.

#include "imaging/readers/CheckedBytes.h"
#include "platform/wintypes.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class c32bppDIB;

struct IconDirHeader {
    int16_t idReserved = 0;
    int16_t idType = 0;    // 1 icon; any other accepted value is a cursor
    int16_t idCount = 0;
};

struct IconDirEntry {
    uint8_t bWidth = 0;    // 0 = 256
    uint8_t bHeight = 0;   // 0 = 256
    uint8_t bColorCount = 0;
    uint8_t bReserved = 0;
    uint16_t wPlanes = 0;     // the reader's copy: 1 BMP data, 255 PNG data
    uint16_t wBitCount = 0;   // the reader's copy: from the image's own header
    uint32_t dwBytesInRes = 0;
    uint32_t dwImageOffset = 0;   // from the start of the stream
};

class cICOparser {
public:
    // Index runs from 1 to IconCount().
    int32_t Height(int32_t Index) const;
    int32_t Width(int32_t Index) const;
    bool IsIconPNG(int32_t Index) const;
    int32_t bitDepth(int32_t Index) const;
    int32_t IconCount() const;
    // These two read the stream, so they answer only while LoadStream runs (0 otherwise).
    int32_t ColorCount(int32_t Index) const;
    int32_t ColorByteOffset(int32_t Index) const;
    // The array is mutable: the reader patches an entry's header in place, and the loader's kept
    // copy holds the patched bytes.
    bool LoadStream(std::vector<uint8_t>& in, int32_t desiredWidth, int32_t desiredHeight, c32bppDIB* host,
                    int32_t& streamOffset, int32_t& streamLength, int32_t& icoBitDepth,
                    uint32_t* GlobalToken = nullptr);
    bool ConvertstdPicTo32bpp(winstub::HICON& handle, c32bppDIB& host);

private:
    friend struct cICOparserTestAccess;

    // The bytes of the stream (or of a handle's mask); every access outside them throws
    // CheckedBytes::Overrun, which LoadStream turns into the outcome of the step it happened in.
    using StreamView = WritableCheckedBytes;
    // A header that cannot describe its entry.
    struct ParseError {};

    bool validIndex(int32_t Index) const;
    const IconDirEntry& entry(int32_t Index) const { return m_Entries[size_t(Index - 1)]; }
    IconDirEntry& entry(int32_t Index) { return m_Entries[size_t(Index - 1)]; }
    bool ReadDirectory();
    // The colour bits' position, with the header size checked; False when it does not describe
    // the entry.
    bool LocateColorBits(int32_t Index, int64_t& offset) const;
    // Leaves the host without an image when the entry cannot be decoded.
    void DecodeBmpEntry(int32_t Index, c32bppDIB& host);

    int64_t MaskByteOffset(int32_t Index) const;
    int64_t ColorBitsSize(int32_t Index) const;
    int64_t MaskBitsSize(int32_t Index) const;
    // False when the bits it needs lie outside the entry; the host is then left as it was.
    bool ApplyIconTransparency(int32_t Index, c32bppDIB& host);
    int32_t SelectBestEntry(int32_t width, int32_t height, int32_t bitDepth) const;
    bool ValidatePngEntry(int32_t Index);

    IconDirHeader m_Header;
    std::vector<IconDirEntry> m_Entries;
    StreamView m_Stream;
};
