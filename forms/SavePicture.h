#pragma once
// The runtime's picture saving: a picture box's persistent image written as a 24-bpp bottom-up
// BMP file, replacing the file once the new one is complete. False when the file cannot be written
// (an existing file then stays as it was) or the box holds no pixels.

#include <string>

namespace forms {

class PictureBox;

bool SavePicture(PictureBox& picture, const std::string& path);

} // namespace forms
