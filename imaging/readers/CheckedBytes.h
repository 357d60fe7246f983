#pragma once
// The one way the BMP and GIF readers touch encoded bytes: a read-only view over the caller's
// range in which every read names its position and length. A read that leaves the view throws
// CheckedBytes::Overrun, which each reader turns into the outcome its format rules give.

#include <cstdint>
#include <cstring>
#include <optional>
#include <span>

class CheckedBytes {
public:
    struct Overrun {};

    CheckedBytes() = default;
    CheckedBytes(const uint8_t* data, int64_t size) : m_Data(data), m_Size(size) {}

    // The view over [offset, offset + length) of the array, or none when that range does not lie
    // inside it (checked in 64 bits, so no offset or length can wrap).
    static std::optional<CheckedBytes> range(std::span<const uint8_t> array, int64_t offset, int64_t length)
    {
        const int64_t size = int64_t(array.size());
        if (offset < 0 || length < 0 || offset > size || length > size - offset)
            return std::nullopt;
        return CheckedBytes(array.data() + offset, length);
    }

    int64_t size() const { return m_Size; }
    const uint8_t* data() const { return m_Data; }
    std::span<const uint8_t> span() const { return {m_Data, size_t(m_Size)}; }

    bool contains(int64_t index, int64_t count) const
    {
        return index >= 0 && count >= 0 && index <= m_Size && count <= m_Size - index;
    }
    // The address of count bytes at index, all of them inside the view.
    const uint8_t* at(int64_t index, int64_t count) const
    {
        if (!contains(index, count))
            throw Overrun{};
        return m_Data + index;
    }
    uint8_t byteAt(int64_t index) const { return *at(index, 1); }
    uint16_t wordAt(int64_t index) const
    {
        const uint8_t* p = at(index, 2);
        return uint16_t(p[0] | p[1] << 8);
    }
    uint32_t dwordAt(int64_t index) const
    {
        const uint8_t* p = at(index, 4);
        return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    }
    int32_t longAt(int64_t index) const { return int32_t(dwordAt(index)); }
    void copyTo(uint8_t* target, int64_t index, int64_t count) const
    {
        const uint8_t* source = at(index, count);
        if (count > 0)
            std::memcpy(target, source, size_t(count));
    }

private:
    const uint8_t* m_Data = nullptr;
    int64_t m_Size = 0;
};
