#include "platform/bmp_run_length.h"

#include "platform/bmp_indexed.h"

#include <algorithm>
#include <array>

namespace winstub {

namespace {

constexpr uint8_t escape = 0;
constexpr uint8_t endOfLine = 0;
constexpr uint8_t endOfBitmap = 1;
constexpr uint8_t delta = 2;

// Where the runs write: x counts from the left, line from the bottom row up.
class RunCursor {
public:
    RunCursor(const BmpHeader& header, const std::function<uint32_t*(int32_t)>& rowAt)
        : m_width(header.width), m_rows(header.rows()), m_rowAt(rowAt)
    {
    }

    bool finished() const { return m_line >= m_rows; }
    void nextLine()
    {
        m_x = 0;
        ++m_line;
    }
    void move(int64_t right, int64_t up)
    {
        m_x += right;
        m_line += up;
    }

    // count pixels from the left, pixel i being colourOf(i); those past the row's end are dropped.
    template <typename ColourOf>
    void put(int64_t count, const ColourOf& colourOf)
    {
        const int64_t written = std::clamp<int64_t>(m_width - m_x, 0, count);
        if (written > 0 && !finished()) {
            uint32_t* row = m_rowAt(int32_t(m_rows - 1 - m_line)) + m_x;
            for (int64_t i = 0; i < written; ++i)
                row[i] = colourOf(i);
        }
        m_x += count;
    }

private:
    const int64_t m_width;
    const int64_t m_rows;
    const std::function<uint32_t*(int32_t)>& m_rowAt;
    int64_t m_x = 0;
    int64_t m_line = 0;
};

} // namespace

std::optional<BmpHeader> runLengthBmpHeader(const uint8_t* data, size_t size)
{
    std::optional<BmpHeader> header = BmpHeader::read(data, size);
    if (!header || (header->compression != BmpHeader::RunLength8 && header->compression != BmpHeader::RunLength4))
        return std::nullopt;
    return header;
}

bool decodeRunLengthBmp(const BmpHeader& header, const uint8_t* data, size_t size,
                        const std::function<uint32_t*(int32_t)>& rowAt, uint8_t writtenAlpha)
{
    const bool eightBit = header.compression == BmpHeader::RunLength8;
    if (header.bitCount != (eightBit ? 8u : 4u) || header.width <= 0 || header.height <= 0)
        return false;
    const std::optional<BmpColours> colours = readBmpColours(header, data, size, writtenAlpha);
    if (!colours)
        return false;
    const std::array<uint32_t, 256>& palette = colours->palette;
    size_t at = colours->rowsStart;

    RunCursor cursor(header, rowAt);
    // Every turn takes at least two bytes, and writes no more pixels than a row holds.
    while (!cursor.finished() && size - at >= 2) {
        const uint8_t count = data[at];
        const uint8_t value = data[at + 1];
        at += 2;
        if (count != escape) {
            const uint32_t first = palette[eightBit ? value : value >> 4];
            const uint32_t second = palette[eightBit ? value : value & 15];
            cursor.put(count, [&](int64_t i) { return i & 1 ? second : first; });
        } else if (value == endOfLine) {
            cursor.nextLine();
        } else if (value == endOfBitmap) {
            break;
        } else if (value == delta) {
            if (size - at < 2)
                break;
            cursor.move(data[at], data[at + 1]);
            at += 2;
        } else {
            // Absolute mode: value pixels stored as they are, padded to a 16-bit boundary. A
            // stream cut inside them gives the pixels it still holds.
            const size_t bytes = eightBit ? value : (size_t(value) + 1) / 2;
            const size_t present = std::min(bytes, size - at);
            const uint8_t* stored = data + at;
            const int64_t pixels = std::min<int64_t>(value, eightBit ? int64_t(present) : int64_t(present) * 2);
            cursor.put(pixels, [&](int64_t i) {
                return palette[eightBit ? stored[i] : (i & 1 ? stored[i / 2] & 15 : stored[i / 2] >> 4)];
            });
            at += std::min(size - at, (bytes + 1) & ~size_t(1));
        }
    }
    return true;
}

} // namespace winstub
