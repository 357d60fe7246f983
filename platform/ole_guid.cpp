/*
 * Compares identifiers byte by byte and parses the braced text form into a CLSID. CLSIDFromString
 * first checks the length, the braces and the dash positions. It then reads the groups with
 * readHex: eight digits for Data1, four each for Data2 and Data3, and two for each byte of Data4.
 */
#include "platform/ole_guid.h"

#include <cstring>

namespace winstub {

bool IsEqualGUID(const GUID& a, const GUID& b)
{
    // A byte comparison is sound here because the 16-byte static_assert shows GUID has no padding.
    return std::memcmp(&a, &b, sizeof(GUID)) == 0;
}

static int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    // -1 marks any character that is not a hex digit, which includes a misplaced dash.
    return -1;
}

// Reads count hex digits at text[position]; false when any is not a digit.
static bool readHex(const std::string& text, size_t position, int count, uint64_t& value)
{
    value = 0;
    for (int i = 0; i < count; ++i) {
        // Callers have already checked the length, 38, so every position read lies inside the
        // text.
        const int digit = hexValue(text[position + size_t(i)]);
        if (digit < 0)
            return false;
        value = value * 16 + uint64_t(digit);
    }
    return true;
}

HRESULT CLSIDFromString(const std::string& text, CLSID* clsid)
{
    if (!clsid)
        return E_INVALIDARG;
    *clsid = CLSID{};
    // {7BF80980-BF32-101A-8BBB-00AA00300CAB}: 38 characters with the braces.
    if (text.size() != 38 || text[0] != '{' || text[37] != '}' || text[9] != '-' || text[14] != '-'
        || text[19] != '-' || text[24] != '-')
        return CO_E_CLASSSTRING;
    // The groups are parsed into a local, so clsid stays zero if any group fails.
    CLSID result;
    uint64_t value = 0;
    if (!readHex(text, 1, 8, value))
        return CO_E_CLASSSTRING;
    result.Data1 = DWORD(value);
    if (!readHex(text, 10, 4, value))
        return CO_E_CLASSSTRING;
    result.Data2 = WORD(value);
    if (!readHex(text, 15, 4, value))
        return CO_E_CLASSSTRING;
    result.Data3 = WORD(value);
    // The first two bytes of Data4 sit between the third and fourth dash, at 20 and 22. The other
    // six run from 25 to 35 in steps of two.
    static constexpr size_t bytePositions[8] = {20, 22, 25, 27, 29, 31, 33, 35};
    for (int i = 0; i < 8; ++i) {
        if (!readHex(text, bytePositions[i], 2, value))
            return CO_E_CLASSSTRING;
        result.Data4[i] = BYTE(value);
    }
    *clsid = result;
    return S_OK;
}

} // namespace winstub
