// The checks made of encoded bytes before a decoder runs, against the decoders themselves: the
// scans libjpeg reaches in a stream, whatever stray bytes, fill bytes or empty segments it skips
// on the way, decide the JPEG check as they decide libjpeg's work; TIFF strips that share their
// bytes count them once.

#include "platform/encoded_limits.h"
#include "support/oversized_pictures.h"

#include <gtest/gtest.h>

#include <csetjmp>

#include <jpeglib.h>

using namespace winstub;
using namespace oversizedpictures;

namespace {

// The scans libjpeg itself goes through decoding the stream; 0 when it refuses the stream.
size_t scansLibjpegReads(const Bytes& jpeg)
{
    jpeg_decompress_struct info{};
    jpegreference::DecodeErrors errors{};
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = [](j_common_ptr common) {
        std::longjmp(reinterpret_cast<jpegreference::DecodeErrors*>(common->err)->jump, 1);
    };
    errors.manager.output_message = [](j_common_ptr) {};
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&info);
        return 0;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, jpeg.data(), static_cast<unsigned long>(jpeg.size()));
    jpeg_read_header(&info, TRUE);
    jpeg_start_decompress(&info);
    Bytes row(size_t(info.output_width) * size_t(info.output_components));
    while (info.output_scanline < info.output_height) {
        JSAMPROW rows[1] = {row.data()};
        jpeg_read_scanlines(&info, rows, 1);
    }
    jpeg_finish_decompress(&info);
    const size_t scans = size_t(info.input_scan_number);
    jpeg_destroy_decompress(&info);
    return scans;
}

// Before every scan after the first, bytes that are no marker, which libjpeg skips.
Bytes withBytesBetweenScans(const Bytes& jpeg)
{
    Bytes out(jpeg.begin(), jpeg.begin() + 2);
    bool firstScan = true;
    for (size_t at = 2; at < jpeg.size(); ++at) {
        if (jpeg[at] == 0xFF && at + 1 < jpeg.size() && jpeg[at + 1] == 0xDA) {
            if (!firstScan)
                out.insert(out.end(), {0x12, 0x34, 0x00});
            firstScan = false;
        }
        out.push_back(jpeg[at]);
    }
    return out;
}

// Right after SOI, segments libjpeg passes over whole: an APP5 whose length is too short to hold
// itself, and a comment holding what looks like a scan header.
Bytes withSegmentsToPassOver(const Bytes& jpeg)
{
    Bytes out(jpeg.begin(), jpeg.begin() + 2);
    out.insert(out.end(), {0xFF, 0xE5, 0x00, 0x01});
    out.insert(out.end(), {0xFF, 0xFE, 0x00, 0x0A, 0xFF, 0xDA, 0x00, 0x08, 0x01, 0x01, 0x00, 0x00});
    out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
    return out;
}

} // namespace

TEST(EncodedLimits, JpegScansCountAsLibjpegReachesThem)
{
    struct Form {
        const char* name;
        Bytes (*apply)(const Bytes&);
    };
    const Form forms[] = {
        {"as written", [](const Bytes& jpeg) { return jpeg; }},
        {"stray bytes before its markers", withStrayBytesBeforeMarkers},
        {"fill bytes before its markers", [](const Bytes& jpeg) { return withBytesBeforeMarkers(jpeg, {0xFF, 0xFF, 0xFF}); }},
        {"stray bytes between its scans", withBytesBetweenScans},
        {"segments to pass over", withSegmentsToPassOver},
        {"its last scan repeated", [](const Bytes& jpeg) { return withLastScanRepeated(jpeg, 1); }},
    };
    for (const bool arithmetic : {false, true}) {
        for (const size_t scans : {jpegScanLimit - 1, jpegScanLimit}) {
            const Bytes written = manyScanJpeg(scans, 1, arithmetic);
            for (const Form& form : forms) {
                const Bytes jpeg = form.apply(written);
                const size_t reached = scansLibjpegReads(jpeg);
                ASSERT_GT(reached, 0u) << form.name;
                EXPECT_EQ(jpegWorkOutgrowsData(jpeg.data(), jpeg.size()), reached > jpegScanLimit)
                    << scans << " scans, " << form.name << (arithmetic ? ", arithmetic" : "") << ": libjpeg reaches "
                    << reached;
            }
        }
    }
}

// The same 1000 strips of zero rows, each pointing at the one Deflate stream or at a copy of its
// own; beside them directories that cannot be judged.
TEST(EncodedLimits, TiffStripsThatShareTheirBytesCountThemOnce)
{
    const Bytes stream = deflated(Bytes(8 * 8000, 0));
    TiffLayout copied;
    copied.width = copied.length = 8000;
    copied.compression = 8;
    copied.rowsPerStrip = 8;
    for (size_t strip = 0; strip < 1000; ++strip) {
        copied.streams.push_back(stream);
        copied.segmentStreams.push_back(strip);
    }
    TiffLayout unknown = copied;
    unknown.compression = 50000;
    Bytes cut = tiffFile(copied);
    cut.resize(cut.size() - 20);
    struct Row {
        const char* name;
        Bytes tiff;
        bool refused;
    };
    const Row rows[] = {
        {"strips sharing one stream", tiffWithOneStreamForEveryStrip(8000, 8000, 8, 8, stream), true},
        {"strips each with a copy of it", tiffFile(copied), false},
        {"strips each with a copy of it in a compression not judged", tiffFile(unknown), true},
        {"a directory cut short", cut, true},
        {"uncompressed rows whole", tiffWithOneStreamForEveryStrip(64, 64, 64, 1, Bytes(64 * 64, 9)), false},
        {"uncompressed rows a byte short", tiffWithOneStreamForEveryStrip(64, 64, 64, 1, Bytes(64 * 64 - 1, 9)), true},
    };
    for (const Row& row : rows)
        EXPECT_EQ(tiffDataMissing(row.tiff.data(), row.tiff.size()), row.refused) << row.name;
}

// Rows that are a stream of their own are judged as that stream; rows that claim a stream and are
// none cannot be decoded at all.
TEST(EncodedLimits, BmpRowsThatAreAStreamAreJudgedAsThatStream)
{
    const Bytes fitting = manyScanJpeg(10, 3, false);
    struct Row {
        const char* name;
        Bytes bmp;
        bool refused;
    };
    const Row rows[] = {
        {"JPEG rows within their floors", bmpWrapping(4, 64, 64, fitting), false},
        {"JPEG rows of 379 scans", bmpWrapping(4, 64, 64, manyScanJpeg(379, 3, false)), true},
        {"arithmetic JPEG rows declaring 11000 x 11000", bmpWrapping(4, 11000, 11000, encodedSquare(11000, 1, true, false)), true},
        {"JPEG rows that are no JPEG", bmpWrapping(4, 64, 64, Bytes(fitting.begin() + 2, fitting.end())), true},
        {"PNG rows whose data cannot fill them", bmpWrapping(5, 262150, 241, pngWithTooLittleData()), true},
        {"PNG rows that are a JPEG", bmpWrapping(5, 64, 64, fitting), true},
    };
    for (const Row& row : rows)
        EXPECT_EQ(bmpRowsMissing(row.bmp.data(), row.bmp.size()), row.refused) << row.name;
}
