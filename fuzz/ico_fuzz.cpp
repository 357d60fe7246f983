// The ICO/CUR reader on arbitrary bytes: the directory, the entry choice and the chosen entry's
// decoding (PNG entries through the PNG reader's own path: GDI+ off, no zlib library), pixel memory
// capped as fuzz/FuzzSetup.h sets it. The wanted size and depth come from the first input byte.

#include "fuzz/FuzzSetup.h"
#include "imaging/c32bppDIB.h"
#include "imaging/readers/cICOparser.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsetup::configureOnce(fuzzsetup::PngPath::own);
    if (size < 1)
        return 0;
    static constexpr int32_t wantedSizes[] = {16, 32, 48, 256};
    static constexpr int32_t wantedDepths[] = {1, 8, 24, 32};
    const uint8_t choice = data[0];
    // The reader patches the array it is given.
    std::vector<uint8_t> bytes(data + 1, data + size);
    c32bppDIB host;
    const fuzzsetup::LoadScope load;
    cICOparser parser;
    int32_t start = 0;
    int32_t length = 0;
    int32_t depth = wantedDepths[(choice >> 2) & 3];
    const int32_t side = wantedSizes[choice & 3];
    parser.LoadStream(bytes, side, side, (choice & 0x80) ? nullptr : &host, start, length, depth);
    return 0;
}
