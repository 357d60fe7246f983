#pragma once
// The runtime's file copy: the source's bytes, byte for byte, become the whole content of the
// destination. An existing destination is replaced only once the copy is complete; False when
// the source cannot be read or the copy cannot be written, and the destination is then as it was.

#include <string>

namespace forms {

bool FileCopy(const std::string& source, const std::string& destination);

} // namespace forms
