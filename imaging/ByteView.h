#pragma once
// A byte view laid over memory it does not own (usually an image's pixel memory), with one
// dimension (a count of bytes) or two (row bytes x rows, first index fastest). The memory must
// outlive the view; an empty view has no address. Access outside the view gives nullptr.

#include <cstddef>
#include <cstdint>
#include <span>

class ByteView {
public:
    ByteView() = default;

    bool empty() const { return m_address == nullptr; }
    int rank() const { return m_address ? m_rank : 0; }
    size_t rowBytes() const { return m_rowBytes; }
    size_t rows() const { return m_rows; }
    size_t size() const { return m_rowBytes * m_rows; }
    uint8_t* data() const { return m_address; }
    std::span<uint8_t> span() const { return {m_address, size()}; }

    uint8_t* at(size_t index) const { return index < size() ? m_address + index : nullptr; }
    uint8_t* at(size_t byteInRow, size_t row) const
    {
        return (byteInRow < m_rowBytes && row < m_rows) ? m_address + row * m_rowBytes + byteInRow : nullptr;
    }
    // The whole row, or an empty span outside the view.
    std::span<uint8_t> row(size_t index) const
    {
        if (index >= m_rows)
            return {};
        return {m_address + index * m_rowBytes, m_rowBytes};
    }

    void attach(uint8_t* address, size_t rowBytes, size_t rows, int rank)
    {
        if (!address || rowBytes == 0 || rows == 0) {
            detach();
            return;
        }
        m_address = address;
        m_rowBytes = rowBytes;
        m_rows = rows;
        m_rank = rank;
    }
    void detach()
    {
        m_address = nullptr;
        m_rowBytes = 0;
        m_rows = 0;
        m_rank = 0;
    }

private:
    uint8_t* m_address = nullptr;
    size_t m_rowBytes = 0;
    size_t m_rows = 0;
    int m_rank = 0;
};
