#pragma once
// The narrow code page (936 by default) meets UTF-8 only here.

#include <string>

namespace winstub {

// False (and an empty result) when the text cannot be converted.
bool narrowToUtf8(const std::string& narrow, std::string& utf8);
bool utf8ToNarrow(const std::string& utf8, std::string& narrow);

} // namespace winstub
