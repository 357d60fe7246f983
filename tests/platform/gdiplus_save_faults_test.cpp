/*
 * Saves one 6 × 4 bitmap through the PNG and JPEG encoder CLSIDs under
 * diskfaults::expectWholeOrNothing. Each save targets a file in a per-process temp folder. Any
 * bytes written must load with Qt as an image of the full 6 × 4 size.
 */
#include "platform/gdiplus_codec.h"
#include "platform/gdiplus_image.h"
#include "platform/ole_guid.h"
#include "support/disk_faults.h"
#include "support/gdiplus_fixtures.h"

#include <QImage>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace winstub;

// The GDI+ encoder's file output, for both of its formats, under every disk fault.
TEST(GdiplusSaveFaults, TheEncoderWritesAFileWholeOrNotAtAll)
{
    const gdiplusfixtures::Session session;
    uint8_t memory[6 * 4 * 4];
    // Every fourth byte is alpha, set to 255, so any colour value is a valid premultiplied pixel.
    // The other bytes vary as i × 11, wrapped to a byte.
    for (size_t i = 0; i < sizeof memory; ++i)
        memory[i] = (i % 4 == 3) ? 255 : uint8_t(i * 11);
    GpBitmap bitmap = 0;
    ASSERT_EQ(GdipCreateBitmapFromScan0(6, 4, 24, PixelFormat32bppPARGB, memory, &bitmap), Ok);
    const struct {
        const char* clsid;
        const char* format;
    } encoders[] = {
        {"{557CF406-1A04-11D3-9A73-0000F81EF32E}", "PNG"},
        {"{557CF401-1A04-11D3-9A73-0000F81EF32E}", "JPEG"},
    };
    // The process id keeps test runs in separate processes from sharing one folder.
    const auto folder = std::filesystem::temp_directory_path() / ("snipwell_gdiplus_save_" + std::to_string(::getpid()));
    for (const auto& encoder : encoders) {
        CLSID clsid;
        ASSERT_EQ(CLSIDFromString(encoder.clsid, &clsid), S_OK);
        // Each save overwrites status, so the check after the helper returns sees only the last
        // call's result.
        GpStatus status = Ok;
        diskfaults::expectWholeOrNothing(
            folder, encoder.format,
            [&](const std::string& target) {
                status = GdipSaveImageToFile(bitmap, target, &clsid, nullptr);
                return status == Ok;
            },
            [&](const diskfaults::Bytes& written) {
                QImage decoded;
                ASSERT_TRUE(decoded.loadFromData(written.data(), int(written.size()), encoder.format));
                EXPECT_EQ(decoded.size(), QSize(6, 4));
            });
        // The status a write fault gives.
        EXPECT_EQ(status, Win32Error) << encoder.format;
    }
    GdipDisposeImage(bitmap);
}
