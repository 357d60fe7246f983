// The property store half of the PNG writer: what a caller may set, and how texts and keywords
// are cleaned so that the chunks the writer makes from them are valid.

#include "imaging/output/cPNGwriter.h"

#include "imaging/cCDECL.h"
#include "imaging/output/DateValue.h"
#include "platform/codepage.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <new>
#include <string_view>

namespace {

// Holds the properties a caller sets on the PNG writer and cleans them into the forms the writer's
// text chunks need. Values arrive as std::any and are turned into text by textOf or into a 32-bit
// integer by longOf. SetProperty, RemoveProperty and GetProperty share m_PropertyFlags, with one
// bit per set property, and m_TextTable. The table holds the ten standard texts in the slots given
// by their property bit's position, the time stamp text in slot 10, and from slot 11 on one custom
// entry each, stored as keyword, a 0 byte, then value. Custom keywords pass through CleanKeyword,
// which also maps a standard keyword given as custom onto its own property.
constexpr int32_t standardTextCount = 10;
constexpr int32_t timeStampSlot = 10;
constexpr int32_t firstCustomSlot = 11;
// Counted in characters, not bytes, because the cleaning functions split the text first.
constexpr size_t maximumTextCharacters = 32700;
// The format's keyword limit.
constexpr size_t maximumKeywordCharacters = 79;
// Keeps the low 24 bits of a background colour.
constexpr int32_t backgroundColorMask = 0xFFFFFF;
// Its code in the narrow code page; keywords turn it into a plain space.
constexpr int32_t noBreakSpace = 160;

constexpr const char* standardKeywords[standardTextCount] = {
    "Title", "Author", "Description", "Copyright", "Creation Time",
    "Software", "Disclaimer", "Warning", "Source", "Comment",
};

// The characters of a UTF-8 text, each as its own UTF-8 bytes; a byte that starts no valid
// sequence stands alone.
std::vector<std::string_view> splitCharacters(std::string_view text)
{
    std::vector<std::string_view> characters;
    characters.reserve(text.size());
    size_t position = 0;
    while (position < text.size()) {
        const uint8_t lead = uint8_t(text[position]);
        // The lead byte gives the length, e.g. 0xC3 starts a two-byte character and 0xE2 a
        // three-byte one; a continuation byte or any other stray byte counts as one.
        size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 1;
        // A sequence cut off by the text's end is split into single bytes.
        if (position + length > text.size())
            length = 1;
        for (size_t k = 1; k < length; ++k) {
            if ((uint8_t(text[position + k]) & 0xC0) != 0x80) {
                length = 1;
                break;
            }
        }
        characters.push_back(text.substr(position, length));
        position += length;
    }
    return characters;
}

// Each character's code in the narrow code page, read as a signed 16-bit number: a character the
// code page stores in two bytes comes out negative; one it cannot store becomes '?', as the
// platform's conversion substitutes it.
std::vector<int32_t> narrowCodes(const std::vector<std::string_view>& characters)
{
    std::vector<int32_t> codes;
    codes.reserve(characters.size());
    std::string joined;
    for (std::string_view character : characters)
        joined += character;
    std::string narrow;
    // The whole text is converted at once when each character becomes one narrow byte; otherwise
    // each character is converted alone.
    if (winstub::utf8ToNarrow(joined, narrow) && narrow.size() == characters.size()) {
        for (char byte : narrow)
            codes.push_back(uint8_t(byte));
        return codes;
    }
    for (std::string_view character : characters) {
        if (character.size() == 1 && uint8_t(character[0]) < 0x80) {
            codes.push_back(uint8_t(character[0]));
            continue;
        }
        if (!winstub::utf8ToNarrow(std::string(character), narrow) || narrow.empty()) {
            codes.push_back('?');
        } else if (narrow.size() == 1) {
            codes.push_back(uint8_t(narrow[0]));
        } else {
            // E.g. the narrow bytes 0x82 0xA0 give 0x82A0, which reads as -32096.
            codes.push_back(int16_t(uint16_t(uint8_t(narrow[0]) << 8 | uint8_t(narrow[1]))));
        }
    }
    return codes;
}

char asciiLower(char c)
{
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

bool equalIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t k = 0; k < a.size(); ++k) {
        if (asciiLower(a[k]) != asciiLower(b[k]))
            return false;
    }
    return true;
}

std::string_view keywordOf(const std::string& entry)
{
    // Without a 0 byte the whole entry is its keyword.
    return std::string_view(entry).substr(0, entry.find('\0'));
}

// The first custom entry whose keyword equals the given one without regard to case, or the
// table's end when there is none.
size_t customEntryIgnoringCase(const std::vector<std::string>& table, const std::string& keyword)
{
    size_t slot = firstCustomSlot;
    // The fixed slots before 11 are never searched.
    while (slot < table.size() && !equalIgnoringCase(keywordOf(table[slot]), keyword))
        ++slot;
    return slot;
}

// Position of the single set bit, e.g. 8 gives 3; 0 and 1 both give 0.
int32_t slotOf(int32_t singleBit)
{
    int32_t slot = 0;
    while (singleBit > 1) {
        singleBit >>= 1;
        ++slot;
    }
    return slot;
}

std::string numberText(double value)
{
    // The system shows up to 15 significant digits.
    char buffer[40];
    // E.g. 0.1 gives "0.1" and 1e20 gives "1E+20".
    std::snprintf(buffer, sizeof buffer, "%.15G", value);
    return buffer;
}

// A value the store takes as text. False for objects, null and types it does not know.
bool textOf(const std::any& value, std::string& text)
{
    if (const auto* s = std::any_cast<std::string>(&value)) {
        text = *s;
    } else if (const auto* c = std::any_cast<const char*>(&value)) {
        // A null pointer becomes the empty text.
        text = *c ? *c : "";
    } else if (const auto* b = std::any_cast<bool>(&value)) {
        text = *b ? "True" : "False";
    } else if (const auto* i = std::any_cast<int32_t>(&value)) {
        text = std::to_string(*i);
    } else if (const auto* l = std::any_cast<int64_t>(&value)) {
        text = std::to_string(*l);
    } else if (const auto* h = std::any_cast<int16_t>(&value)) {
        text = std::to_string(*h);
    } else if (const auto* u = std::any_cast<uint8_t>(&value)) {
        text = std::to_string(*u);
    } else if (const auto* u32 = std::any_cast<uint32_t>(&value)) {
        text = std::to_string(*u32);
    } else if (const auto* d = std::any_cast<double>(&value)) {
        text = numberText(*d);
    } else if (const auto* f = std::any_cast<float>(&value)) {
        text = numberText(*f);
    } else if (const auto* date = std::any_cast<DateValue>(&value)) {
        text = date->toText();
    } else {
        return false;
    }
    return true;
}

bool roundedToLong(double number, int32_t& result)
{
    // Infinity and NaN have no integer form.
    if (!std::isfinite(number))
        return false;
    const double rounded = std::nearbyint(number);
    if (rounded < double(std::numeric_limits<int32_t>::min()) || rounded > double(std::numeric_limits<int32_t>::max()))
        return false;
    result = int32_t(rounded);
    return true;
}

// The value as a 32-bit integer, rounded half to even; false when it has no such form.
bool longOf(const std::any& value, int32_t& result)
{
    if (const auto* b = std::any_cast<bool>(&value)) {
        // True counts as -1.
        result = *b ? -1 : 0;
        return true;
    }
    if (const auto* i = std::any_cast<int32_t>(&value)) {
        result = *i;
        return true;
    }
    // A 64-bit value must lie in the 32-bit range.
    if (const auto* l = std::any_cast<int64_t>(&value))
        return roundedToLong(double(*l), result) && int64_t(result) == *l;
    if (const auto* h = std::any_cast<int16_t>(&value)) {
        result = *h;
        return true;
    }
    if (const auto* u = std::any_cast<uint8_t>(&value)) {
        result = *u;
        return true;
    }
    if (const auto* u32 = std::any_cast<uint32_t>(&value))
        return roundedToLong(double(*u32), result);
    if (const auto* d = std::any_cast<double>(&value))
        return roundedToLong(*d, result);
    if (const auto* f = std::any_cast<float>(&value))
        return roundedToLong(*f, result);
    if (const auto* date = std::any_cast<DateValue>(&value))
        return roundedToLong(date->serial, result);
    std::string text;
    if (const auto* s = std::any_cast<std::string>(&value))
        text = *s;
    else if (const auto* c = std::any_cast<const char*>(&value))
        text = *c ? *c : "";
    else
        return false;
    // Only spaces are trimmed; a text of nothing but spaces fails, as does any tail strtod leaves,
    // e.g. "12px".
    const size_t first = text.find_first_not_of(' ');
    const size_t last = text.find_last_not_of(' ');
    if (first == std::string::npos)
        return false;
    text = text.substr(first, last - first + 1);
    char* end = nullptr;
    // strtod also reads exponents, e.g. " 1e3 " gives 1000.
    const double number = std::strtod(text.c_str(), &end);
    if (end != text.c_str() + text.size())
        return false;
    return roundedToLong(number, result);
}

} // namespace

cPNGwriter::cPNGwriter() = default;
cPNGwriter::~cPNGwriter() = default;

bool cPNGwriter::IsValidPropertyID(int32_t PropertyID)
{
    // A valid ID has exactly one bit set inside the range; e.g. 6 has two bits and is refused.
    return PropertyID >= pngTitle && PropertyID <= pngFilterMode && (PropertyID & (PropertyID - 1)) == 0;
}

int32_t cPNGwriter::KeywordToPropertyID(const std::string& keyword)
{
    for (int32_t k = 0; k < standardTextCount; ++k) {
        if (equalIgnoringCase(keyword, standardKeywords[k]))
            return int32_t(1) << k;
    }
    return -1;
}

int32_t cPNGwriter::PropertySlot(int32_t PropertyID, const std::string& keyword, const std::vector<std::string>& table)
{
    // Standard IDs map to their bit position; custom keywords are matched here by exact spelling.
    if (PropertyID != pngCustomKeyword)
        return slotOf(PropertyID);
    for (size_t slot = firstCustomSlot; slot < table.size(); ++slot) {
        if (keywordOf(table[slot]) == keyword)
            return int32_t(slot);
    }
    // -1 when no custom entry has that keyword.
    return -1;
}

std::string cPNGwriter::CleanTextValue(const std::string& text)
{
    if (text.empty())
        return text;
    std::vector<std::string_view> characters = splitCharacters(text);
    // Longer texts keep their first 32700 characters.
    if (characters.size() > maximumTextCharacters)
        characters.resize(maximumTextCharacters);
    std::string joined;
    joined.reserve(text.size());
    for (size_t k = 0; k < characters.size(); ++k) {
        if (characters[k] == "\r") {
            // CR LF and a lone CR both become LF.
            if (k + 1 < characters.size() && characters[k + 1] == "\n")
                ++k;
            joined += '\n';
        } else {
            joined += characters[k];
        }
    }
    // Split again because joining CR LF pairs changed the character count.
    characters = splitCharacters(joined);
    for (int32_t code : narrowCodes(characters)) {
        // Any control character other than tab and LF empties the whole text; so does a character
        // that the narrow code page stores in two bytes, since its code is negative.
        if (code < 32 && code != '\t' && code != '\n')
            return std::string();
    }
    return joined;
}

int32_t cPNGwriter::CleanKeyword(std::string& keyword)
{
    if (keyword.empty())
        return 0;
    std::vector<std::string_view> characters = splitCharacters(keyword);
    // The cut to 79 characters comes before trimming, so leading spaces count toward it.
    if (characters.size() > maximumKeywordCharacters)
        characters.resize(maximumKeywordCharacters);
    std::string text;
    for (std::string_view character : characters)
        text += character;
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) {
        keyword.clear();
        return 0;
    }
    text = text.substr(first, text.find_last_not_of(' ') - first + 1);
    // Each pass removes one space of a pair, so runs shrink to one space, e.g. "a   b" becomes "a
    // b".
    for (size_t pair = text.find("  "); pair != std::string::npos; pair = text.find("  "))
        text.erase(pair, 1);

    characters = splitCharacters(text);
    const std::vector<int32_t> codes = narrowCodes(characters);
    std::string cleaned;
    for (size_t k = 0; k < characters.size(); ++k) {
        const int32_t code = codes[k];
        if (code == noBreakSpace) {
            cleaned += ' ';
        } else if ((code >= 32 && code <= 126) || (code >= 161 && code <= 255)) {
            cleaned += characters[k];
        } else {
            keyword.clear();
            return 0;
        }
    }
    keyword = cleaned;
    if (keyword.empty())
        return 0;
    // A standard keyword in any ASCII case gives its property bit; any other keyword gives -1,
    // marking it custom.
    return KeywordToPropertyID(keyword);
}

// Cleans a caller's keyword; standard is 0 when the keyword is unusable, positive for a standard
// keyword and -1 for a custom one.
cPNGwriter::CustomEntryName cPNGwriter::NameCustomEntry(const std::string& Caption_Misc)
{
    CustomEntryName name{Caption_Misc, 0};
    name.standard = CleanKeyword(name.keyword);
    return name;
}

bool cPNGwriter::SetProperty(int32_t PropertyID, const std::any& PropertyValue, const std::string& Caption_Misc)
{
    try {
        // An empty std::any, or an ID that is not a single valid bit, is refused.
        if (!PropertyValue.has_value() || !IsValidPropertyID(PropertyID))
            return false;
        std::string text;
        int32_t number = 0;
        const bool isText = textOf(PropertyValue, text);
        if (!isText)
            return false;   // an object, or a value the store cannot read
        // The table is created on first use with every fixed slot, so the slot indexes below 11
        // used later are in range.
        if (m_TextTable.empty())
            m_TextTable.resize(firstCustomSlot);

        if (PropertyID <= pngComment) {
            // The flag is set even when cleaning emptied the text.
            m_TextTable[size_t(slotOf(PropertyID))] = CleanTextValue(text);
            m_PropertyFlags |= PropertyID;
            return true;
        }
        switch (PropertyID) {
        case pngCustomKeyword: {
            const auto [keyword, standard] = NameCustomEntry(Caption_Misc);
            if (standard == 0)
                return false;
            // A standard keyword given as custom is stored under its standard property instead.
            if (standard > 0)
                return SetProperty(standard, PropertyValue, std::string());
            const std::string value = CleanTextValue(text);
            // An existing entry matched without regard to case is replaced and takes the new
            // spelling of the keyword; otherwise a new entry is appended.
            const size_t slot = customEntryIgnoringCase(m_TextTable, keyword);
            if (slot == m_TextTable.size())
                m_TextTable.emplace_back();
            m_TextTable[slot] = keyword + '\0' + value;
            m_PropertyFlags |= pngCustomKeyword;
            return true;
        }
        case pngTimeStamp: {
            DateValue date;
            if (const auto* given = std::any_cast<DateValue>(&PropertyValue)) {
                m_TextTable[timeStampSlot] = given->toText();
            } else if (std::any_cast<std::string>(&PropertyValue) || std::any_cast<const char*>(&PropertyValue)) {
                if (!DateValue::fromText(text, date))
                    return false;
                // The text is stored as given, not in the form the parsed date would print.
                m_TextTable[timeStampSlot] = text;
            } else {
                // Numbers and booleans are refused here, although textOf read them.
                return false;
            }
            m_PropertyFlags |= pngTimeStamp;
            return true;
        }
        case pngBackgroundColor:
            if (!longOf(PropertyValue, number))
                return false;
            // E.g. 0x12345678 keeps 0x345678, and -1 becomes 0xFFFFFF.
            m_BackgroundColor = number & backgroundColorMask;
            m_PropertyFlags |= pngBackgroundColor;
            return true;
        case pngFilterMode:
            if (!longOf(PropertyValue, number))
                return false;
            // Stored unchecked; BuildIDAT turns an out-of-range mode into the default.
            m_FilterMode = number;
            m_PropertyFlags |= pngFilterMode;
            return true;
        default:
            return false;
        }
    } catch (const std::bad_alloc&) {
        // An allocation failure reports false instead of escaping to the caller.
        return false;
    }
}

bool cPNGwriter::RemoveProperty(int32_t PropertyID, const std::string& Caption_Misc)
{
    // Nothing is removed for a property whose flag is clear.
    if (!IsValidPropertyID(PropertyID) || !(m_PropertyFlags & PropertyID))
        return false;
    if (m_TextTable.size() < size_t(firstCustomSlot))
        m_TextTable.resize(firstCustomSlot);
    switch (PropertyID) {
    case pngCustomKeyword: {
        const auto [keyword, standard] = NameCustomEntry(Caption_Misc);
        if (standard == 0)
            return false;
        if (standard > 0)
            return RemoveProperty(standard, std::string());
        // Found only by exact spelling of the cleaned keyword, unlike the lookups in SetProperty
        // and GetProperty.
        const int32_t slot = PropertySlot(pngCustomKeyword, keyword, m_TextTable);
        if (slot < 0)
            return false;
        // The last entry moves into the freed slot, so custom entries do not keep their order.
        if (size_t(slot) != m_TextTable.size() - 1)
            m_TextTable[size_t(slot)] = std::move(m_TextTable.back());
        m_TextTable.pop_back();
        // The custom flag stays set while any custom entry remains.
        if (m_TextTable.size() == size_t(firstCustomSlot))
            m_PropertyFlags &= ~pngCustomKeyword;
        return true;
    }
    case pngBackgroundColor:
        // m_BackgroundColor keeps its value; GetProperty reports -1 once the flag is clear.
        m_PropertyFlags &= ~pngBackgroundColor;
        return true;
    case pngFilterMode:
        // Reset to 0 because GetProperty returns m_FilterMode whether or not its flag is set.
        m_FilterMode = 0;
        m_PropertyFlags &= ~pngFilterMode;
        return true;
    case pngTimeStamp:
        m_TextTable[timeStampSlot].clear();
        m_PropertyFlags &= ~pngTimeStamp;
        return true;
    default:
        m_TextTable[size_t(slotOf(PropertyID))].clear();
        m_PropertyFlags &= ~PropertyID;
        return true;
    }
}

std::any cPNGwriter::GetProperty(int32_t PropertyID, const std::string& Caption_Misc)
{
    if (!IsValidPropertyID(PropertyID))
        return std::any();
    const bool isSet = (m_PropertyFlags & PropertyID) != 0;
    if (PropertyID <= pngComment) {
        const size_t slot = size_t(slotOf(PropertyID));
        // An unset standard text reads as the empty text.
        return std::string(isSet && slot < m_TextTable.size() ? m_TextTable[slot] : std::string());
    }
    switch (PropertyID) {
    case pngCustomKeyword: {
        if (!isSet)
            return std::string();
        const auto [keyword, standard] = NameCustomEntry(Caption_Misc);
        if (standard == 0)
            return std::string();
        if (standard > 0)
            return GetProperty(standard, std::string());
        // Looked up without regard to case, matching the way SetProperty replaces entries.
        const size_t slot = customEntryIgnoringCase(m_TextTable, keyword);
        if (slot == m_TextTable.size())
            return std::string();
        // The value is everything after the first 0 byte.
        return m_TextTable[slot].substr(m_TextTable[slot].find('\0') + 1);
    }
    case pngTimeStamp: {
        DateValue date;
        if (isSet && m_TextTable.size() > size_t(timeStampSlot))
            DateValue::fromText(m_TextTable[timeStampSlot], date);
        return date;
    }
    case pngBackgroundColor:
        // -1 marks no background colour; the 24-bit mask keeps every stored value from equalling
        // it.
        return isSet ? m_BackgroundColor : int32_t(-1);
    default:
        return m_FilterMode;
    }
}
