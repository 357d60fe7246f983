#pragma once
// The caption font object: shared between the Font property and the drawing surface, compared
// by its fields when the store decides whether it is the default.

#include <cstdint>
#include <string>

struct ButtonFont {
    std::string Name = "Tahoma";
    float Size = 8.25f;          // points
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    bool Strikethrough = false;
    int16_t Weight = 400;
    int16_t Charset = 0;

    bool operator==(const ButtonFont&) const = default;
};
