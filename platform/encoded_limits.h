#pragma once
// What a few hundred bytes can and cannot hold: checks the stand-in's decoders make before they
// allocate the image a header declares, so a tiny file that declares a huge image, or makes the
// decoder go over its blocks hundreds of times, is refused before anything its size is allocated.
// The stand-in's decoders use them; the own PNG reader shares the deflate bound.

#include <cstddef>
#include <cstdint>

namespace winstub {

// The most a deflate or zlib stream of deflatedBytes can give out, with any decoder: a match of
// 258 bytes takes two bits at the least (one for its length code, one for its distance). Header,
// Adler value and block headers give nothing and are counted as matches all the same, as are the
// two bytes a last code may read past the end as zeros.
uint64_t largestInflatedBytes(uint64_t deflatedBytes);

// A BMP file, in any header form, whose uncompressed rows (BI_RGB, BI_BITFIELDS,
// BI_ALPHABITFIELDS) cannot all lie in its bytes, or whose rows are a JPEG or PNG stream
// (BI_JPEG, BI_PNG) that is none or fails that format's checks here. Unreadable headers and
// run-length rows are not judged here.
bool bmpRowsMissing(const uint8_t* data, size_t size);

// The most scans a JPEG stream may hold: each scan is a pass over every block of its components,
// however few bytes it carries, so a scan count is how a few kilobytes multiply a decoder's work.
// libjpeg's own decoder tool stops a file at a scan count it is given; this one is well above any
// progression libjpeg's encoder writes (at most six scans a component, ten components) and below
// the hundreds that serve only to repeat the work.
constexpr size_t jpegScanLimit = 100;

// A JPEG stream whose decoding would outgrow what its bytes hold: more scans than jpegScanLimit,
// a frame header cut short, or scan data too short for the 8 x 8 blocks of every component of its
// frame (at the floor of its coding, Huffman or arithmetic). Its markers are read as libjpeg reads
// them, skipping what libjpeg skips, so the judgement holds for libjpeg and for every reader
// built on it (Qt's JPEG reader, libtiff's JPEG strips). Bytes without SOI are not judged; no
// decoder takes them.
bool jpegWorkOutgrowsData(const uint8_t* data, size_t size);

// A TIFF whose first image (the one the decoders read) cannot be made from the bytes of its strips
// or tiles at the floor of its compression: none, PackBits, LZW, Deflate, the CCITT fax codings,
// and JPEG, whose every segment is judged by jpegWorkOutgrowsData as well. Bytes that several
// strips or tiles share are counted once, so strips that all point at one small stream cannot
// make it decode once per strip. A directory this check cannot read, a field given twice, and
// any other compression are refused: what it does not judge is not decoded.
bool tiffDataMissing(const uint8_t* data, size_t size);

// A GIF frame of width x height pixels whose LZW codes cannot fit in the bytes left after its
// descriptor: every code takes 3 bits or more and stands for at most one pixel more than the code
// before it, and never more than the 4096 a full dictionary's longest string holds.
bool gifFrameDataMissing(int64_t width, int64_t height, size_t bytesLeft);

// PNG bytes with a chunk, before IEND, that claims more bytes than follow it: a reader of them
// would allocate for a chunk the file cannot carry. Bytes without the PNG signature are not judged.
bool pngChunkRunsPastEnd(const uint8_t* data, size_t size);

// An icon or cursor file one of whose PNG entries fails pngChunkRunsPastEnd within the bytes its
// directory entry gives it (cut at the end of the file).
bool iconPngEntryRunsPastEnd(const uint8_t* data, size_t size);

// PNG bytes whose image data (the IDAT chunks up to IEND, all together) cannot inflate to the
// filtered rows their header declares, for any colour type, depth and interlace: a decoder would
// make the picture before the data show they cannot fill it. Bytes without the PNG signature or
// without a readable IHDR as their first chunk are not judged.
bool pngImageDataMissing(const uint8_t* data, size_t size);

// An icon or cursor file one of whose PNG entries fails pngImageDataMissing within the bytes its
// directory entry gives it (cut at the end of the file).
bool iconPngEntryDataMissing(const uint8_t* data, size_t size);

} // namespace winstub
