// PNG reader: entry, chunks and the zlib bridge.

#include "imaging/readers/cPNGparser.h"

#include <cstdint>
#include <limits>

namespace {

// Adam7, with an eighth pass covering the whole image for non-interlaced data. Rows: start row,
// start column, row step, column step; columns: passes 1 to 8.
constexpr std::array<std::array<uint8_t, 8>, 4> adam7PassTable = {{
    {0, 0, 4, 0, 2, 0, 1, 0},
    {0, 4, 0, 2, 0, 1, 0, 0},
    {8, 8, 8, 4, 4, 2, 2, 1},
    {8, 8, 4, 4, 2, 2, 1, 1},
}};

constexpr int64_t paletteBytes = 768;

} // namespace

void cPNGparser::BuildPassTables()
{
    if (m_ColorType == 0 || m_ColorType == 3)
        for (int32_t i = 0; i <= 8; ++i)
            m_SamplePowers[size_t(i)] = 1 << i;
    m_PassTable = adam7PassTable;
}

int64_t cPNGparser::InflatedSize()
{
    BuildPassTables();
    const int32_t bits = PixelLayout().sourceBits;
    int64_t size = 0;
    if (m_Interlace == 0) {
        size = int64_t(m_Height) * (RowByteCount(m_Width, bits) + 1);
    } else {
        // A pass with rows but no columns still counts a filter byte per row; that room stays
        // zero.
        for (int32_t pass = 1; pass <= 7; ++pass) {
            const PassSize dimensions = PassDimensions(pass);
            size += int64_t(dimensions.height) * (RowByteCount(dimensions.width, bits) + 1);
        }
    }
    return size > std::numeric_limits<int32_t>::max() ? 0 : size;
}

void cPNGparser::BuildDefaultPalette()
{
    if ((m_ColorType != 0 && m_ColorType != 3) || !m_Palette.empty())
        return;
    m_Palette.assign(paletteBytes, 0);
    if (m_ColorType == 0 && m_BitDepth <= 8) {
        const int32_t n = (1 << m_BitDepth) - 1;
        for (int32_t i = 1; i <= n; ++i) {
            const uint8_t grey = uint8_t(255 / n * i);
            m_Palette[size_t(i) * 3] = m_Palette[size_t(i) * 3 + 1] = m_Palette[size_t(i) * 3 + 2] =
                grey;
        }
    } else if (m_ColorType == 3 && m_BitDepth == 1) {
        m_Palette[3] = m_Palette[4] = m_Palette[5] = 255;
    }
}
