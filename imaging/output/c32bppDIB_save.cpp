// Writing the image out: BMP by the image itself, PNG by its own writer or GDI+, JPEG by GDI+,
// TGA by the TGA writer; the file members share one overwrite rule. Every file writer replaces an
// existing file only once the new one is complete, so a failed save leaves the old file as it was.

#include "imaging/c32bppDIB.h"

#include "imaging/cGDIPlus.h"
#include "imaging/modParsers.h"
#include "imaging/output/LittleEndian.h"
#include "imaging/output/cPNGwriter.h"
#include "imaging/readers/cTGAparser.h"
#include "platform/environment.h"
#include "platform/kernel_files.h"
#include "platform/user32_messagebox.h"

#include <cstring>
#include <limits>
#include <new>

using namespace winstub;

namespace {

constexpr const char* overwriteQuestion = "Overwrite existing file?";
constexpr const char* overwriteTitle = "Overwrite Confirmation";
// No is the default button, so pressing Enter at the prompt declines the overwrite; only a Yes
// answer lets the save go on.
constexpr UINT overwriteStyle = MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2;

// The 14-byte file header (2 signature, 4 size, 4 reserved, 4 offset) plus the 40-byte info header
// make 54, which is also the offset of the first pixel byte written into the header.
constexpr size_t bmpHeaderBytes = 54;
constexpr size_t infoHeaderBytes = 40;
constexpr uint16_t bmpSignature = 19778;   // "BM"

// Sizes worked out once by bmpLayout and shared by SaveToFile and SaveToStream, so the header
// fields and the bytes written always agree.
struct BmpLayout {
    uint16_t bitCount = 0;
    int32_t imageBytes = 0;   // ScanlineBytes(bitCount, width) x height
    int32_t fileBytes = 0;
};

// With alpha the stored 32-bit rows go out as they are; without it each pixel drops to 3 bytes. If
// ScanlineBytes gives 12 for a row and the height is 10, imageBytes is 120 and fileBytes is 174.
bool bmpLayout(int32_t width, int32_t height, bool alpha, BmpLayout& layout)
{
    layout.bitCount = alpha ? 32 : 24;
    const int32_t rowBytes = modParsers::ScanlineBytes(uint8_t(layout.bitCount), width);
    // A negative row size means ScanlineBytes refused the width, and the save is refused with it.
    if (rowBytes < 0)
        return false;
    // The headers hold 32-bit sizes; an image beyond them is refused rather than wrapped.
    const int64_t imageBytes = int64_t(rowBytes) * height;
    const int64_t fileBytes = imageBytes + int64_t(bmpHeaderBytes);
    // The size check runs in 64 bits before any narrowing, and pixelMemoryAllowed gets the last
    // word before any buffer of that size is made.
    if (fileBytes > std::numeric_limits<int32_t>::max() || !pixelMemoryAllowed(uint64_t(fileBytes)))
        return false;
    layout.imageBytes = int32_t(imageBytes);
    layout.fileBytes = int32_t(fileBytes);
    return true;
}

void fillInfoHeader(uint8_t* header, int32_t width, int32_t height, const BmpLayout& layout)
{
    // The zeroed bytes leave compression, the resolutions and both colour counts at 0, which means
    // uncompressed rows with no palette.
    std::memset(header, 0, infoHeaderBytes);
    LittleEndian::put32(header + 0, uint32_t(infoHeaderBytes));
    LittleEndian::put32(header + 4, uint32_t(width));
    LittleEndian::put32(header + 8, uint32_t(height));   // positive: rows bottom-up
    // Plane count, always 1.
    LittleEndian::put16(header + 12, 1);
    LittleEndian::put16(header + 14, layout.bitCount);
    LittleEndian::put32(header + 20, uint32_t(layout.imageBytes));
}

// The stored blue, green and red bytes of each pixel, bottom row first, each row padded with
// zeros to a DWORD boundary: the rows the image hands out for 24 bits, premultiplied as stored.
void copy24BitRows(const uint8_t* bits, int32_t width, int32_t height, uint8_t* out)
{
    // The output rows are padded, but the source rows are packed at width x 4 bytes, so the two
    // sides step by different strides.
    const size_t rowBytes = size_t(modParsers::ScanlineBytes(24, width));
    for (int32_t row = 0; row < height; ++row) {
        // Source row 0 is written first and the order is kept, which matches the positive height
        // in the info header.
        const uint8_t* pixel = bits + size_t(row) * size_t(width) * 4;
        uint8_t* target = out + size_t(row) * rowBytes;
        for (int32_t x = 0; x < width; ++x, pixel += 4, target += 3) {
            target[0] = pixel[0];
            target[1] = pixel[1];
            target[2] = pixel[2];
        }
        // The target has already moved past the pixel bytes, so only the padding is cleared; for
        // example, 12 row bytes minus 3 x 3 pixel bytes leaves 3 zero bytes.
        std::memset(target, 0, rowBytes - size_t(width) * 3);
    }
}

// A short write counts as a failure. The cast to DWORD cannot truncate, because bmpLayout keeps
// every size under INT32_MAX.
bool writeAll(FileHandle file, const void* bytes, size_t count)
{
    DWORD written = 0;
    return WriteFile(file, bytes, DWORD(count), &written, nullptr) && written == count;
}

// The overwrite rule of the file members.
bool passesOverwriteRule(const std::string& filename, bool hasImage, bool PromptOverwrite, bool wide)
{
    // An empty name or a missing image fails before the file is looked at or any prompt is shown.
    if (filename.empty() || !hasImage)
        return false;
    const bool exists = modParsers::FileExists(filename, wide);
    // The prompt is shown only when the file exists and prompting was asked for; without
    // prompting, an existing file passes.
    return !(exists && PromptOverwrite && MessageBoxW(0, overwriteQuestion, overwriteTitle, overwriteStyle) != IDYES);
}

// The PNG, JPEG and TGA members replace a read-only file as well (the BMP member cannot open one).
// The attribute is cleared for their writer and given back afterwards, so that a replaced file
// keeps the permissions its owner gave it and a failed save leaves the file as it was.
class ReadOnlyLift {
public:
    explicit ReadOnlyLift(const std::string& filename)
        : m_filename(filename)
    {
        // The attribute is lifted only for an existing non-directory that is read-only, and only
        // if clearing it succeeds; m_lifted records whether the destructor must set it again.
        const DWORD attributes = GetFileAttributesW(filename);
        m_lifted = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0
            && (attributes & FILE_ATTRIBUTE_READONLY) != 0
            && SetFileAttributesW(filename, attributes & ~FILE_ATTRIBUTE_READONLY);
    }
    ~ReadOnlyLift()
    {
        // A file that was not read-only, or whose attribute could not be cleared, is left alone.
        if (m_lifted)
            SetFileAttributesW(m_filename, FILE_ATTRIBUTE_READONLY);
    }
    // Copying is deleted so that the attribute is restored exactly once.
    ReadOnlyLift(const ReadOnlyLift&) = delete;
    ReadOnlyLift& operator=(const ReadOnlyLift&) = delete;

private:
    std::string m_filename;
    bool m_lifted = false;
};

} // namespace

// The lift is made after the overwrite rule, so a declined prompt leaves the attributes untouched.
// It lives until write returns, and any exception, including one from the prompt or the writer,
// becomes false.
template <class Writer>
bool c32bppDIB::replaceFile(const std::string& filename, bool PromptOverwrite, Writer&& write)
{
    try {
        if (!passesOverwriteRule(filename, m_Handle != 0, PromptOverwrite, (m_Capabilities & capNTPlatform) != 0))
            return false;
        const ReadOnlyLift readOnly(filename);
        return write();
    } catch (...) {
        return false;
    }
}

// The layout and the 24-bit rows are prepared before the file is opened, so a size refusal or a
// failed allocation never touches the file on disk.
bool c32bppDIB::SaveToFile(const std::string& filename, bool PromptOverwrite)
{
    try {
        const bool wide = (m_Capabilities & capNTPlatform) != 0;
        if (!passesOverwriteRule(filename, m_Handle != 0, PromptOverwrite, wide))
            return false;
        BmpLayout layout;
        // No pixel memory means nothing to write.
        if (!m_BitsPointer || !bmpLayout(m_Width, m_Height, m_Alpha, layout))
            return false;
        std::vector<uint8_t> rows;
        if (!m_Alpha) {
            rows.resize(size_t(layout.imageBytes));
            copy24BitRows(m_BitsPointer, m_Width, m_Height, rows.data());
        }

        // The overwrite rule and the open use the same wide flag as the existence check.
        const FileHandle file = modParsers::OpenFileHandle(filename, false, wide);
        if (file == INVALID_HANDLE_VALUE)
            return false;
        uint8_t signature[2];
        uint8_t fileSize[4];
        const uint8_t reserved[4] = {0, 0, 0, 0};
        uint8_t offset[4];
        uint8_t infoHeader[infoHeaderBytes];
        LittleEndian::put16(signature, bmpSignature);
        LittleEndian::put32(fileSize, uint32_t(layout.fileBytes));
        LittleEndian::put32(offset, uint32_t(bmpHeaderBytes));
        fillInfoHeader(infoHeader, m_Width, m_Height, layout);
        // The writes short-circuit, so the first failed write stops the rest, and
        // FinishWrittenFile is told whether every byte went out.
        const bool written = writeAll(file, signature, 2) && writeAll(file, fileSize, 4)
            && writeAll(file, reserved, 4) && writeAll(file, offset, 4)
            && writeAll(file, infoHeader, infoHeaderBytes)
            && writeAll(file, m_Alpha ? m_BitsPointer : rows.data(), size_t(layout.imageBytes));
        return modParsers::FinishWrittenFile(file, written);
    } catch (...) {
        return false;
    }
}

// Builds the same file in memory. Without an image the stream is returned untouched; every later
// failure leaves it empty.
bool c32bppDIB::SaveToStream(Bytes& outStream)
{
    if (!m_Handle || !m_BitsPointer)
        return false;
    try {
        BmpLayout layout;
        if (!bmpLayout(m_Width, m_Height, m_Alpha, layout)) {
            outStream.clear();
            return false;
        }
        // assign zero-fills the buffer, so the reserved bytes at offsets 6 to 9 need no write;
        // offsets 0, 2, 10 and 14 follow the file header layout.
        outStream.assign(size_t(layout.fileBytes), 0);
        uint8_t* bytes = outStream.data();
        LittleEndian::put16(bytes, bmpSignature);
        LittleEndian::put32(bytes + 2, uint32_t(layout.fileBytes));
        LittleEndian::put32(bytes + 10, uint32_t(bmpHeaderBytes));
        fillInfoHeader(bytes + 14, m_Width, m_Height, layout);
        if (m_Alpha)
            std::memcpy(bytes + bmpHeaderBytes, m_BitsPointer, size_t(layout.imageBytes));
        else
            copy24BitRows(m_BitsPointer, m_Width, m_Height, bytes + bmpHeaderBytes);
        return true;
    } catch (...) {
        outStream.clear();
        return false;
    }
}

bool c32bppDIB::SaveToFile_PNG(const std::string& filename, bool PromptOverwrite)
{
    // The writers take an output buffer as well as a file name; with a name given, the buffer here
    // is not used afterwards.
    return replaceFile(filename, PromptOverwrite, [&] {
        Bytes discarded;
        std::unique_ptr<cGDIPlus> ownBridge;
        cGDIPlus& bridge = bridgeForCall(ownBridge, NewBridge::dropAfterCall);
        // Once PNG properties exist, the image's own writer goes first so that those properties
        // are written, and GDI+ is only the fallback; otherwise GDI+ goes first and a fresh
        // property-less writer is the fallback.
        if (m_PngProperties) {
            return m_PngProperties->SavePNG(*this, filename, discarded)
                || bridge.SaveToPNG(filename, discarded, *this, m_gdiToken);
        }
        return bridge.SaveToPNG(filename, discarded, *this, m_gdiToken)
            || cPNGwriter().SavePNG(*this, filename, discarded);
    });
}

bool c32bppDIB::SaveToStream_PNG(Bytes& outStream)
{
    if (!m_Handle)
        return false;
    try {
        std::unique_ptr<cGDIPlus> ownBridge;
        cGDIPlus& bridge = bridgeForCall(ownBridge, NewBridge::dropAfterCall);
        if (m_PngProperties) {
            // An empty file name selects output to outStream, in the same writer order as the file
            // save.
            if (m_PngProperties->SavePNG(*this, std::string(), outStream))
                return true;
            return bridge.SaveToPNG(std::string(), outStream, *this, m_gdiToken);
        }
        if (bridge.SaveToPNG(std::string(), outStream, *this, m_gdiToken))
            return true;
        cPNGwriter writer;
        return writer.SavePNG(*this, std::string(), outStream);
    } catch (...) {
        outStream.clear();
        return false;
    }
}

bool c32bppDIB::SaveToFile_JPG(const std::string& filename, int32_t Quality, bool PromptOverwrite)
{
    return replaceFile(filename, PromptOverwrite, [&] {
        Bytes discarded;
        std::unique_ptr<cGDIPlus> ownBridge;
        cGDIPlus& bridge = bridgeForCall(ownBridge, NewBridge::dropAfterCall);
        // JPEG has no fallback writer; Quality is passed through as given.
        return bridge.SaveToJPG(filename, discarded, *this, Quality, m_gdiToken);
    });
}

bool c32bppDIB::SaveToStream_JPG(Bytes& outStream, int32_t Quality)
{
    if (!m_Handle)
        return false;
    try {
        std::unique_ptr<cGDIPlus> ownBridge;
        cGDIPlus& bridge = bridgeForCall(ownBridge, NewBridge::dropAfterCall);
        return bridge.SaveToJPG(std::string(), outStream, *this, Quality, m_gdiToken);
    } catch (...) {
        outStream.clear();
        return false;
    }
}

bool c32bppDIB::SaveToFile_TGA(const std::string& filename, bool Compress, bool ReduceBitDepth,
                               bool AllowPreMultipliedPixels, bool PromptOverwrite)
{
    return replaceFile(filename, PromptOverwrite, [&] {
        Bytes discarded;
        cTGAparser writer;
        // SaveAsTGA takes AllowPreMultipliedPixels before Compress and ReduceBitDepth, an order
        // that differs from this member's parameters.
        return writer.SaveAsTGA(filename, discarded, this, AllowPreMultipliedPixels, Compress, ReduceBitDepth);
    });
}

bool c32bppDIB::SaveToStream_TGA(Bytes& outStream, bool Compress, bool ReduceBitDepth,
                                 bool AllowPreMultipliedPixels, bool /*PromptOverwrite: no file to overwrite*/)
{
    if (!m_Handle)
        return false;
    try {
        cTGAparser writer;
        return writer.SaveAsTGA(std::string(), outStream, this, AllowPreMultipliedPixels, Compress, ReduceBitDepth);
    } catch (...) {
        outStream.clear();
        return false;
    }
}
