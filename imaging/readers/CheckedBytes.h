#pragma once
// The one way the readers touch encoded bytes: a read-only view over the caller's range in which
// every read names its position and length. A read that leaves the view throws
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
    // The view over count bytes at index, so that a record's reads cannot leave the record.
    CheckedBytes sub(int64_t index, int64_t count) const { return CheckedBytes(at(index, count), count); }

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
    // Most significant byte first, as PNG stores its numbers.
    uint32_t bigEndianDwordAt(int64_t index) const
    {
        const uint8_t* p = at(index, 4);
        return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
    }
    bool equals(int64_t index, const void* expected, int64_t count) const
    {
        return count == 0 || std::memcmp(at(index, count), expected, size_t(count)) == 0;
    }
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

// The same view over bytes that the reader also corrects in place, for a reader whose caller
// keeps the corrected array (the icon reader patches entry headers). Writes are checked as reads.
class WritableCheckedBytes : public CheckedBytes {
public:
    WritableCheckedBytes() = default;
    WritableCheckedBytes(uint8_t* data, int64_t size) : CheckedBytes(data, size) {}

    void putWord(int64_t index, uint16_t value) const
    {
        uint8_t* p = writableAt(index, 2);
        p[0] = uint8_t(value);
        p[1] = uint8_t(value >> 8);
    }
    void copyFrom(int64_t index, const void* source, int64_t count) const
    {
        uint8_t* target = writableAt(index, count);
        if (count > 0)
            std::memcpy(target, source, size_t(count));
    }

private:
    // The bytes were handed over writable; only the base keeps them as const.
    uint8_t* writableAt(int64_t index, int64_t count) const { return const_cast<uint8_t*>(at(index, count)); }
};
