#pragma once
// The host's property store as the button reads and writes it: values keyed by property name,
// each paired with its default (an absent key reads as the default; a value equal to its default
// is not written).

#include "controls/ButtonFont.h"

#include <cstdint>
#include <memory>
#include <string>
#include <variant>

using PropertyValue = std::variant<std::monostate, std::string, int32_t, int16_t, uint8_t, bool,
                                   std::shared_ptr<ButtonFont>>;

class ButtonPropertyStore {
public:
    virtual ~ButtonPropertyStore() = default;
    virtual PropertyValue ReadProperty(const std::string& name, const PropertyValue& defaultValue) = 0;
    virtual void WriteProperty(const std::string& name, const PropertyValue& value,
                               const PropertyValue& defaultValue) = 0;
};
