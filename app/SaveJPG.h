#pragma once
// The JPEG writer through GDI+, the digits-only key filter, and the values the windows share.

#include "platform/wintypes.h"

#include <cstdint>
#include <stdexcept>
#include <string>

namespace forms {
class TextBox;
}

namespace SaveJPG {

extern int32_t JpgQuality;       // 10..100
extern float FrameRatio;         // height / width of the chosen ratio entry; 0 for the free ratio
extern std::string OriginalWidth;
extern int32_t OriginalHeight;

// The writer's raised error: number 5, "不能保存这个图像：" and the first failing GDI+ status.
class SaveError : public std::runtime_error {
public:
    SaveError(int32_t status);
    int32_t number() const { return 5; }
    int32_t status() const { return m_status; }

private:
    int32_t m_status;
};

// Writes the bitmap as a JPEG at the quality, replacing the file; raises SaveError unless every
// GDI+ call succeeded, so returning means the file was written completely. After a raised error
// an existing file is as it was.
void SavePictureJPG(winstub::HBITMAP picture, const std::string& filename, uint8_t quality);

// Digits, '.', Enter, Backspace and Esc pass; any other key is refused with a message and the
// focus goes back to the box.
void DigitsOnlyKeyPress(int16_t& KeyAscii, forms::TextBox& box);

} // namespace SaveJPG
