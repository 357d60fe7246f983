/*
 * Stores values under case-folded keys in a map and keeps the names, as first given, in a separate
 * vector for ordered listing; the two must change together on every insert and removal. Comparison
 * and conversion go through numberOf, which turns every numeric alternative and Boolean into a
 * double, so 1 stored as int16_t equals 1.0. The free to* functions narrow a stored value to a
 * property's width on reading.
 */
#include "forms/PropertyBag.h"

#include <cmath>
#include <limits>

namespace forms {

namespace {

// Numbers of every width compare by value, as the system's variants do; a True Boolean is -1.
bool numberOf(const PropertyBag::Value& value, double& out)
{
    if (const auto* flag = std::get_if<bool>(&value)) {
        out = *flag ? -1.0 : 0.0;
        return true;
    }
    if (const auto* byte = std::get_if<uint8_t>(&value)) {
        out = *byte;
        return true;
    }
    if (const auto* small = std::get_if<int16_t>(&value)) {
        out = *small;
        return true;
    }
    if (const auto* whole = std::get_if<int32_t>(&value)) {
        out = *whole;
        return true;
    }
    if (const auto* real = std::get_if<double>(&value)) {
        out = *real;
        return true;
    }
    return false;
}

template <class Integer>
bool toInteger(const PropertyBag::Value& value, Integer& out)
{
    double number = 0;
    // Infinities and NaN fail instead of being rounded.
    if (!numberOf(value, number) || !std::isfinite(number))
        return false;
    // The system rounds a fraction half to even when it narrows a number.
    const double rounded = std::nearbyint(number);
    // Range is checked after rounding, so for uint8_t 255.5 rounds to 256 and fails, while 254.5
    // rounds to 254 and fits.
    if (rounded < double(std::numeric_limits<Integer>::min()) ||
        rounded > double(std::numeric_limits<Integer>::max()))
        return false;
    out = Integer(rounded);
    return true;
}

} // namespace

PropertyBag::PropertyBag(std::initializer_list<std::pair<std::string, Value>> contents)
{
    for (const auto& [name, value] : contents) {
        const std::string key = foldKey(name);
        // A repeated name keeps its first spelling and position but takes the later value.
        if (!m_values.count(key))
            m_order.push_back(name);
        m_values[key] = value;
    }
}

std::string PropertyBag::foldKey(std::string_view name)
{
    std::string key(name);
    // Only ASCII capitals fold; other bytes, including those of UTF-8 characters, are left as they
    // are.
    for (char& c : key)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return key;
}

PropertyBag::Value PropertyBag::ReadProperty(std::string_view name, const Value& defaultValue) const
{
    auto it = m_values.find(foldKey(name));
    return it == m_values.end() ? defaultValue : it->second;
}

void PropertyBag::WriteProperty(std::string_view name, const Value& value, const Value& defaultValue)
{
    const std::string key = foldKey(name);
    // Checked before anything is stored, so writing a default both skips storage and removes an
    // earlier value that differed from it.
    if (sameValue(value, defaultValue)) {
        // A value back at its default leaves no trace in the store.
        if (m_values.erase(key))
            std::erase_if(m_order, [&](const std::string& stored) { return foldKey(stored) == key; });
        return;
    }
    // An existing key keeps its original spelling in names().
    if (!m_values.count(key))
        m_order.emplace_back(name);
    m_values[key] = value;
}

bool PropertyBag::contains(std::string_view name) const
{
    return m_values.count(foldKey(name)) != 0;
}

std::vector<std::string> PropertyBag::names() const
{
    return m_order;
}

bool PropertyBag::sameValue(const Value& left, const Value& right)
{
    double leftNumber = 0;
    double rightNumber = 0;
    // Two numeric values compare as doubles, so true equals int32_t -1 and false equals a byte of
    // 0.
    if (numberOf(left, leftNumber) && numberOf(right, rightNumber))
        return leftNumber == rightNumber;
    if (const auto* leftText = std::get_if<std::string>(&left)) {
        const auto* rightText = std::get_if<std::string>(&right);
        // Strings match only other strings, exactly and with case.
        return rightText && *leftText == *rightText;
    }
    if (const auto* leftFont = std::get_if<FontReference>(&left)) {
        const auto* rightFont = std::get_if<FontReference>(&right);
        if (!rightFont)
            return false;
        // Two null font references are equal and a null never equals a non-null; otherwise the
        // fonts themselves are compared.
        if (!*leftFont || !*rightFont)
            return !*leftFont && !*rightFont;
        return **leftFont == **rightFont;
    }
    // Any other pairing, such as a number and a string, is unequal.
    return false;
}

bool toBool(const PropertyBag::Value& value, bool& out)
{
    double number = 0;
    if (!numberOf(value, number))
        return false;
    // Any non-zero number, including -1 and 0.5, reads as true; strings and fonts fail.
    out = number != 0;
    return true;
}

bool toUInt8(const PropertyBag::Value& value, uint8_t& out) { return toInteger(value, out); }
bool toInt16(const PropertyBag::Value& value, int16_t& out) { return toInteger(value, out); }
bool toInt32(const PropertyBag::Value& value, int32_t& out) { return toInteger(value, out); }

bool toString(const PropertyBag::Value& value, std::string& out)
{
    if (const auto* text = std::get_if<std::string>(&value)) {
        out = *text;
        return true;
    }
    return false;
}

bool toFont(const PropertyBag::Value& value, FontReference& out)
{
    if (const auto* font = std::get_if<FontReference>(&value)) {
        out = *font;
        return true;
    }
    return false;
}

} // namespace forms
