#pragma once
// libpng's input and output functions over byte vectors, shared by the reader and writer fixtures.

#include <cstdint>
#include <cstring>
#include <vector>

#include <png.h>

namespace pngreference {

// png_set_read_fn's source: the bytes and how far libpng has read.
struct ReadSource {
    const std::vector<uint8_t>* bytes;
    size_t position;
};

inline void readFromVector(png_structp png, png_bytep data, png_size_t length)
{
    auto* source = static_cast<ReadSource*>(png_get_io_ptr(png));
    if (source->position + length > source->bytes->size())
        png_error(png, "read past the end");
    std::memcpy(data, source->bytes->data() + source->position, length);
    source->position += length;
}

// png_set_write_fn's output function; the io pointer is the std::vector<uint8_t> to append to.
inline void writeToVector(png_structp png, png_bytep data, png_size_t length)
{
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

} // namespace pngreference
