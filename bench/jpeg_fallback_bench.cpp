// A 6000 x 4000 JPEG photo through the BMP reader's fallback to the system picture loader (decode,
// picture object, drawing into the host, alpha fill) against a plain libjpeg-turbo decode of the
// same bytes to BGRX, into a fresh buffer as a program decoding a photo does, and into a reused one
// (decoding alone). The fallback draws into its host in row bands, so every pair also runs on one CPU.

#include "bench/PairedRuns.h"
#include "imaging/c32bppDIB.h"
#include "imaging/readers/cBMPparser.h"
#include "platform/image_memory.h"
#include "tools/support/jpeg_reference.h"

#include <QGuiApplication>

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace {

constexpr int photoWidth = 6000;
constexpr int photoHeight = 4000;

// Smooth light with sensor-like noise, so the entropy is that of a photo rather than a test card.
const std::vector<uint8_t>& photo()
{
    static const std::vector<uint8_t> bytes = [] {
        uint32_t noise = 12345;
        return jpegreference::encode(photoWidth, photoHeight, 3, 90, false, [&](int y, uint8_t* row) {
            for (int x = 0; x < photoWidth; ++x) {
                noise = noise * 1664525u + 1013904223u;
                const int grain = int(noise >> 28) - 8;
                auto clamp = [](int v) { return uint8_t(v < 0 ? 0 : v > 255 ? 255 : v); };
                row[size_t(x) * 3] = clamp(60 + x * 150 / photoWidth + grain);
                row[size_t(x) * 3 + 1] = clamp(90 + y * 120 / photoHeight + grain);
                row[size_t(x) * 3 + 2] = clamp(200 - (x + y) * 120 / (photoWidth + photoHeight) + grain);
            }
        });
    }();
    return bytes;
}

void loadThroughFallback(const std::vector<uint8_t>& bytes)
{
    c32bppDIB host;
    cBMPparser parser;
    if (!parser.LoadStream(bytes, host, 0, int32_t(bytes.size())) || host.Width() != photoWidth)
        throw std::runtime_error("the photo did not load");
}

void decodeToBgrx(const std::vector<uint8_t>& bytes, uint8_t* pixels)
{
    if (!jpegreference::decodeInto(bytes.data(), bytes.size(), JCS_EXT_BGRX, [=](int, int, int) { return pixels; }))
        throw std::runtime_error("libjpeg refused the photo");
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication application(argc, argv);
    const std::vector<uint8_t>& bytes = photo();
    const std::string threads = "ours up to " + pairedruns::rowBandThreads() + " threads, libjpeg 1";
    const pairedruns::Side ours{[&] { loadThroughFallback(bytes); }};
    // A program decoding a photo: a fresh output buffer each time, of the kind the fallback's images get.
    const pairedruns::Side freshBuffer{[&] {
        const auto pixels = winstub::ImageMemory::allocate(size_t(photoWidth) * photoHeight * 4,
                                                           winstub::ImageMemory::Uninitialized);
        decodeToBgrx(bytes, pixels.data());
    }};
    pairedruns::runBothWays(
        {"jpeg_fallback_vs_libjpeg", ours, freshBuffer, {}, pairedruns::usualRepetitions, 60, threads});
    // Decoding alone: the output allocated and touched once, outside the timing, while the fallback
    // still makes its picture and its image every time.
    const auto reused = winstub::ImageMemory::allocate(size_t(photoWidth) * photoHeight * 4,
                                                       winstub::ImageMemory::Uninitialized);
    std::memset(reused.data(), 1, reused.size());
    pairedruns::runBothWays({"jpeg_fallback_vs_libjpeg_decode_only", ours,
                             {[&] { decodeToBgrx(bytes, reused.data()); }}, {}, pairedruns::usualRepetitions, 60,
                             threads});
    return 0;
}
