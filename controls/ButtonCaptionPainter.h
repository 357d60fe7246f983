#pragma once
// The caption on its 3 x 3 grid with its effects, the optional icon and the dotted focus
// rectangle, drawn over a look through the platform's font, text, pixel and picture calls.

#include <cstdint>
#include <string>
#include <vector>

class StylerButton;

class ButtonCaptionPainter {
public:
    static void DrawButtonCaption(StylerButton& button, const std::string& caption, int32_t alignment);
    static void DrawButtonIcon(StylerButton& button);
    static void DrawDottedFocusRect(StylerButton& button);

    // Where the caption's text cell goes for a text of tw x th; False when an offset does not
    // fit a byte (the caption is then not drawn).
    static bool captionPosition(const StylerButton& button, int32_t alignment, float textWidth,
                                float textHeight, int32_t& x, int32_t& y);

    struct Print {
        int32_t x;
        int32_t y;
        int32_t colour;
        bool operator==(const Print&) const = default;
    };
    // The prints of the caption, effect copies first, for a text of tw x th. foreground is the
    // surface's colour on entry and the colour the surface is left with on return.
    static std::vector<Print> captionPrints(const StylerButton& button, int32_t alignment, float textWidth,
                                            float textHeight, int32_t& foreground);

    // Top-left of a w x h icon for the left (1) and right (2) alignments; False for the others,
    // which place the icon by the image surface's fitting.
    static bool iconPosition(const StylerButton& button, int32_t iconWidth, int32_t iconHeight, int32_t& x,
                             int32_t& y);
};
