#include "platform/gdiplus_codec.h"

#include "platform/bmp_bitfields.h"
#include "platform/bmp_indexed.h"
#include "platform/bmp_run_length.h"
#include "platform/call_log.h"
#include "platform/encoded_limits.h"
#include "platform/environment.h"
#include "platform/gdiplus_gif.h"
#include "platform/gdiplus_objects.h"
#include "platform/gdiplus_pixels.h"
#include "platform/gdiplus_png.h"
#include "platform/global_memory.h"
#include "platform/image_memory.h"
#include "platform/jpeg_decode.h"
#include "platform/kernel_files.h"
#include "platform/qt_picture_reader.h"
#include "platform/replacement_files.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <memory>
#include <optional>

namespace winstub {

namespace {

struct Encoder {
    ImageCodecInfo record;
    const char* writerFormat;
};

constexpr DWORD builtInEncoderFlags = 0x00010007;   // encoder, decoder, bitmap, built in

const Encoder encoderTable[] = {
    {{{0x557CF406, 0x1A04, 0x11D3, {0x9A, 0x73, 0x00, 0x00, 0xF8, 0x1E, 0xF3, 0x2E}},
      {0xB96B3CAF, 0x0728, 0x11D3, {0x9D, 0x7B, 0x00, 0x00, 0xF8, 0x1E, 0xF3, 0x2E}},
      u"Built-in PNG Codec", nullptr, u"PNG", u"*.PNG", u"image/png", builtInEncoderFlags, 1,
      0, 0, nullptr, nullptr},
     "png"},
    {{{0x557CF401, 0x1A04, 0x11D3, {0x9A, 0x73, 0x00, 0x00, 0xF8, 0x1E, 0xF3, 0x2E}},
      {0xB96B3CAE, 0x0728, 0x11D3, {0x9D, 0x7B, 0x00, 0x00, 0xF8, 0x1E, 0xF3, 0x2E}},
      u"Built-in JPEG Codec", nullptr, u"JPEG", u"*.JPG;*.JPEG;*.JPE;*.JFIF", u"image/jpeg",
      builtInEncoderFlags, 1, 0, 0, nullptr, nullptr},
     "jpeg"},
};
constexpr UINT encoderCount = UINT(std::size(encoderTable));

// The platform's encoder uses this quality when it is given none.
constexpr int defaultJpegQuality = 75;

struct Signature {
    const char* bytes;
    int length;
    const char* readerFormat;
};

// The decoders GDI+ carries, told apart by their leading bytes. TGA and WebP are not among them.
const Signature decoderSignatures[] = {
    {"BM", 2, "bmp"},
    {"GIF8", 4, "gif"},
    {"\xFF\xD8", 2, "jpeg"},
    {"\x89PNG\r\n\x1A\n", 8, "png"},
    {"II*\0", 4, "tiff"},
    {"MM\0*", 4, "tiff"},
    {"\0\0\1\0", 4, "ico"},
};

// Encoded input beyond this is refused before it is read.
constexpr int64_t encodedSizeLimit = INT32_MAX;

const Encoder* encoderFor(const CLSID* clsid)
{
    if (!clsid)
        return nullptr;
    for (const Encoder& encoder : encoderTable) {
        if (IsEqualGUID(encoder.record.Clsid, *clsid))
            return &encoder;
    }
    return nullptr;
}

const char* sniffFormat(const QByteArray& bytes)
{
    for (const Signature& signature : decoderSignatures) {
        if (bytes.size() >= signature.length
            && std::memcmp(bytes.constData(), signature.bytes, size_t(signature.length)) == 0)
            return signature.readerFormat;
    }
    return nullptr;
}

// A width x height picture fits beside the working memory its decoder holds while it decodes.
bool sizeAllowed(int64_t width, int64_t height, uint64_t workingBytes = 0)
{
    return width > 0 && height > 0 && pixelMemoryAllowed(uint64_t(width) * uint64_t(height) * 4 + workingBytes);
}

// The same for a picture decoded only at its first use, perhaps at a reduced scale, which asks
// again then: nothing is set aside for it now.
bool sizeFitsLater(int64_t width, int64_t height, uint64_t workingBytes = 0)
{
    return width > 0 && height > 0 && pixelMemoryWouldFit(uint64_t(width) * uint64_t(height) * 4 + workingBytes);
}

// What the format's library holds beside the picture during a decode of these bytes, at any
// scale, which Qt's reader allocates out of sight: libjpeg's coefficient arrays.
uint64_t decoderWorkingBytes(const QByteArray& bytes, const char* format)
{
    if (std::strcmp(format, "jpeg") != 0)
        return 0;
    return jpegCoefficientBytes(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()));
}

// A few hundred bytes that declare a photo-sized image are refused before Qt allocates it.
bool tooShortForDeclaredSize(const QByteArray& bytes, const char* format)
{
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.constData());
    const size_t size = size_t(bytes.size());
    if (std::strcmp(format, "bmp") == 0)
        return bmpRowsMissing(data, size);
    if (std::strcmp(format, "jpeg") == 0)
        return jpegWorkOutgrowsData(data, size);
    if (std::strcmp(format, "tiff") == 0)
        return tiffDataMissing(data, size);
    // Qt reads an icon's PNG entries with a libpng that allocates whatever a chunk claims, and
    // makes each entry's picture before its data are read.
    if (std::strcmp(format, "ico") == 0)
        return iconPngEntryRunsPastEnd(data, size) || iconPngEntryDataMissing(data, size);
    return false;
}

// What a reader decoded, as premultiplied ARGB in image memory; a picture it decoded into memory
// of Qt's own counts to the load while both are held.
GpStatus premultipliedResult(const QImage& decoded, bool inImageMemory, QImage& result)
{
    const ImageMemoryCharge held(inImageMemory ? 0 : size_t(std::max<qsizetype>(decoded.sizeInBytes(), 0)));
    result = premultipliedInImageMemory(decoded);
    return result.isNull() ? OutOfMemory : Ok;
}

// The BMPs decoded here rather than by Qt's reader, the platform's way: pixels that the runs of a
// run-length file skip stay transparent black, every pixel written is opaque.
GpStatus decodeOwnBmp(const QByteArray& bytes, QImage& result)
{
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.constData());
    const size_t size = size_t(bytes.size());
    const std::optional<BmpHeader> runLength = runLengthBmpHeader(data, size);
    const std::optional<BmpHeader> header = runLength ? runLength : indexedBmpHeader(data, size);
    if (header->rows() == 0 || header->width > INT32_MAX || header->rows() > INT32_MAX
        || !sizeAllowed(header->width, header->rows()))
        return OutOfMemory;
    QImage image = imageMemoryImage(int(header->width), int(header->rows()), QImage::Format_ARGB32_Premultiplied,
                                    runLength ? ImageMemory::Sparse : ImageMemory::Uninitialized);
    if (image.isNull())
        return OutOfMemory;
    const auto rowAt = [&](int32_t y) { return reinterpret_cast<uint32_t*>(image.scanLine(y)); };
    const bool decoded = runLength ? decodeRunLengthBmp(*header, data, size, rowAt, 255)
                                   : decodeIndexedBmp(*header, data, size, rowAt, 255);
    if (!decoded)
        return OutOfMemory;
    result = std::move(image);
    return Ok;
}

// Borrowed bytes belong to the caller and are gone after the call.
enum class EncodedBytes { owned, borrowed };

GpStatus decodePicture(const QByteArray& bytes, GpImage* image, EncodedBytes kind = EncodedBytes::owned)
{
    const char* format = sniffFormat(bytes);
    if (!format)
        return UnknownImageFormat;
    if (tooShortForDeclaredSize(bytes, format))
        return OutOfMemory;
    if (std::strcmp(format, "gif") == 0) {
        // The frame is reached now, so a stream without one fails here; its pixels wait for
        // their first use, when the image they are drawn into is already held.
        QSize canvas;
        if (!readGifCanvasSize(bytes, canvas) || !sizeFitsLater(canvas.width(), canvas.height()))
            return OutOfMemory;
        const QByteArray kept = kind == EncodedBytes::borrowed ? QByteArray(bytes.constData(), bytes.size()) : bytes;
        *image = addEncodedGdiplusImage(kept, format, canvas);
        return *image ? Ok : OutOfMemory;
    }
    if (std::strcmp(format, "jpeg") == 0) {
        // The header is read now, so a file that is no JPEG still fails here; the pixels wait
        // for their first use, which may need only a reduced scale of them.
        QtPictureReader encoded(bytes, format);
        if (!encoded.isOpen())
            return GenericError;
        QImageReader& reader = encoded.reader();
        const bool readable = reader.canRead();
        const QSize announced = reader.size();
        if (announced.isValid() && !sizeFitsLater(announced.width(), announced.height(), decoderWorkingBytes(bytes, format)))
            return OutOfMemory;
        if (readable && announced.isValid()) {
            // The bytes are kept for the decode on first use.
            const QByteArray kept = kind == EncodedBytes::borrowed ? QByteArray(bytes.constData(), bytes.size()) : bytes;
            *image = addEncodedGdiplusImage(kept, format, announced);
            return *image ? Ok : OutOfMemory;
        }
    }
    // PNG goes to libpng itself: Qt's reader gets 16-bit colour with a transparency key wrong.
    QImage decoded;
    const GpStatus status = std::strcmp(format, "png") == 0
        ? decodePngPicture(bytes, decoded)
        : decodeEncodedPicture(bytes, format, QSize(), decoded);
    if (status != Ok)
        return status;
    *image = addGdiplusImage(std::move(decoded));
    return *image ? Ok : OutOfMemory;
}

// The quality the parameters ask for, defaultJpegQuality without them; -1 for parameters the
// encoder does not take.
int jpegQuality(const EncoderParameters* parameters)
{
    if (!parameters)
        return defaultJpegQuality;
    int quality = defaultJpegQuality;
    for (UINT i = 0; i < parameters->Count; ++i) {
        const EncoderParameter& parameter = parameters->Parameter[i];
        if (!IsEqualGUID(parameter.Guid, EncoderQuality) || parameter.Type != EncoderParameterValueTypeLong
            || parameter.NumberOfValues != 1 || !parameter.Value)
            return -1;
        const DWORD value = *static_cast<const DWORD*>(parameter.Value);
        if (value > 100)
            return -1;
        quality = int(value);
    }
    return quality;
}

GpStatus encodePicture(GpImage image, const CLSID* clsid, const EncoderParameters* parameters,
                       QByteArray& encoded)
{
    if (!gdiplusRunning())
        return GdiplusNotInitialized;
    GdiplusImageObject* object = gdiplusImage(image);
    const Encoder* encoder = encoderFor(clsid);
    if (!object || !encoder)
        return InvalidParameter;
    const bool jpeg = std::strcmp(encoder->writerFormat, "jpeg") == 0;
    const int quality = jpeg ? jpegQuality(parameters) : -1;
    if (jpeg && quality < 0)
        return InvalidParameter;
    if (!jpeg && parameters && parameters->Count != 0)
        return InvalidParameter;

    const GpStatus decoded = object->decodeFully();
    if (decoded != Ok)
        return decoded;
    const QImage presented = object->orientedCopy();
    if (presented.isNull())
        return OutOfMemory;
    QImage output;
    if (jpeg) {
        // Premultiplied colours are the picture over black; the alpha byte is dropped.
        const QImage overBlack(presented.constBits(), presented.width(), presented.height(),
                               presented.bytesPerLine(), QImage::Format_RGB32);
        output = overBlack.convertToFormat(QImage::Format_RGB888);
    } else {
        output = presented.convertToFormat(QImage::Format_ARGB32);
    }
    if (output.isNull())
        return OutOfMemory;

    QBuffer buffer(&encoded);
    if (!buffer.open(QIODevice::WriteOnly))
        return GenericError;
    QImageWriter writer(&buffer, encoder->writerFormat);
    ++CallLog::current().gdipEncode;
    if (jpeg) {
        writer.setQuality(quality);
        CallLog::current().lastJpegQuality = quality;
    }
    return writer.write(output) ? Ok : GenericError;
}

} // namespace

GpStatus decodeEncodedPicture(const QByteArray& bytes, const char* format, QSize scaledSize, QImage& result)
{
    result = QImage();
    if (std::strcmp(format, "gif") == 0)
        return scaledSize.isValid() ? InvalidParameter : decodeGifPicture(bytes, result);
    if (std::strcmp(format, "bmp") == 0 && !scaledSize.isValid()) {
        const auto* data = reinterpret_cast<const uint8_t*>(bytes.constData());
        if (runLengthBmpHeader(data, size_t(bytes.size())) || indexedBmpHeader(data, size_t(bytes.size())))
            return decodeOwnBmp(bytes, result);
        if (std::optional<QImage> sixteenBit = decodeSixteenBitBmp(data, size_t(bytes.size())))
            return premultipliedResult(*sixteenBit, false, result);
    }
    QtPictureReader encoded(bytes, format);
    if (!encoded.isOpen())
        return GenericError;
    QImageReader& reader = encoded.reader();
    const uint64_t working = decoderWorkingBytes(bytes, format);
    const QSize announced = reader.size();
    // A reduced decode holds only its reduced picture: the whole one must fit, but is not set aside.
    if (announced.isValid()
        && !(scaledSize.isValid() ? sizeFitsLater(announced.width(), announced.height())
                                  : sizeAllowed(announced.width(), announced.height(), working)))
        return OutOfMemory;
    if (scaledSize.isValid()) {
        if (!sizeAllowed(scaledSize.width(), scaledSize.height(), working))
            return OutOfMemory;
        reader.setScaledSize(scaledSize);
    }
    const ImageMemoryCharge held{size_t(working)};
    QImage decoded = encoded.read();
    if (decoded.isNull())
        return OutOfMemory;
    const QImage::Format decodedFormat = decoded.format();
    if (encoded.readIntoImageMemory()
        && (decodedFormat == QImage::Format_RGB32 || decodedFormat == QImage::Format_ARGB32
            || decodedFormat == QImage::Format_ARGB32_Premultiplied)) {
        if (!premultiplyInPlace(decoded))
            return OutOfMemory;
        result = std::move(decoded);
        return Ok;
    }
    return premultipliedResult(decoded, encoded.readIntoImageMemory(), result);
}

GpStatus GdipGetImageEncodersSize(UINT* count, UINT* size)
{
    if (!count || !size)
        return InvalidParameter;
    if (!gdiplusRunning())
        return GdiplusNotInitialized;
    *count = encoderCount;
    *size = encoderCount * UINT(sizeof(ImageCodecInfo));
    return Ok;
}

GpStatus GdipGetImageEncoders(UINT count, UINT size, ImageCodecInfo* encoders)
{
    if (!gdiplusRunning())
        return GdiplusNotInitialized;
    if (!encoders || count != encoderCount || size != encoderCount * sizeof(ImageCodecInfo))
        return GenericError;
    for (UINT i = 0; i < encoderCount; ++i)
        encoders[i] = encoderTable[i].record;
    return Ok;
}

GpStatus GdipSaveImageToFile(GpImage image, const std::string& utf8Name, const CLSID* encoder,
                             const EncoderParameters* parameters)
{
    QByteArray encoded;
    const GpStatus status = encodePicture(image, encoder, parameters, encoded);
    if (status != Ok)
        return status;
    // A failed write, flush or close leaves an existing file as it was.
    return WriteWholeFileW(utf8Name, encoded.constData(), size_t(encoded.size())) ? Ok : Win32Error;
}

GpStatus GdipSaveImageToStream(GpImage image, IStream* stream, const CLSID* encoder,
                               const EncoderParameters* parameters)
{
    if (!stream)
        return InvalidParameter;
    QByteArray encoded;
    const GpStatus status = encodePicture(image, encoder, parameters, encoded);
    if (status != Ok)
        return status;
    uint32_t written = 0;
    if (encoded.size() > encodedSizeLimit
        || stream->Write(encoded.constData(), uint32_t(encoded.size()), &written) < 0
        || written != uint32_t(encoded.size()))
        return Win32Error;
    return Ok;
}

namespace {

// The longest signature the decoders are told apart by.
constexpr qint64 longestSignature = 8;

// A GIF or a JPEG keeps its encoded bytes for the decode at first use.
bool keepsEncodedBytes(const char* format)
{
    return format && (std::strcmp(format, "gif") == 0 || std::strcmp(format, "jpeg") == 0);
}

// Every other picture is decoded from the file's bytes read into image memory, where an encoded
// photo lands on pages an earlier load left faulted in rather than on fresh ones at a page fault
// per 4 KiB; the bytes go back before the caller takes memory for the pixels.
GpStatus decodeFileInImageMemory(QFile& file, GpImage* image)
{
    const qint64 size = file.size();
    ImageMemory bytes = ImageMemory::allocate(size_t(size), ImageMemory::Uninitialized);
    if (size > 0 && !bytes)
        return OutOfMemory;
    qint64 read = 0;
    while (read < size) {
        const qint64 got = file.read(reinterpret_cast<char*>(bytes.data()) + read, size - read);
        if (got <= 0)
            break;
        read += got;
    }
    const QByteArray view = QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()), read);
    return decodePicture(view, image, EncodedBytes::borrowed);
}

// A PNG stays in its file, its header read now so that a file that is no PNG, or cannot fill the
// picture it declares, fails here.
GpStatus keepPngFile(std::shared_ptr<QFile> file, GpImage* image)
{
    QSize size;
    const GpStatus status = readPngFileHeader(*file, size);
    if (status != Ok)
        return status;
    *image = addPngFileGdiplusImage(std::move(file), size);
    return *image ? Ok : OutOfMemory;
}

} // namespace

GpStatus GdipLoadImageFromFile(const std::string& utf8Name, GpImage* image)
{
    if (!image)
        return InvalidParameter;
    *image = 0;
    if (!gdiplusRunning())
        return GdiplusNotInitialized;
    auto file = std::make_shared<QFile>(QString::fromStdString(utf8Name));
    if (utf8Name.empty() || !file->open(QIODevice::ReadOnly))
        return Win32Error;
    if (file->size() > encodedSizeLimit)
        return OutOfMemory;
    const PixelLoad load;
    const char* format = sniffFormat(file->peek(longestSignature));
    if (keepsEncodedBytes(format))
        return decodePicture(file->readAll(), image);
    if (format && std::strcmp(format, "png") == 0)
        return keepPngFile(std::move(file), image);
    return decodeFileInImageMemory(*file, image);
}

namespace {

// A stream over global memory is decoded where its bytes lie, read to its end as a copy out of it
// would be: copying an encoded photo first would put it on fresh pages, at a page fault per 4 KiB.
// None for any other stream.
std::optional<GpStatus> decodeInPlace(IStream* stream, uint64_t position, uint64_t size, GpImage* image)
{
    HGLOBAL memory = 0;
    if (GetHGlobalFromStream(stream, &memory) != S_OK || !memory || size > GlobalSize(memory))
        return std::nullopt;
    const auto* block = static_cast<const char*>(GlobalLock(memory));
    if (!block)
        return std::nullopt;
    GpStatus status = Win32Error;
    if (stream->Seek(int64_t(size), STREAM_SEEK_SET, nullptr) >= 0) {
        const QByteArray bytes = QByteArray::fromRawData(block + position, qsizetype(size - position));
        const PixelLoad load;
        status = decodePicture(bytes, image, EncodedBytes::borrowed);
    }
    GlobalUnlock(memory);
    return status;
}

} // namespace

GpStatus GdipLoadImageFromStream(IStream* stream, GpImage* image)
{
    if (!image)
        return InvalidParameter;
    *image = 0;
    if (!gdiplusRunning())
        return GdiplusNotInitialized;
    if (!stream)
        return InvalidParameter;
    uint64_t position = 0;
    uint64_t size = 0;
    if (stream->Seek(0, STREAM_SEEK_CUR, &position) < 0 || stream->GetSize(&size) < 0)
        return Win32Error;
    if (position > size || size - position > uint64_t(encodedSizeLimit))
        return OutOfMemory;
    if (const std::optional<GpStatus> status = decodeInPlace(stream, position, size, image))
        return *status;
    QByteArray bytes(qsizetype(size - position), Qt::Uninitialized);
    uint32_t read = 0;
    if (stream->Read(bytes.data(), uint32_t(bytes.size()), &read) < 0 || read > uint32_t(bytes.size()))
        return Win32Error;
    bytes.truncate(qsizetype(read));
    const PixelLoad load;
    return decodePicture(bytes, image);
}

} // namespace winstub
