#pragma once
// The narrow code page (936 by default) meets UTF-8 only here.

#include <string>
#include <string_view>

namespace winstub {

// False (and an empty result) when the text cannot be converted.
bool narrowToUtf8(const std::string& narrow, std::string& utf8);
bool utf8ToNarrow(const std::string& utf8, std::string& narrow);
// Characters the narrow code page lacks become '?', as the platform's own conversion gives them.
std::string utf8ToNarrowLossy(const std::string& utf8);
// The wide calls' UTF-16; unpaired surrogates and invalid UTF-8 are refused.
bool utf16ToUtf8(std::u16string_view wide, std::string& utf8);
bool utf8ToUtf16(const std::string& utf8, std::u16string& wide);

} // namespace winstub
