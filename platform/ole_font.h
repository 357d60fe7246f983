#pragma once
// The OLE font object: what a caller hands to the image library's text drawing, and what the window
// runtime's Font properties hold; the properties by name, as the system's font object carries them.

#include <cstdint>
#include <string>

namespace winstub {

struct StdFont {
    std::string Name;      // UTF-8
    double Size = 8.25;    // points, kept to four decimals as the system's currency type
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    bool Strikethrough = false;
    int16_t Weight = 400;
    int16_t Charset = 0;

    bool operator==(const StdFont&) const = default;
};

} // namespace winstub
