#pragma once
// Publishes the stand-in "gdiplus.dll" in the module registry with the GDI+ calls as its exports.

namespace winstub {

// Idempotent; returns True. Called from the start-up unit's static initialiser, so the exports
// are there whenever GDI+ is linked in.
bool publishGdiplusModule();

} // namespace winstub
