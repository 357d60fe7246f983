// The image data of the PNG writer: row filters (fixed or chosen per row), one zlib compression
// of the whole filtered block, and the zlib services (CRC-32, compression) every chunk uses.

#include "imaging/output/cPNGwriter.h"

#include "imaging/c32bppDIB.h"
#include "imaging/cCDECL.h"
#include "imaging/modParsers.h"
#include "imaging/readers/PaethPredictor.h"
#include "platform/environment.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <new>

namespace {

// Turns the writer's stored pixel rows into PNG image data. Each row gets a filter type byte and
// its filtered bytes, the whole filtered block is compressed in one zlib call, and the result goes
// to WriteIDAT with its chunk type in front. Every filter method has two modes, chosen by the
// score passed in: a positive score makes it measure the row and stop once it cannot win, and 0
// makes it write the filtered bytes. In adaptive mode BuildIDAT first scores the candidates and
// then calls the chosen filter again with 0. ZlibCrc32 and ZlibCompress return 0 or false until
// LocateZlib has found a library.
constexpr int32_t zlibBestCompression = 9;
constexpr int32_t zlibOk = 0;
// Searched in this order; the first library that exports a wanted entry is used.
constexpr const char* zlibLibraries[] = {"zlib1.dll", "zlib.dll"};

// The values are the filter type bytes the PNG format puts before each row.
enum FilterType : uint8_t { filterNone = 0, filterSub = 1, filterUp = 2, filterAverage = 3, filterPaeth = 4 };

// Scoring: a filter stops as soon as it cannot beat the score it was given; an empty sum counts as
// 1 so that the later filters are still scored against something above 0.
void offerScore(int64_t sum, int64_t& score, uint8_t* typeByte, FilterType type)
{
    if (sum == 0)
        sum = 1;
    // Ties go to the later filter, because an equal sum also replaces the type.
    if (sum <= score) {
        score = sum;
        *typeByte = type;
    }
}

// One filter in both modes: score 0 writes raw minus predictor into the row, above 0 sums the
// absolute differences. edge predicts the first pixel's bytes (no left neighbour), inner the rest.
template <typename Row, typename Edge, typename Inner>
void runFilter(const Row& row, int64_t& score, FilterType type, Edge edge, Inner inner)
{
    const uint8_t* x = row.raw;
    // Held to rowBytes so that a row shorter than one pixel is never read or written past its end.
    const int32_t bpp = std::min(row.bpp, row.rowBytes);
    if (score == 0) {
        uint8_t* out = row.typeByte + 1;
        for (int32_t k = 0; k < bpp; ++k)
            out[k] = uint8_t(x[k] - edge(k));
        for (int32_t k = bpp; k < row.rowBytes; ++k)
            out[k] = uint8_t(x[k] - inner(k));
        *row.typeByte = type;
        return;
    }
    // Differences count as plain magnitudes, e.g. raw 10 against predictor 250 adds 240.
    int64_t sum = 0;
    for (int32_t k = 0; k < bpp; ++k)
        sum += std::abs(int32_t(x[k]) - edge(k));
    for (int32_t k = bpp; k < row.rowBytes; ++k) {
        sum += std::abs(int32_t(x[k]) - inner(k));
        // The test runs only on inner bytes; once the sum passes score, the score and the type
        // byte stay as they were.
        if (sum > score)
            return;
    }
    offerScore(sum, score, row.typeByte, type);
}

} // namespace

// None is scored on the raw bytes themselves, so a row of zeros scores best; BuildIDAT copies the
// raw bytes itself rather than calling this to write.
void cPNGwriter::FilterNone(const FilterRow& row, int64_t& score)
{
    int64_t sum = 0;
    for (int32_t k = 0; k < row.rowBytes; ++k) {
        sum += row.raw[k];
        if (sum > score)
            return;
    }
    offerScore(sum, score, row.typeByte, filterNone);
}

void cPNGwriter::FilterSub(const FilterRow& row, int64_t& score)
{
    const uint8_t* x = row.raw;
    const int32_t bpp = row.bpp;
    // Sub predicts from the byte one pixel to the left; the first pixel has none, so its bytes
    // stay as they are.
    runFilter(row, score, filterSub, [](int32_t) { return 0; }, [=](int32_t k) { return int32_t(x[k - bpp]); });
}

void cPNGwriter::FilterUp(const FilterRow& row, int64_t& score)
{
    const uint8_t* up = row.prior;
    const auto above = [=](int32_t k) { return int32_t(up[k]); };
    runFilter(row, score, filterUp, above, above);
}

void cPNGwriter::FilterAverage(const FilterRow& row, int64_t& score)
{
    const uint8_t* x = row.raw;
    const uint8_t* up = row.prior;
    const int32_t bpp = row.bpp;
    // Integer halving, e.g. left 5 and above 8 predict 6; the first pixel uses half the byte
    // above.
    runFilter(
        row, score, filterAverage, [=](int32_t k) { return up[k] / 2; },
        [=](int32_t k) { return (x[k - bpp] + up[k]) / 2; });
}

void cPNGwriter::FilterPaeth(const FilterRow& row, int64_t& score)
{
    const uint8_t* x = row.raw;
    const uint8_t* up = row.prior;
    const int32_t bpp = row.bpp;
    // With left and upper-left 0 the predictor is the byte above.
    runFilter(
        row, score, filterPaeth, [=](int32_t k) { return int32_t(up[k]); },
        [=](int32_t k) { return PaethPredictor(x[k - bpp], up[k], up[k - bpp]); });
}

bool cPNGwriter::BuildIDAT(winstub::FileHandle file, std::vector<uint8_t>& outStream, c32bppDIB& cHost,
                           int32_t filterMode)
{
    const int32_t width = cHost.Width();
    const int32_t height = cHost.Height();
    // Colour types 0 and 3 take one byte per pixel here; they default to no filter, the others to
    // Paeth.
    const bool onePerPixel = m_ColorType == 0 || m_ColorType == 3;
    if (filterMode < pfmDefault || filterMode > pfmAdaptive)
        filterMode = pfmDefault;
    if (filterMode == pfmDefault)
        filterMode = onePerPixel ? pfmNone : pfmPaeth;

    int32_t bpp = 1;
    int32_t rowBytes = width;
    // Stride is the distance between stored rows and can exceed rowBytes, the bytes each row
    // contributes.
    int64_t stride = width;
    if (m_ColorType == 2) {
        bpp = 3;
        rowBytes = RowByteCount(width, 24);
        stride = modParsers::ScanlineBytes(24, width);
    } else if (m_ColorType == 6) {
        bpp = 4;
        rowBytes = cHost.scanWidth();
        stride = rowBytes;
    }
    if (stride * height > int64_t(m_RowData.size()))
        return false;

    const int64_t filteredBytes = int64_t(height) * (int64_t(rowBytes) + 1);
    // Output room for the compressor: the filtered size plus 1% plus 12, e.g. 1000 filtered bytes
    // give 1022.
    const int64_t room = int64_t(std::nearbyint(double(filteredBytes) + double(filteredBytes) * 0.01 + 12));
    // The memory check covers the filtered block and the compressed buffer, with its four type
    // bytes, together.
    if (filteredBytes > std::numeric_limits<int32_t>::max() || room > std::numeric_limits<int32_t>::max()
        || !winstub::pixelMemoryAllowed(uint64_t(filteredBytes + 4 + room)))
        return false;

    std::vector<uint8_t> filtered(size_t(filteredBytes), 0);
    const std::vector<uint8_t> zeroRow(size_t(rowBytes), 0);
    for (int32_t i = 0; i < height; ++i) {
        // Rows are taken last stored first, so the row written just before lies one stride further
        // on in memory and serves as prior.
        const int64_t storedRow = int64_t(height) - 1 - i;
        FilterRow row;
        row.typeByte = filtered.data() + size_t(i) * (size_t(rowBytes) + 1);
        row.raw = m_RowData.data() + size_t(storedRow * stride);
        // The first row has a row of zeros above it, as the PNG filters require.
        row.prior = i == 0 ? zeroRow.data() : row.raw + stride;
        row.rowBytes = rowBytes;
        row.bpp = bpp;

        if (filterMode == pfmAdaptive) {
            *row.typeByte = filterNone;
            // Starts at 254 per byte; a row whose sums all stay above this keeps the None type set
            // just before.
            int64_t best = int64_t(rowBytes) * 254;
            FilterNone(row, best);
            FilterSub(row, best);
            if (i > 0) {
                FilterUp(row, best);
                FilterAverage(row, best);
                FilterPaeth(row, best);
            }
        } else {
            *row.typeByte = uint8_t(filterMode - 1);
        }

        // A score of 0 switches the chosen filter into writing mode; any type byte above Average
        // is written with Paeth.
        int64_t apply = 0;
        switch (*row.typeByte) {
        case filterNone: std::copy(row.raw, row.raw + rowBytes, row.typeByte + 1); break;
        case filterSub: FilterSub(row, apply); break;
        case filterUp: FilterUp(row, apply); break;
        case filterAverage: FilterAverage(row, apply); break;
        default: FilterPaeth(row, apply); break;
        }
    }
    // The raw rows are released once filtered, so a second call on a non-empty image fails the
    // size check.
    m_RowData = {};

    std::vector<uint8_t> compressed(4 + size_t(room));
    // Passed in as the capacity behind the four type bytes; comes back as the number of bytes zlib
    // produced.
    uint64_t produced = uint64_t(room);
    if (!ZlibCompress(compressed.data() + 4, produced, filtered.data(), filtered.size()))
        return false;
    filtered = {};
    // The chunk type sits directly before the data, so the two lie in one buffer, the span a PNG
    // chunk's CRC covers.
    compressed[0] = 'I';
    compressed[1] = 'D';
    compressed[2] = 'A';
    compressed[3] = 'T';
    compressed.resize(4 + size_t(produced));
    return WriteIDAT(file, outStream, compressed);
}

bool cPNGwriter::LocateZlib()
{
    // Any earlier caller is dropped first, so a failed search leaves the zlib services off.
    m_Zlib.reset();
    for (const char* entry : {"compress2", "compress"}) {
        // Index 8 is '2' in compress2 and the terminating zero in compress, so the flag records
        // which entry point is in use.
        m_HasCompress2 = entry[8] == '2';
        for (const char* library : zlibLibraries) {
            if (modParsers::IsDllExportAvailable(library, entry)) {
                m_ZlibDll = library;
                m_Zlib = std::make_unique<cCDECL>();
                return true;
            }
        }
    }
    return false;
}

uint32_t cPNGwriter::ZlibCrc32(const uint8_t* address, size_t length)
{
    if (!m_Zlib)
        return 0;
    // The starting CRC of 0 makes each call a fresh CRC-32 over the bytes; the signed result is
    // reinterpreted bit for bit.
    const CallResult result = m_Zlib->CallFunc(m_ZlibDll, rtLong, "crc32", {0, address, length});
    return uint32_t(std::get<int32_t>(result));
}

bool cPNGwriter::ZlibCompress(uint8_t* destination, uint64_t& destinationLength, const uint8_t* source,
                              size_t sourceLength)
{
    if (!m_Zlib)
        return false;
    // zlib's lengths are unsigned long: a whole 64-bit cell here.
    unsigned long length = static_cast<unsigned long>(destinationLength);
    const CallResult result = m_HasCompress2
        ? m_Zlib->CallFunc(m_ZlibDll, rtLong, "compress2",
                           {destination, &length, source, sourceLength, zlibBestCompression})
        : m_Zlib->CallFunc(m_ZlibDll, rtLong, "compress", {destination, &length, source, sourceLength});
    // On failure destinationLength keeps its input value.
    if (std::get<int32_t>(result) != zlibOk)
        return false;
    destinationLength = length;
    return true;
}
