#pragma once
// The property store a user control reads its stored values from and writes them to. Keys match
// without regard to case (the windows' stored data holds them in lower case), and a value equal
// to its default is not written at all.

#include "forms/StdFont.h"

#include <cstdint>
#include <initializer_list>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace forms {

class PropertyBag {
public:
    using Value = std::variant<bool, uint8_t, int16_t, int32_t, double, std::string, FontReference>;

    PropertyBag() = default;
    PropertyBag(std::initializer_list<std::pair<std::string, Value>> contents);

    // The stored value, or defaultValue when the key is absent.
    Value ReadProperty(std::string_view name, const Value& defaultValue) const;
    // Skipped when value equals defaultValue (numbers by value, fonts by their fields).
    void WriteProperty(std::string_view name, const Value& value, const Value& defaultValue);

    bool contains(std::string_view name) const;
    size_t size() const { return m_values.size(); }
    // Keys as first written, in that order.
    std::vector<std::string> names() const;

    static bool sameValue(const Value& left, const Value& right);

private:
    static std::string foldKey(std::string_view name);
    std::map<std::string, Value> m_values;
    std::vector<std::string> m_order;
};

// Conversions to a property's width on reading; False when the value has no such form (a string
// where a number belongs, a number out of range), leaving out untouched.
bool toBool(const PropertyBag::Value& value, bool& out);
bool toUInt8(const PropertyBag::Value& value, uint8_t& out);
bool toInt16(const PropertyBag::Value& value, int16_t& out);
bool toInt32(const PropertyBag::Value& value, int32_t& out);
bool toString(const PropertyBag::Value& value, std::string& out);
bool toFont(const PropertyBag::Value& value, FontReference& out);

} // namespace forms
