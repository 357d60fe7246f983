#pragma once
// RLE8 and RLE4 BMP files, decoded here rather than by Qt's reader for both the picture loader
// and GDI+: the runs go straight into the caller's 32-bit rows, which start zeroed, so the work is
// that of the pixels the runs produce, and every pixel a cut stream, a delta or an early end of
// bitmap skips keeps the 0 (transparent black) the platform gives it. Internal to platform/.

#include "platform/bmp_header.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>

namespace winstub {

// The header of a run-length BMP; none for any other bytes.
std::optional<BmpHeader> runLengthBmpHeader(const uint8_t* data, size_t size);

// Decodes the runs into width x |height| pixels: rowAt(y) gives image row y (0 the top row) as
// zeroed 0xAARRGGBB words, and every pixel a run writes is its colour with writtenAlpha in the top
// byte. False, with the rows partly written, for a file the platform refuses (a depth that does
// not match its compression, rows stored top-down, runs that would begin past the bytes). The table
// and the start of the runs are read as for every indexed BMP (bmp_indexed.h).
bool decodeRunLengthBmp(const BmpHeader& header, const uint8_t* data, size_t size,
                        const std::function<uint32_t*(int32_t)>& rowAt, uint8_t writtenAlpha);

} // namespace winstub
