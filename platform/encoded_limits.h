#pragma once
// What a few hundred bytes can and cannot hold: checks the stand-in's decoders make before they
// allocate the image a header declares, so a tiny file that declares a huge image is refused
// before anything its size is allocated. The stand-in's decoders use them; the own PNG reader
// shares the deflate bound.

#include <cstddef>
#include <cstdint>

namespace winstub {

// The most a deflate or zlib stream of deflatedBytes can give out, with any decoder: a match of
// 258 bytes takes two bits at the least (one for its length code, one for its distance). Header,
// Adler value and block headers give nothing and are counted as matches all the same, as are the
// two bytes a last code may read past the end as zeros.
uint64_t largestInflatedBytes(uint64_t deflatedBytes);

// A BMP file, in any header form, whose uncompressed rows (BI_RGB, BI_BITFIELDS,
// BI_ALPHABITFIELDS) cannot all lie in its bytes. Unreadable headers and compressed rows are not
// judged here.
bool bmpRowsMissing(const uint8_t* data, size_t size);

// A Huffman-coded JPEG whose bytes cannot hold one bit for every 8 x 8 block of every one of its
// components: each block is coded in some scan (a progressive file's first DC scans alone give
// every block a code of at least a bit), so a file that leaves a component out or stops before
// its blocks cannot make the picture it declares. Arithmetic-coded and unreadable headers are not
// judged here; the decoder refuses the latter itself.
bool jpegBlocksMissing(const uint8_t* data, size_t size);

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
