#pragma once
// The readers the central loader offers encoded bytes to, in its order (PNG, GIF, ICO/CUR, BMP,
// GDI+, TGA), and the converters for picture objects and handles, as one table of callables. The
// image library uses the standard table; a test replaces it for a scope to watch the order and
// the arguments and to script the answers. Each entry makes its reader for the one call.

#include "platform/wintypes.h"

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

class c32bppDIB;
namespace winstub {
class IPicture;
}

struct ReaderChain {
    using PngFile = std::function<bool(winstub::FileHandle file, const std::string& fileName,
                                       c32bppDIB& image, uint32_t* token)>;
    using PngStream = std::function<bool(std::span<const uint8_t> bytes, c32bppDIB& image,
                                         int32_t streamOffset, int32_t streamLength, uint32_t* token)>;
    using Stream = std::function<bool(std::span<const uint8_t> bytes, c32bppDIB& image,
                                      int32_t streamOffset, int32_t streamLength)>;
    using Icon = std::function<bool(std::vector<uint8_t>& bytes, int32_t iconCx, int32_t iconCy,
                                    c32bppDIB& image, int32_t& streamOffset, int32_t& streamLength,
                                    int32_t& iconBitDepth, uint32_t* token)>;
    // Decodes the named file, or the bytes when the name is empty. With keptPng it also encodes
    // the decoded image as PNG into keptPng, which stays empty when that encoding fails.
    using Gdiplus = std::function<bool(const std::string& fileName, const std::vector<uint8_t>& bytes,
                                       c32bppDIB& image, uint32_t token, std::vector<uint8_t>* keptPng)>;
    // The BMP reader's converter: a picture to draw, or a bitmap handle to copy.
    using PictureConverter =
        std::function<bool(winstub::IPicture* picture, winstub::HANDLE32 bitmap, c32bppDIB& image)>;
    using IconConverter = std::function<bool(winstub::HICON icon, c32bppDIB& image)>;

    PngFile pngFile;
    PngStream pngStream;
    Stream gif;
    Icon ico;
    Stream bmp;
    Gdiplus gdiplus;
    Stream tga;
    PictureConverter bmpPicture;
    IconConverter icoHandle;

    // Puts a table in place of the current one until the guard ends. Guards nest.
    class Scoped {
    public:
        explicit Scoped(const ReaderChain& chain);
        ~Scoped();
        Scoped(const Scoped&) = delete;
        Scoped& operator=(const Scoped&) = delete;

    private:
        const ReaderChain* m_previous;
    };

    // The table a test put in place, or none.
    static const ReaderChain* replacement();
};
