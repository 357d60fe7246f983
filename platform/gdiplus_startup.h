#pragma once
// Starting and ending GDI+. Starting is cheap and counted in the call log; it never creates or
// destroys a Qt application object. Every other GDI+ call needs at least one live token.

#include "platform/gdiplus_types.h"

namespace winstub {

// Status Ok and a non-zero token mean started. Fails while the profile hides "gdiplus.dll" or
// says start-up fails; the output record is not supported (pass nullptr), the flags are ignored.
GpStatus GdiplusStartup(uint32_t* token, const GdiplusStartupInput* input, void* output);
// Ends one token; an unknown token is ignored.
void GdiplusShutdown(uint32_t token);

} // namespace winstub
