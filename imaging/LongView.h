#pragma once
// One 32-bit element per pixel (pixels per row x rows, first index fastest) laid over memory the
// view does not own. The memory must outlive the view; access outside the view gives nullptr.

#include <cstddef>
#include <cstdint>
#include <span>

class LongView {
public:
    LongView() = default;

    bool empty() const { return m_address == nullptr; }
    int rank() const { return m_address ? m_rank : 0; }
    size_t columns() const { return m_columns; }
    size_t rows() const { return m_rows; }
    size_t size() const { return m_columns * m_rows; }
    uint32_t* data() const { return m_address; }
    std::span<uint32_t> span() const { return {m_address, size()}; }

    uint32_t* at(size_t index) const { return index < size() ? m_address + index : nullptr; }
    uint32_t* at(size_t column, size_t row) const
    {
        return (column < m_columns && row < m_rows) ? m_address + row * m_columns + column : nullptr;
    }
    std::span<uint32_t> row(size_t index) const
    {
        if (index >= m_rows)
            return {};
        return {m_address + index * m_columns, m_columns};
    }

    void attach(uint32_t* address, size_t columns, size_t rows, int rank)
    {
        if (!address || columns == 0 || rows == 0) {
            detach();
            return;
        }
        m_address = address;
        m_columns = columns;
        m_rows = rows;
        m_rank = rank;
    }
    void detach()
    {
        m_address = nullptr;
        m_columns = 0;
        m_rows = 0;
        m_rank = 0;
    }

private:
    uint32_t* m_address = nullptr;
    size_t m_columns = 0;
    size_t m_rows = 0;
    int m_rank = 0;
};
