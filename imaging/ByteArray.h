#pragma once
// The byte arrays the image library's callers hand over and get back: rank 1 (a plain run of
// bytes) or rank 2, where the first index runs fastest (byte within a row, then row), so both
// ranks lay the same bytes out the same way in memory.

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

class ByteArray {
public:
    ByteArray() = default;
    explicit ByteArray(std::vector<uint8_t> bytes)
        : m_bytes(std::move(bytes))
        , m_firstLength(m_bytes.size())
        , m_rank(m_bytes.empty() ? 0 : 1)
    {
    }

    // 0 without data, else 1 or 2.
    int rank() const { return m_rank; }
    bool empty() const { return m_bytes.empty(); }
    size_t size() const { return m_bytes.size(); }
    // Length of dimension 0 (bytes of a row for rank 2) or 1 (rows); 0 beyond the rank.
    size_t dimension(int index) const
    {
        if (index == 0 && m_rank >= 1)
            return m_firstLength;
        if (index == 1 && m_rank == 2)
            return m_bytes.size() / (m_firstLength ? m_firstLength : 1);
        return 0;
    }

    void clear()
    {
        m_bytes.clear();
        m_firstLength = 0;
        m_rank = 0;
    }
    // Callers check the sizes against their limits before they ask for the memory.
    void assign1d(size_t count)
    {
        m_bytes.assign(count, 0);
        m_firstLength = count;
        m_rank = count ? 1 : 0;
    }
    void assign2d(size_t rowBytes, size_t rows)
    {
        m_bytes.assign(rowBytes * rows, 0);
        m_firstLength = rowBytes;
        m_rank = m_bytes.empty() ? 0 : 2;
    }

    uint8_t* data() { return m_bytes.data(); }
    const uint8_t* data() const { return m_bytes.data(); }
    std::vector<uint8_t>& bytes() { return m_bytes; }
    const std::vector<uint8_t>& bytes() const { return m_bytes; }

private:
    std::vector<uint8_t> m_bytes;
    size_t m_firstLength = 0;
    int m_rank = 0;
};
