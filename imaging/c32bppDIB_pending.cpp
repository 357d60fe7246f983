// Members whose behaviour arrives with later units. Each answers with its failure value so the
// library links and callers take their failure path; the unit that builds a member removes its
// body from here.

#include "imaging/c32bppDIB.h"

// Refuses every size, and the image keeps its current dimensions.
bool c32bppDIB::Resize(int32_t, int32_t) { return false; }
bool c32bppDIB::TrimImage(bool, int32_t, int32_t*, int32_t*, int32_t*, int32_t*) { return false; }
bool c32bppDIB::TileImage(winstub::HDC, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                          bool, bool, bool, int32_t, int32_t, float)
{
    return false;
}
// Empties the caller's list before answering 0, so a caller that ignores the count still finds no
// sizes left over from earlier use.
int32_t c32bppDIB::SourceIconSizes(std::vector<int32_t>& sizeArray)
{
    sizeArray.clear();
    return 0;
}
bool c32bppDIB::CreateCheckerBoard(int32_t, int32_t, int32_t) { return false; }
bool c32bppDIB::MakeGrayScale(int32_t) { return false; }
bool c32bppDIB::MakeImageInverse() { return false; }
bool c32bppDIB::MakeTransparent(int32_t, bool) { return false; }
bool c32bppDIB::MirrorImage(bool, bool) { return false; }
// Gives an empty pointer, so callers must test it before drawing any shadow.
std::shared_ptr<c32bppDIB> c32bppDIB::CreateDropShadow(int32_t, int32_t) { return nullptr; }
bool c32bppDIB::RenderDropShadow_JIT(winstub::HDC, int32_t, int32_t, int32_t, int32_t, int32_t, float, c32bppDIB*)
{
    return false;
}
bool c32bppDIB::MakeLighterDarker(float) { return false; }
// Answers 0, the token value the render path reads as no caller token, since only a nonzero
// m_gdiToken steers drawing to GDI+.
uint32_t c32bppDIB::CreateGDIplusToken() { return 0; }
bool c32bppDIB::DestroyGDIplusToken(uint32_t) { return false; }
bool c32bppDIB::BlendToColor(int32_t, int32_t) { return false; }
bool c32bppDIB::GetDroppedFileNames(DataObject&) { return false; }
// Like SourceIconSizes, clears the list and reports zero names.
int32_t c32bppDIB::GetPastedFileNames(std::vector<std::string>& ListOfFiles)
{
    ListOfFiles.clear();
    return 0;
}
// Exchanges nothing; both images stay as they were.
void c32bppDIB::SwapDIBs(c32bppDIB&) {}
bool c32bppDIB::DrawText_stdFont(const StdFont&, const std::string&, int32_t, int32_t, int32_t, int32_t, int32_t,
                                 int32_t, int32_t, int32_t, int32_t, float, bool)
{
    return false;
}
bool c32bppDIB::DrawText_hFont(winstub::HFONT, const std::string&, int32_t, int32_t, int32_t, int32_t, int32_t,
                               int32_t, int32_t, int32_t, int32_t, float, bool)
{
    return false;
}

// The whole buffer becomes the kept file bytes, starting at offset 0 with the byte count as
// length; GetOrginalFormat hands these bytes back and reports failure when they are empty.
void c32bppDIB::SetOriginalFormat(const Bytes& bytes)
{
    m_OriginalFormat.bytes = bytes;
    m_OriginalFormat.start = 0;
    m_OriginalFormat.length = static_cast<int32_t>(bytes.size());
}

bool c32bppDIB::DrawTextToImage(winstub::HFONT, const std::string&, int32_t, int32_t, int32_t, int32_t, int32_t,
                                int32_t, int32_t, int32_t, int32_t, float, bool)
{
    return false;
}
