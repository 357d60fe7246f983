#pragma once
// Saves an image with every writer (BMP, PNG, TGA in each of its forms) into byte arrays, loads
// each result again through the central loader and checks it against the first image within the
// rules the formats state:
// - a 24-bit BMP, an opaque TGA and a reduced TGA keep the colours and come back opaque;
// - a 32-bit BMP and a premultiplied TGA keep the stored bytes, which the readers classify again
//   (all alpha 0 or all 255: opaque; a colour above its alpha, or a transparent pixel with colour
//   before a visible one: straight, and premultiplied on loading);
// - a straight-alpha TGA holds c * 255 / a, classified the same way on loading;
// - PNG holds straight colour: alpha comes back exactly, a transparent pixel as 0, 0, 0, 0, and a
//   partly transparent colour may lose one to the two truncating divisions.
// A save that fails, a load that fails or a pixel outside these rules aborts the process, which
// the fuzzer reports. The caller runs with GDI+ off and zlib present, so that the PNG writer and
// reader are the library's own.

#include "imaging/ByteArray.h"
#include "imaging/c32bppDIB.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace roundtrip {

// PNG compresses at level 9: the round trip stays with images a run can afford many times.
constexpr int64_t maximumPixels = int64_t(1) << 16;
// The TGA header holds 16-bit sizes, and the writer refuses anything larger.
constexpr int32_t maximumTgaSide = 0xFFFF;

using Pixels = std::vector<uint8_t>;   // blue, green, red, alpha; bottom row first

inline Pixels pixelsOf(const c32bppDIB& image)
{
    const uint8_t* bits = image.BitsPointer();
    return Pixels(bits, bits + size_t(image.scanWidth()) * size_t(image.Height()));
}

[[noreturn]] inline void fail(const char* writer, const char* what, size_t at = 0)
{
    std::fprintf(stderr, "round trip through %s: %s (byte %zu)\n", writer, what, at);
    std::abort();
}

inline Pixels opaque(Pixels pixels)
{
    for (size_t i = 3; i < pixels.size(); i += 4)
        pixels[i] = 255;
    return pixels;
}

// c * 255 / a, as the writers store a partly transparent colour; a transparent pixel is 0.
inline Pixels straight(Pixels pixels)
{
    for (size_t i = 0; i < pixels.size(); i += 4) {
        const unsigned a = pixels[i + 3];
        if (a == 0) {
            pixels[i] = pixels[i + 1] = pixels[i + 2] = 0;
        } else if (a < 255) {
            for (size_t c = 0; c < 3; ++c)
                pixels[i + c] = uint8_t(pixels[i + c] * 255u / a);
        }
    }
    return pixels;
}

// What the BMP and TGA readers make of 32-bit pixels: the alpha classification of the readers.
inline Pixels classified(Pixels pixels)
{
    size_t transparent = 0, solid = 0;
    int state = 0;   // 1: a coloured transparent pixel seen; 2: proven straight
    for (size_t i = 0; i < pixels.size() && state != 2; i += 4) {
        const uint8_t a = pixels[i + 3];
        const bool coloured = pixels[i] || pixels[i + 1] || pixels[i + 2];
        if (a == 0) {
            state = state == 0 && coloured ? 1 : state;
            ++transparent;
        } else if (a == 255) {
            state = state == 1 ? 2 : state;
            ++solid;
        } else if (state == 1 || pixels[i] > a || pixels[i + 1] > a || pixels[i + 2] > a) {
            state = 2;
        }
    }
    const size_t count = pixels.size() / 4;
    if (transparent == count || solid == count)
        return opaque(std::move(pixels));
    if (state == 0)
        return pixels;
    for (size_t i = 0; i < pixels.size(); i += 4) {
        const unsigned a = pixels[i + 3];
        for (size_t c = 0; c < 3; ++c)
            pixels[i + c] = a == 0 ? 0 : uint8_t(pixels[i + c] * a / 255u);
    }
    return pixels;
}

inline Pixels reload(const char* writer, const Bytes& encoded, int32_t width, int32_t height)
{
    ByteArray bytes(encoded);
    c32bppDIB again;
    if (!again.LoadPicture_Stream(bytes) || !again.Handle())
        fail(writer, "the saved bytes do not load");
    if (again.Width() != width || again.Height() != height)
        fail(writer, "the size changed");
    return pixelsOf(again);
}

inline void expectExact(const char* writer, const Pixels& got, const Pixels& expected)
{
    for (size_t i = 0; i < expected.size(); ++i)
        if (got[i] != expected[i])
            fail(writer, "a byte changed", i);
}

// Straight colour through PNG: the alpha exact, a colour at most one below the first image's.
inline void expectPng(const Pixels& got, const Pixels& first, bool alpha)
{
    for (size_t i = 0; i < first.size(); i += 4) {
        const uint8_t a = alpha ? first[i + 3] : 255;
        if (got[i + 3] != a)
            fail("PNG", "an alpha byte changed", i + 3);
        for (size_t c = 0; c < 3; ++c) {
            const int expected = a == 0 ? 0 : first[i + c];
            const int slack = a == 0 || a == 255 ? 0 : 1;
            if (got[i + c] > expected || got[i + c] < expected - slack)
                fail("PNG", "a colour changed beyond the rounding", i + c);
        }
    }
}

// The writers' options for one image come from one byte: bit 0 compresses the TGA, bit 1 asks
// for its reduction, bit 2 allows premultiplied TGA pixels.
inline void check(c32bppDIB& image, uint8_t options)
{
    if (!image.Handle() || int64_t(image.Width()) * image.Height() > maximumPixels)
        return;
    const int32_t width = image.Width();
    const int32_t height = image.Height();
    const bool alpha = image.Alpha();
    const Pixels first = pixelsOf(image);

    Bytes bmp;
    if (!image.SaveToStream(bmp))
        fail("BMP", "the save failed");
    expectExact("BMP", reload("BMP", bmp, width, height), alpha ? classified(first) : opaque(first));

    Bytes png;
    if (!image.SaveToStream_PNG(png))
        fail("PNG", "the save failed");
    expectPng(reload("PNG", png, width, height), first, alpha);

    const bool compress = options & 1;
    const bool reduce = options & 2;
    const bool premultiplied = options & 4;
    Bytes tga;
    const bool saved = image.SaveToStream_TGA(tga, compress, reduce, premultiplied);
    if (width > maximumTgaSide || height > maximumTgaSide) {
        if (saved)
            fail("TGA", "a size its header cannot hold was saved");
        return;
    }
    if (!saved)
        fail("TGA", "the save failed");
    const Pixels expected = !alpha ? opaque(first) : premultiplied ? classified(first) : classified(straight(first));
    expectExact("TGA", reload("TGA", tga, width, height), expected);
}

} // namespace roundtrip
