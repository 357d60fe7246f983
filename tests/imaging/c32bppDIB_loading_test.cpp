// The loaders: the central reader chain (order, arguments, range rules, kept bytes) through a
// recording table of readers, the converters for pictures, handles, the clipboard and resources,
// and whole loads through the real readers and the platform's decoders.

#include "imaging/ReaderChain.h"
#include "imaging/c32bppDIB.h"
#include "imaging/modParsers.h"
#include "imaging/readers/cBMPparser.h"
#include "imaging/readers/cTGAparser.h"
#include "imaging/readers/PngFixture.h"
#include "platform/call_log.h"
#include "platform/environment.h"
#include "platform/gdi_bitmap.h"
#include "platform/gdi_dc.h"
#include "platform/handle_table.h"
#include "platform/metafile_recording.h"
#include "platform/ole_picture.h"
#include "platform/program_resources.h"
#include "platform/user32_clipboard.h"
#include "platform/user32_icon.h"
#include "support/fuzz_seeds.h"
#include "support/pixel_compare.h"
#include "support/picture_bytes.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QPicture>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

using namespace winstub;

namespace {

namespace fs = std::filesystem;

// What a recorded reader answers: whether it takes the data, and whether it makes pixels.
struct Answer {
    // taken is what the reader hands back to the chain; pixels makes answer() call
    // InitializeDIB(2, 2) before that, so a reader can take the bytes without making an image, or
    // make an image while returning false, as the TGA row of the order test does.
    bool taken = false;
    bool pixels = false;
};

// One record per reader or converter call; fields a reader does not receive keep their defaults,
// so a check on a field only means something for the readers that set it.
struct Call {
    explicit Call(std::string name) : reader(std::move(name)) {}
    std::string reader;
    // offset and length are exactly what the stream reader received, after the loader has
    // normalised the caller's range.
    int32_t offset = 0;
    int32_t length = 0;
    // The size of the whole span handed over, not of the range, so the range tests can check that
    // readers get the full array plus an offset rather than a cut copy.
    size_t arraySize = 0;
    std::vector<uint8_t> bytes;   // the GDI+ step's bytes
    std::string fileName;
    // The icon size and depth as the icon reader received them, after the loader's clamping.
    int32_t iconCx = 0;
    int32_t iconCy = 0;
    int32_t iconBitDepth = 0;
    // Stays 0 when the loader passed a null token pointer, and also when it passed a token of 0.
    uint32_t token = 0;
    IPicture* picture = nullptr;
    HANDLE32 handle = 0;
    DWORD handleType = 0;     // of the handle while the converter runs
    // Left at -1 when the converter got no picture, so a test can tell "no picture" from any real
    // picture type.
    short pictureType = -1;   // of the picture while the converter runs
};

// A reader table that records every call and answers from a script; readers not in the script
// decline. "pixels" makes a 2 x 2 image, as a reader that decoded would.
class RecordingChain {
public:
    // Each lambda captures this, so a RecordingChain must stay where it was built and outlive the
    // scope it is installed in; a copy would still record into the original.
    RecordingChain()
    {
        // The PNG file reader gets a file name rather than bytes; the file handle is ignored and
        // only the name is recorded.
        m_chain.pngFile = [this](FileHandle, const std::string& name, c32bppDIB& image, uint32_t* token) {
            Call call("png");
            call.fileName = name;
            // The loader may pass a null token pointer, so the recorder checks before reading it.
            call.token = token ? *token : 0;
            return answer(call, image);
        };
        m_chain.pngStream = [this](std::span<const uint8_t> bytes, c32bppDIB& image, int32_t offset,
                                   int32_t length, uint32_t* token) {
            Call call = streamCall("png", bytes, offset, length);
            call.token = token ? *token : 0;
            return answer(call, image);
        };
        m_chain.gif = streamReader("gif");
        // The icon reader is the only stream reader that receives a writable array and its offset,
        // length and depth by reference.
        m_chain.ico = [this](std::vector<uint8_t>& bytes, int32_t cx, int32_t cy, c32bppDIB& image,
                             int32_t& offset, int32_t& length, int32_t& depth, uint32_t* token) {
            Call call = streamCall("ico", bytes, offset, length);
            call.iconCx = cx;
            call.iconCy = cy;
            call.iconBitDepth = depth;
            call.token = token ? *token : 0;
            // The empty check keeps the patch from indexing an array that has no bytes; with data,
            // the byte at the range's start is flipped.
            if (icoWrites && !bytes.empty())
                bytes[size_t(offset)] ^= 0xFF;   // the icon reader patches the caller's array
            return answer(call, image);
        };
        m_chain.bmp = streamReader("bmp");
        // The GDI+ step gets either a file name or a copy of the bytes, plus an optional place to
        // return the PNG encoding to keep.
        m_chain.gdiplus = [this](const std::string& name, const std::vector<uint8_t>& bytes, c32bppDIB& image,
                                 uint32_t token, std::vector<uint8_t>* keptPng) {
            Call call("gdiplus");
            call.fileName = name;
            call.bytes = bytes;
            call.token = token;
            const bool decoded = answer(call, image);
            // The encoding is written back only when the step decoded and the loader asked for it;
            // encodingFails hands back an empty vector, which the loader then keeps as nothing.
            if (decoded && keptPng)
                *keptPng = encodingFails ? std::vector<uint8_t>() : gdiplusEncoding;
            return decoded;
        };
        m_chain.tga = streamReader("tga");
        m_chain.bmpPicture = [this](IPicture* picture, HANDLE32 handle, c32bppDIB& image) {
            Call call("bmpPicture");
            call.picture = picture;
            call.handle = handle;
            // The type is taken during the call, so the test can check what kind of handle arrived
            // without relying on that handle still existing after the load.
            call.handleType = GetObjectType(handle);
            // Only a picture argument is queried; handle-only calls leave pictureType at -1.
            if (picture)
                call.pictureType = picture->Type();
            return answer(call, image);
        };
        m_chain.icoHandle = [this](HICON icon, c32bppDIB& image) {
            Call call("icoHandle");
            call.handle = icon;
            return answer(call, image);
        };
    }

    // Handed to ReaderChain::Scoped in each test, which points the loader at this recording table
    // for that scope.
    const ReaderChain& chain() const { return m_chain; }

    // Reader names in call order, with repeats kept; tests that reload clear calls first so that
    // only the second load is compared.
    std::vector<std::string> order() const
    {
        std::vector<std::string> names;
        for (const Call& call : calls)
            names.push_back(call.reader);
        return names;
    }
    // Returns the first call of that reader, or null if it was never called; the pointer refers
    // into calls and is invalid once calls grows or is cleared.
    const Call* find(const std::string& reader) const
    {
        for (const Call& call : calls)
            if (call.reader == reader)
                return &call;
        return nullptr;
    }

    // Readers with no entry here decline without making pixels; the tests fill it before the load
    // starts.
    std::map<std::string, Answer> answers;
    std::vector<Call> calls;
    // When set, the icon reader flips one byte of the caller's array, to show whether the loader
    // keeps and passes on that change.
    bool icoWrites = false;
    bool encodingFails = false;
    // What a successful GDI+ step returns as its PNG encoding; the kept-bytes tests compare the
    // image's kept bytes against it.
    std::vector<uint8_t> gdiplusEncoding{1, 2, 3, 4};

private:
    // Shared by every stream reader: it records the range the reader was given and the size of the
    // whole array that the range lies in.
    Call streamCall(const char* reader, std::span<const uint8_t> bytes, int32_t offset, int32_t length)
    {
        Call call(reader);
        call.offset = offset;
        call.length = length;
        call.arraySize = bytes.size();
        return call;
    }
    // Builds the same recording lambda for GIF, BMP and TGA; the captured name is a string
    // literal, so it outlives the lambda.
    ReaderChain::Stream streamReader(const char* reader)
    {
        return [this, reader](std::span<const uint8_t> bytes, c32bppDIB& image, int32_t offset, int32_t length) {
            return answer(streamCall(reader, bytes, offset, length), image);
        };
    }
    // The call is recorded before the script is read, so declining readers still show up in
    // order().
    bool answer(const Call& call, c32bppDIB& image)
    {
        calls.push_back(call);
        const auto it = answers.find(call.reader);
        if (it == answers.end())
            return false;
        // Pixels are made before the answer is returned, so a reader returning false can still
        // leave an image behind for the loader to find.
        if (it->second.pixels)
            image.InitializeDIB(2, 2);
        return it->second.taken;
    }

    ReaderChain m_chain;
};

using Order = std::vector<std::string>;

// The 0x5A fill lets the range test expect the GDI+ step's bytes as exactly count copies of 0x5A.
ByteArray arrayOf(size_t size, uint8_t fill = 0x5A)
{
    return ByteArray(std::vector<uint8_t>(size, fill));
}

// A file in the temporary folder, removed with the object.
class TempFile {
public:
    // Every TempFile with the default name shares one path, so only one of them may exist at a
    // time.
    explicit TempFile(const std::vector<uint8_t>& bytes, const std::string& name = "snipwell_loading_test.bin")
        : m_path(fs::temp_directory_path() / name)
    {
        // The stream is a temporary, so it is flushed and closed at the end of the statement and
        // the file is complete before the constructor returns.
        std::ofstream(m_path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    ~TempFile() { fs::remove(m_path); }
    std::string path() const { return m_path.string(); }
    // The path itself, for filesystem calls such as resize_file.
    const fs::path& fsPath() const { return m_path; }

private:
    fs::path m_path;
};

// GetOrginalFormat fills out with the bytes the image kept, or leaves it empty when nothing was
// kept.
std::vector<uint8_t> kept(c32bppDIB& image)
{
    Bytes out;
    image.GetOrginalFormat(out);
    return out;
}

// When Qt has no writer for the format, save fails and the vector comes back empty; the TIFF test
// skips on that.
std::vector<uint8_t> encoded(const QImage& image, const char* format)
{
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return {data.begin(), data.end()};
}

// Red rises along x and green down y; the max(1, ...) keeps a one-pixel side from dividing by
// zero. For width 6, x = 5 gives 5 * 255 / 5 = 255.
QImage testPicture(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb(x * 255 / std::max(1, width - 1), y * 255 / std::max(1, height - 1), 90));
    return image;
}

// Bottom-up premultiplied B, G, R, A of an image, as the host keeps them.
} // namespace

TEST(LoaderChain, OffersTheBytesInOrderAndStopsAtTheFirstReaderTakingThem)
{
    // type is checked only when non-zero, and only for rows that load.
    struct Row {
        const char* name;
        std::map<std::string, Answer> answers;
        bool gdiplus;
        Order order;
        bool result;
        int32_t type;   // when there are pixels
    };
    // The rows show the chain's rule: a reader that takes the bytes ends the chain, but without
    // pixels it jumps to GDI+ if that is on ("PNG takes it without pixels" gives png, gdiplus),
    // and otherwise stops at once. Success follows the pixels, not the answer: TGA returning false
    // with pixels still loads. A GDI+ step that declines lets TGA run.
    const Row rows[] = {
        {"nothing takes it", {}, true, {"png", "gif", "ico", "bmp", "gdiplus", "tga"}, false, 0},
        {"nothing takes it, GDI+ off", {}, false, {"png", "gif", "ico", "bmp", "tga"}, false, 0},
        {"PNG decodes", {{"png", {true, true}}}, true, {"png"}, true, 0},
        {"PNG takes it without pixels", {{"png", {true, false}}}, true, {"png", "gdiplus"}, false, 0},
        {"GIF takes it without pixels, GDI+ off", {{"gif", {true, false}}}, false, {"png", "gif"}, false, 0},
        {"ICO decodes", {{"ico", {true, true}}}, true, {"png", "gif", "ico"}, true, 0},
        {"BMP decodes", {{"bmp", {true, true}}}, true, {"png", "gif", "ico", "bmp"}, true, 0},
        {"GDI+ decodes", {{"gdiplus", {true, true}}}, true, {"png", "gif", "ico", "bmp", "gdiplus"}, true, itcPng},
        {"BMP takes it, GDI+ decodes", {{"bmp", {true, false}}, {"gdiplus", {true, true}}}, true,
         {"png", "gif", "ico", "bmp", "gdiplus"}, true, itcPng},
        {"TGA decodes", {{"tga", {false, true}}}, true, {"png", "gif", "ico", "bmp", "gdiplus", "tga"}, true, 0},
        {"GDI+ cannot decode, TGA does", {{"gdiplus", {false, false}}, {"tga", {true, true}}},
         true, {"png", "gif", "ico", "bmp", "gdiplus", "tga"}, true, 0},
    };
    // Each row runs twice, from a 100-byte file and from a 100-byte array, and both must call the
    // readers in the same order.
    for (const Row& row : rows) {
        for (bool fromFile : {false, true}) {
            RecordingChain recorder;
            recorder.answers = row.answers;
            const ReaderChain::Scoped scoped(recorder.chain());
            c32bppDIB image;
            // Switched per image, so the GDI+ step is offered or skipped according to the row.
            image.isGDIplusEnabled(row.gdiplus);
            bool result = false;
            std::unique_ptr<TempFile> file;
            if (fromFile) {
                file = std::make_unique<TempFile>(std::vector<uint8_t>(100, 0x33));
                result = image.LoadPicture_File(file->path());
            } else {
                ByteArray bytes = arrayOf(100);
                result = image.LoadPicture_Stream(bytes);
            }
            const std::string label = std::string(row.name) + (fromFile ? " (file)" : " (stream)");
            EXPECT_EQ(recorder.order(), row.order) << label;
            EXPECT_EQ(result, row.result) << label;
            // A handle exists exactly when the load succeeded.
            EXPECT_EQ(image.Handle() != 0, row.result) << label;
            if (row.result && row.type) {
                EXPECT_EQ(image.ImageType(), row.type) << label;
            }
            // A failed load leaves no image type behind.
            if (!row.result) {
                EXPECT_EQ(image.ImageType(), itcNone) << label;
            }
        }
    }
}

TEST(LoaderChain, StreamRangesAreNormalisedAndKeptInsideTheArray)
{
    struct Row {
        const char* name;
        size_t size;
        int32_t start;
        int32_t length;
        bool runs;
        int32_t offset;   // as the readers see it
        int32_t count;
    };
    // Worked cases: start -5 with length 30 becomes offset 0, count 30; start 40 with length 0
    // reads the remaining 60. Start 99 leaves 1 byte, below 20, so it is refused. Start 90 with
    // length 50 is cut to 10 and refused. Start 30 with length 0x7FFFFFFF, whose sum lies beyond
    // the 32-bit range, must still cut to 70.
    const Row rows[] = {
        {"whole array", 100, 0, 0, true, 0, 100},
        {"start below the first index", 100, -5, 30, true, 0, 30},
        {"length 0 reads to the end", 100, 40, 0, true, 40, 60},
        {"range inside", 1000, 100, 500, true, 100, 500},
        {"20 bytes run the chain", 20, 0, 0, true, 0, 20},
        {"19 bytes are refused", 19, 0, 0, false, 0, 0},
        {"negative length", 100, 0, -1, false, 0, 0},
        {"start at the last index", 100, 99, 0, false, 0, 0},
        {"start past the last index", 100, 100, 30, false, 0, 0},
        {"start far past the array", 100, 0x7FFFFFF0, 30, false, 0, 0},
        // A length running past the end is cut there first, then the 20-byte rule applies.
        {"length cut at the end", 100, 10, 1000, true, 10, 90},
        {"length cut below 20", 100, 90, 50, false, 0, 0},
        {"largest length", 100, 30, 0x7FFFFFFF, true, 30, 70},
    };
    for (const Row& row : rows) {
        RecordingChain recorder;
        const ReaderChain::Scoped scoped(recorder.chain());
        c32bppDIB image;
        // An image already there shows whether a refused range leaves the old picture in place.
        ASSERT_TRUE(image.InitializeDIB(3, 3));
        ByteArray bytes = arrayOf(row.size);
        // No reader answers, so every load in this test fails; only where and how the readers were
        // called is checked.
        EXPECT_FALSE(image.LoadPicture_Stream(bytes, 0, 0, row.start, row.length)) << row.name;
        if (!row.runs) {
            EXPECT_TRUE(recorder.calls.empty()) << row.name;
            EXPECT_EQ(image.Width(), 3) << row.name << ": a refused range leaves the image alone";
            continue;
        }
        EXPECT_EQ(image.Handle(), 0u) << row.name << ": a load that ran starts without the old image";
        for (const Call& call : recorder.calls) {
            // The GDI+ step gets a copy of just the range and no file name, unlike the stream
            // readers.
            if (call.reader == "gdiplus") {
                EXPECT_EQ(call.bytes, std::vector<uint8_t>(size_t(row.count), 0x5A)) << row.name;
                EXPECT_TRUE(call.fileName.empty()) << row.name;
                continue;
            }
            // Every stream reader gets the whole array with the normalised offset and count, never
            // a cut copy.
            EXPECT_EQ(call.offset, row.offset) << row.name << " " << call.reader;
            EXPECT_EQ(call.length, row.count) << row.name << " " << call.reader;
            EXPECT_EQ(call.arraySize, row.size) << row.name << " " << call.reader;
        }
    }

    // Only one-dimensional arrays with data are loaded.
    RecordingChain recorder;
    const ReaderChain::Scoped scoped(recorder.chain());
    c32bppDIB image;
    // A default ByteArray has no data and is refused before any reader runs.
    ByteArray empty;
    EXPECT_FALSE(image.LoadPicture_Stream(empty));
    ByteArray twoDimensional;
    // Ten by ten elements are present, but the array is two-dimensional, so it is refused all the
    // same.
    twoDimensional.assign2d(10, 10);
    EXPECT_FALSE(image.LoadPicture_Stream(twoDimensional));
    EXPECT_TRUE(recorder.calls.empty());
}

TEST(LoaderChain, IconArgumentsAndTokenAreNormalisedBeforeTheReaders)
{
    struct Row {
        int32_t cx, cy, depth;
        int32_t expectedCx, expectedCy, expectedDepth;
    };
    // Negative sizes become 0, and a depth above 32 or below 0 becomes 32; 0 and 8 pass unchanged.
    // For example, (-5, 3, 33) reaches the icon reader as (0, 3, 32).
    const Row rows[] = {
        {-5, 3, 33, 0, 3, 32},
        {16, -1, -1, 16, 0, 32},
        {256, 256, 0, 256, 256, 0},
        {48, 48, 8, 48, 48, 8},
    };
    for (const Row& row : rows) {
        RecordingChain recorder;
        const ReaderChain::Scoped scoped(recorder.chain());
        c32bppDIB image;
        // The token set on the image is the one the PNG, icon and GDI+ readers receive.
        image.gdiToken(77);
        ByteArray bytes = arrayOf(64);
        // No reader answers, so every reader runs and each one's arguments can be found.
        image.LoadPicture_Stream(bytes, row.cx, row.cy, 0, 0, false, row.depth);
        const Call* ico = recorder.find("ico");
        ASSERT_NE(ico, nullptr);
        EXPECT_EQ(ico->iconCx, row.expectedCx);
        EXPECT_EQ(ico->iconCy, row.expectedCy);
        EXPECT_EQ(ico->iconBitDepth, row.expectedDepth);
        EXPECT_EQ(ico->token, 77u);
        EXPECT_EQ(recorder.find("png")->token, 77u);
        EXPECT_EQ(recorder.find("gdiplus")->token, 77u);
    }
}

TEST(LoaderChain, FilesAreSizedBeforeTheImageChanges)
{
    RecordingChain recorder;
    const ReaderChain::Scoped scoped(recorder.chain());
    c32bppDIB image;
    ASSERT_TRUE(image.InitializeDIB(3, 3));

    // A missing file fails without any reader call.
    EXPECT_FALSE(image.LoadPicture_File((fs::temp_directory_path() / "snipwell_no_such_file").string()));
    {
        // 56 bytes are refused before the chain; the 57-byte file below runs it.
        const TempFile file(std::vector<uint8_t>(56, 0x33));
        EXPECT_FALSE(image.LoadPicture_File(file.path()));
    }
    // Files of 2 GiB and more (sparse here) do not fit the readers' 32-bit ranges; one of 4 GiB
    // and 100 bytes must not pass as 100 bytes either.
    for (const uint64_t size : {uint64_t(1) << 31, (uint64_t(1) << 32) + 100}) {
        // The empty file is grown sparsely, so no real disk space is written; if the filesystem
        // refuses the size, that case is skipped.
        const TempFile file({});
        std::error_code error;
        fs::resize_file(file.fsPath(), size, error);
        if (error)
            continue;
        EXPECT_FALSE(image.LoadPicture_File(file.path())) << size;
    }
    // None of the refused files reached a reader or replaced the 3 x 3 image.
    EXPECT_TRUE(recorder.calls.empty());
    EXPECT_EQ(image.Width(), 3);

    // 57 bytes run the chain: the PNG reader gets the file, the others the whole file read.
    std::vector<uint8_t> content(57);
    for (size_t i = 0; i < content.size(); ++i)
        content[i] = uint8_t(i * 7);
    const TempFile file(content);
    EXPECT_FALSE(image.LoadPicture_File(file.path()));
    // Once the chain has run, the old image is gone even though every reader failed.
    EXPECT_EQ(image.Handle(), 0u);
    EXPECT_EQ(recorder.order(), (Order{"png", "gif", "ico", "bmp", "gdiplus", "tga"}));
    EXPECT_EQ(recorder.find("png")->fileName, file.path());
    for (const char* reader : {"gif", "ico", "bmp", "tga"}) {
        EXPECT_EQ(recorder.find(reader)->offset, 0) << reader;
        EXPECT_EQ(recorder.find(reader)->length, 57) << reader;
        EXPECT_EQ(recorder.find(reader)->arraySize, 57u) << reader;
    }
    // GDI+ opens the file itself.
    EXPECT_EQ(recorder.find("gdiplus")->fileName, file.path());
    // Empty bytes together with the file name above show that GDI+ read the file itself.
    EXPECT_TRUE(recorder.find("gdiplus")->bytes.empty());
}

TEST(LoaderChain, KeptBytes)
{
    // Each byte holds its index modulo 256, so the kept copy can be checked byte for byte.
    std::vector<uint8_t> array(1000);
    for (size_t i = 0; i < array.size(); ++i)
        array[i] = uint8_t(i);

    // A ranged stream keeps the whole array, and a reload reads the same range again.
    {
        RecordingChain recorder;
        recorder.answers["bmp"] = {true, true};
        const ReaderChain::Scoped scoped(recorder.chain());
        c32bppDIB image;
        ByteArray bytes(array);
        ASSERT_TRUE(image.LoadPicture_Stream(bytes, 0, 0, 100, 500, true));
        EXPECT_EQ(kept(image), array);
        recorder.calls.clear();
        // The reload gives new icon arguments, but reads the kept array with the first load's
        // range of 100 and 500; the icon reader runs before the decoding BMP reader, so its call
        // is there to find.
        ASSERT_TRUE(image.LoadPicture_FromOrignalFormat(32, 32, 8));
        const Call* bmp = recorder.find("bmp");
        ASSERT_NE(bmp, nullptr);
        EXPECT_EQ(bmp->offset, 100);
        EXPECT_EQ(bmp->length, 500);
        EXPECT_EQ(recorder.find("ico")->iconBitDepth, 8);
        EXPECT_EQ(kept(image), array);
        // Its default depth 0 reaches the readers as 0.
        recorder.calls.clear();
        ASSERT_TRUE(image.LoadPicture_FromOrignalFormat());
        EXPECT_EQ(recorder.find("ico")->iconBitDepth, 0);

        // Without SaveFormat nothing is kept; a failed load keeps nothing either.
        ASSERT_TRUE(image.LoadPicture_Stream(bytes, 0, 0, 0, 0, false));
        EXPECT_TRUE(kept(image).empty());
        ASSERT_TRUE(image.LoadPicture_Stream(bytes, 0, 0, 0, 0, true));
        recorder.answers.clear();
        EXPECT_FALSE(image.LoadPicture_Stream(bytes, 0, 0, 0, 0, true));
        // Filled in advance, so the check shows GetOrginalFormat clears its output when nothing is
        // kept.
        Bytes out{9};
        EXPECT_FALSE(image.GetOrginalFormat(out));
        EXPECT_TRUE(out.empty());
    }
    // Without kept bytes a reload is refused and the image stays.
    {
        RecordingChain recorder;
        const ReaderChain::Scoped scoped(recorder.chain());
        c32bppDIB image;
        ASSERT_TRUE(image.InitializeDIB(3, 3));
        EXPECT_FALSE(image.LoadPicture_FromOrignalFormat());
        EXPECT_EQ(image.Width(), 3);
        EXPECT_TRUE(recorder.calls.empty());
    }
    // The icon reader's changes to the array are in the kept copy (and in the caller's array).
    {
        RecordingChain recorder;
        recorder.answers["ico"] = {true, true};
        recorder.icoWrites = true;
        const ReaderChain::Scoped scoped(recorder.chain());
        c32bppDIB image;
        ByteArray bytes(array);
        // The range starts at 10, so the icon reader flips byte 10 of the array: 10 ^ 0xFF is 245
        // in both the kept copy and the caller's array.
        ASSERT_TRUE(image.LoadPicture_Stream(bytes, 0, 0, 10, 0, true));
        EXPECT_EQ(kept(image)[10], uint8_t(10 ^ 0xFF));
        EXPECT_EQ(bytes.bytes()[10], uint8_t(10 ^ 0xFF));
    }
    // After a GDI+ decode the PNG encoding is kept; a failed encoding keeps nothing.
    for (bool encodingFails : {false, true}) {
        RecordingChain recorder;
        recorder.answers["gdiplus"] = {true, true};
        recorder.encodingFails = encodingFails;
        const ReaderChain::Scoped scoped(recorder.chain());
        c32bppDIB image;
        ByteArray bytes(array);
        ASSERT_TRUE(image.LoadPicture_Stream(bytes, 0, 0, 0, 0, true));
        EXPECT_EQ(kept(image), encodingFails ? std::vector<uint8_t>() : recorder.gdiplusEncoding);
        // The GDI+ step only ever sees a copy, so the caller's array comes back unchanged.
        EXPECT_EQ(bytes.bytes(), array);
    }
    // A file the PNG reader decoded is read once, into the kept bytes.
    {
        RecordingChain recorder;
        recorder.answers["png"] = {true, true};
        const ReaderChain::Scoped scoped(recorder.chain());
        c32bppDIB image;
        const TempFile file(array);
        ASSERT_TRUE(image.LoadPicture_File(file.path(), 0, 0, true));
        EXPECT_EQ(kept(image), array);
    }
}

TEST(LoaderPictures, PicturesAndHandlesGoToTheirConverters)
{
    RecordingChain recorder;
    const ReaderChain::Scoped scoped(recorder.chain());
    c32bppDIB image;

    ASSERT_TRUE(image.InitializeDIB(3, 3));
    // A null picture fails, and the image is cleared all the same.
    EXPECT_FALSE(image.LoadPicture_StdPicture(nullptr));
    EXPECT_EQ(image.Handle(), 0u);

    // An empty picture reaches no converter.
    PICTDESC none;
    void* raw = nullptr;
    ASSERT_EQ(OleCreatePictureIndirect(&none, IID_IPicture, FALSE, &raw), S_OK);
    const IPicturePtr empty = IPicturePtr::adopt(static_cast<IPicture*>(raw));
    ASSERT_TRUE(image.InitializeDIB(3, 3));
    EXPECT_FALSE(image.LoadPicture_StdPicture(empty.get()));
    EXPECT_EQ(image.Handle(), 0u);
    EXPECT_TRUE(recorder.calls.empty());

    void* bits = nullptr;
    // One 32-bit 4 x 4 section serves as the bitmap row and as both halves of the icon below.
    const HBITMAP bitmap = picturebytes::dibSection32(4, 4, &bits);
    ASSERT_NE(bitmap, 0u);
    QPicture drawing;
    {
        QPainter painter(&drawing);
        painter.fillRect(0, 0, 5, 5, Qt::red);
    }
    const HMETAFILE metafile = recordMetafile(drawing, 5, 5);
    const HENHMETAFILE enhMetafile = recordEnhMetafile(drawing, 5, 5);
    ICONINFO iconInfo;
    iconInfo.hbmColor = bitmap;
    iconInfo.hbmMask = bitmap;
    const HICON icon = CreateIconIndirect(&iconInfo);
    ASSERT_NE(icon, 0u);
    // A device context is a handle kind that no converter takes.
    const HDC dc = CreateCompatibleDC(0);

    recorder.answers["bmpPicture"] = {true, true};
    recorder.answers["icoHandle"] = {true, true};
    struct Row {
        const char* name;
        uint32_t handle;
        bool result;
        const char* converter;
        bool withPicture;
        int32_t pictureType;
    };
    // Bitmaps and icons reach their converter by handle with no picture; metafiles are wrapped in
    // a picture of their type and the handle is 0.
    const Row rows[] = {
        {"no handle", 0, false, nullptr, false, 0},
        {"bitmap", bitmap, true, "bmpPicture", false, 0},
        {"metafile", metafile, true, "bmpPicture", true, PICTYPE_METAFILE},
        {"enhanced metafile", enhMetafile, true, "bmpPicture", true, PICTYPE_ENHMETAFILE},
        {"icon", icon, true, "icoHandle", false, 0},
        {"device context", dc, false, nullptr, false, 0},
    };
    for (const Row& row : rows) {
        recorder.calls.clear();
        // A fresh 3 x 3 image before each row shows whether that row's load cleared it.
        ASSERT_TRUE(image.InitializeDIB(3, 3));
        EXPECT_EQ(image.LoadPicture_ByHandle(row.handle), row.result) << row.name;
        EXPECT_EQ(image.Handle() != 0, row.result) << row.name;
        if (!row.converter) {
            EXPECT_TRUE(recorder.calls.empty()) << row.name;
            continue;
        }
        ASSERT_EQ(recorder.calls.size(), 1u) << row.name;
        const Call& call = recorder.calls[0];
        EXPECT_EQ(call.reader, row.converter) << row.name;
        if (row.withPicture) {
            EXPECT_NE(call.picture, nullptr) << row.name;
            EXPECT_EQ(call.pictureType, row.pictureType) << row.name;
            EXPECT_EQ(call.handle, 0u) << row.name;
        } else {
            EXPECT_EQ(call.picture, nullptr) << row.name;
            EXPECT_EQ(call.handle, row.handle) << row.name;
        }
    }
    // The caller keeps every handle.
    EXPECT_EQ(GetObjectType(bitmap), OBJ_BITMAP);
    EXPECT_EQ(GetObjectType(metafile), OBJ_METAFILE);
    EXPECT_EQ(GetObjectType(enhMetafile), OBJ_ENHMETAFILE);
    ICONINFO stillThere;
    EXPECT_TRUE(GetIconInfo(icon, &stillThere));
    // GetIconInfo hands back its own bitmaps, which the caller has to delete.
    DeleteObject(stillThere.hbmMask);
    DeleteObject(stillThere.hbmColor);

    // Pictures by type: bitmaps and icons hand over their handle, metafiles are drawn.
    const IPicturePtr bitmapPicture = modParsers::HandleToStdPicture(bitmap, PICTYPE_BITMAP);
    const IPicturePtr iconPicture = modParsers::HandleToStdPicture(icon, PICTYPE_ICON);
    recorder.calls.clear();
    EXPECT_TRUE(image.LoadPicture_StdPicture(bitmapPicture.get()));
    EXPECT_TRUE(image.LoadPicture_StdPicture(iconPicture.get()));
    ASSERT_EQ(recorder.order(), (Order{"bmpPicture", "icoHandle"}));
    EXPECT_EQ(recorder.calls[0].handle, bitmap);
    EXPECT_EQ(recorder.calls[0].picture, nullptr);
    EXPECT_EQ(recorder.calls[1].handle, icon);

    // A converter that makes no pixels fails the load.
    recorder.answers["bmpPicture"] = {true, false};
    EXPECT_FALSE(image.LoadPicture_StdPicture(bitmapPicture.get()));
    EXPECT_EQ(image.Handle(), 0u);

    DeleteDC(dc);
    DestroyIcon(icon);
    DeleteMetaFile(metafile);
    DeleteEnhMetaFile(enhMetafile);
    DeleteObject(bitmap);
}

TEST(LoaderPictures, Clipboard)
{
    // The profile supplies the clipboard's contents; a text-only clipboard is refused before the
    // image changes.
    ScopedProfile profile;
    RecordingChain recorder;
    recorder.answers["bmpPicture"] = {true, true};
    const ReaderChain::Scoped scoped(recorder.chain());
    c32bppDIB image;

    // Text only: refused before the image changes.
    profile->clipboard.text = "words";
    ASSERT_TRUE(image.InitializeDIB(3, 3));
    EXPECT_FALSE(image.LoadPicture_ClipBoard());
    EXPECT_EQ(image.Width(), 3);
    EXPECT_TRUE(recorder.calls.empty());

    void* bits = nullptr;
    const HBITMAP bitmap = picturebytes::dibSection32(6, 2, &bits);
    // The bitmap is put on the clipboard as CF_BITMAP, the form the loader reads.
    ASSERT_TRUE(OpenClipboard(0));
    EmptyClipboard();
    SetClipboardData(CF_BITMAP, bitmap);
    CloseClipboard();
    EXPECT_TRUE(image.LoadPicture_ClipBoard());
    ASSERT_EQ(recorder.order(), Order{"bmpPicture"});
    // The clipboard's picture is a bitmap of its own, handed over by handle.
    EXPECT_EQ(recorder.calls[0].picture, nullptr);
    EXPECT_EQ(recorder.calls[0].handleType, OBJ_BITMAP);
    // The clipboard is emptied so that later tests start without this bitmap.
    ASSERT_TRUE(OpenClipboard(0));
    EmptyClipboard();
    CloseClipboard();
}

TEST(LoaderPictures, Resources)
{
    ScopedProfile profile;
    // Resources are laid out as one folder per type and one file per id under a temporary root.
    const fs::path root = fs::temp_directory_path() / "snipwell_loading_resources";
    // Left over from a run that stopped early, if any.
    fs::remove_all(root);
    fs::create_directories(root / "PNG");
    fs::create_directories(root / "BITMAP");
    const std::vector<uint8_t> raw(200, 0x44);
    std::ofstream(root / "PNG" / "101", std::ios::binary).write(reinterpret_cast<const char*>(raw.data()), 200);
    const std::vector<uint8_t> bmp = encoded(testPicture(4, 3), "BMP");
    std::ofstream(root / "BITMAP" / "7", std::ios::binary)
        .write(reinterpret_cast<const char*>(bmp.data()), std::streamsize(bmp.size()));
    // The program's own resources point at a folder that does not exist, so the later load without
    // a module finds nothing.
    profile->resourceRoot = (root / "missing").string();
    const ResourceModule module(root.string());

    RecordingChain recorder;
    recorder.answers["bmp"] = {true, true};
    recorder.answers["bmpPicture"] = {true, true};
    const ReaderChain::Scoped scoped(recorder.chain());
    c32bppDIB image;

    // Raw bytes of a custom type go through the stream loader, never kept.
    EXPECT_TRUE(image.LoadPicture_Resource(101, std::string("png"), &module, 16, 16, 50, 100, 8));
    const Call* bmpCall = recorder.find("bmp");
    ASSERT_NE(bmpCall, nullptr);
    EXPECT_EQ(bmpCall->offset, 50);
    EXPECT_EQ(bmpCall->length, 100);
    EXPECT_EQ(recorder.find("ico")->iconCx, 16);
    EXPECT_TRUE(kept(image).empty());

    // A picture kind goes through the picture converters.
    recorder.calls.clear();
    EXPECT_TRUE(image.LoadPicture_Resource(std::string("7"), 0, &module));
    ASSERT_EQ(recorder.order(), Order{"bmpPicture"});
    EXPECT_NE(recorder.calls[0].handle, 0u);

    // Missing resources, wrong kinds and kinds beyond 16 bits fail before the image changes;
    // without a module the program's own resources are read (here: none).
    recorder.calls.clear();
    ASSERT_TRUE(image.InitializeDIB(3, 3));
    EXPECT_FALSE(image.LoadPicture_Resource(102, std::string("PNG"), &module));
    // Id 7 exists only under BITMAP, so kind 1 fails, as does a kind above 65535.
    EXPECT_FALSE(image.LoadPicture_Resource(7, 1, &module));
    EXPECT_FALSE(image.LoadPicture_Resource(7, 70000, &module));
    EXPECT_FALSE(image.LoadPicture_Resource(101, std::string("PNG")));
    EXPECT_TRUE(recorder.calls.empty());
    EXPECT_EQ(image.Width(), 3);
    // With the program's resources pointed at the root, the same id and type now load without a
    // module.
    profile->resourceRoot = root.string();
    EXPECT_TRUE(image.LoadPicture_Resource(101, std::string("PNG")));
    fs::remove_all(root);
}

// Whole loads through the standard readers and the platform's decoders.

namespace {

// A 2 x 2 uncompressed true-colour TGA, bottom row first: blue, green / red, white.
std::vector<uint8_t> smallTga()
{
    // TGA header: image type 2 (uncompressed true colour), width and height 2 at offsets 12 and
    // 14, 24 bits at 16, descriptor 0 for bottom-up rows; the twelve pixel bytes that follow are
    // B, G, R.
    std::vector<uint8_t> tga = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 2, 0, 24, 0,
                                255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255};
    tga.resize(70, 0);   // room beyond the 20-byte rule and the file minimum
    return tga;
}

} // namespace

TEST(LoaderFormats, PngLoadsAsPngAndKeepsItsExactBytes)
{
    const PngFixture fixture = pngfixture::make({9, 5, 6, 8, 0, false, 3});
    for (bool gdiplus : {true, false}) {
        ScopedProfile profile;
        profile->gdiplusPresent = gdiplus;
        const TempFile file(fixture.file, "snipwell_loading.png");
        c32bppDIB image;
        ASSERT_TRUE(image.LoadPicture_File(file.path(), 256, 256, true, 32)) << gdiplus;
        EXPECT_EQ(image.ImageType(), itcPng);
        EXPECT_EQ(image.Width(), 9);
        EXPECT_EQ(image.Height(), 5);
        EXPECT_EQ(kept(image), fixture.file);
        if (!gdiplus) {
            EXPECT_TRUE(pixelcompare::samePixels(fixture.expected, picturebytes::hostPixels(image), 9));
        }

        // The same picture inside a larger array keeps the whole array.
        std::vector<uint8_t> array(100 + fixture.file.size() + 30, 0xEE);
        for (size_t i = 0; i < fixture.file.size(); ++i)
            array[100 + i] = fixture.file[i];
        ByteArray bytes(array);
        ASSERT_TRUE(image.LoadPicture_Stream(bytes, 0, 0, 100, int32_t(fixture.file.size()), true));
        EXPECT_EQ(image.ImageType(), itcPng);
        EXPECT_EQ(kept(image), array);
        // Reloading reads the PNG again with the stored range.
        ASSERT_TRUE(image.LoadPicture_FromOrignalFormat());
        EXPECT_EQ(image.Width(), 9);
    }
}

TEST(LoaderFormats, TiffLoadsOnlyThroughGdiplusAndKeepsAPngEncoding)
{
    const QImage picture = testPicture(6, 4);
    const std::vector<uint8_t> tiff = encoded(picture, "TIFF");
    // Qt's TIFF writer is optional, and an empty encoding means it is absent.
    if (tiff.empty())
        GTEST_SKIP() << "no TIFF writer in this Qt";
    {
        ScopedProfile profile;
        c32bppDIB image;
        ByteArray bytes(tiff);
        ASSERT_TRUE(image.LoadPicture_Stream(bytes, 0, 0, 0, 0, true));
        // A picture decoded by GDI+ is typed as PNG, matching the PNG encoding it keeps.
        EXPECT_EQ(image.ImageType(), itcPng);
        EXPECT_EQ(bytes.bytes(), tiff);
        const std::vector<uint8_t> png = kept(image);
        ASSERT_GE(png.size(), 8u);
        // 'P' is the second byte of the PNG signature.
        EXPECT_EQ(png[1], 'P');
        // The kept encoding holds the decoded pixels.
        int width = 0, height = 0;
        const std::vector<uint8_t> rgba = pngfixture::decodeWithLibpng(png, width, height);
        ASSERT_EQ(width, 6);
        ASSERT_EQ(height, 4);
        EXPECT_TRUE(pixelcompare::samePixels(pngfixture::toHostPixels(rgba, width, height), picturebytes::hostPixels(image), width));
        // Reloading the kept bytes reads a PNG.
        ASSERT_TRUE(image.LoadPicture_FromOrignalFormat());
        EXPECT_EQ(image.Width(), 6);
        EXPECT_EQ(kept(image), png);
    }
    {
        ScopedProfile profile;
        // Without GDI+ no reader takes TIFF, so the load fails and no image is made.
        profile->gdiplusPresent = false;
        c32bppDIB image;
        ByteArray bytes(tiff);
        EXPECT_FALSE(image.LoadPicture_Stream(bytes));
        EXPECT_EQ(image.Handle(), 0u);
    }
}

TEST(LoaderFormats, TgaComesFromTheTgaReaderEvenWithGdiplus)
{
    ScopedProfile profile;
    c32bppDIB image;
    // GDI+ is on by default, and TGA still wins because the GDI+ step declines TGA bytes.
    ASSERT_TRUE(image.isGDIplusEnabled());
    ByteArray bytes(smallTga());
    ASSERT_TRUE(image.LoadPicture_Stream(bytes));
    EXPECT_EQ(image.ImageType(), itcTga);
    EXPECT_EQ(image.Width(), 2);
}

TEST(LoaderFormats, JpegPhotosArriveThroughTheBmpReader)
{
    ScopedProfile profile;
    const TempFile file(encoded(testPicture(40, 30), "JPEG"), "snipwell_loading_photo");
    // The call log is reset so that the draw count below covers only this load.
    CallLog::reset();
    c32bppDIB image;
    ASSERT_TRUE(image.LoadPicture_File(file.path(), 256, 256, false, 32));
    EXPECT_EQ(image.ImageType(), itcBitmap);
    EXPECT_EQ(image.Width(), 40);
    EXPECT_EQ(image.Height(), 30);
    EXPECT_FALSE(image.Alpha());
    // No GDI+ drawing was used; the image type above shows the BMP reader made it.
    EXPECT_EQ(CallLog::current().gdipDrawImage, 0);
}

TEST(LoaderFormats, MetafileHandleIsDrawnAndStaysTheCallers)
{
    QPicture drawing;
    {
        QPainter painter(&drawing);
        painter.fillRect(0, 0, 8, 6, Qt::red);
    }
    const HENHMETAFILE metafile = recordEnhMetafile(drawing, 8, 6);
    c32bppDIB image;
    ASSERT_TRUE(image.LoadPicture_ByHandle(metafile));
    EXPECT_EQ(image.Width(), 8);
    EXPECT_EQ(image.Height(), 6);
    EXPECT_EQ(image.ImageType(), itcEnhMetafile);
    // The metafile was only drawn, so the handle is still the caller's to delete.
    EXPECT_EQ(GetObjectType(metafile), OBJ_ENHMETAFILE);
    DeleteEnhMetaFile(metafile);
}

// Seeds for the loader's fuzz target (written with --write-seeds, see support/fuzz_seeds.h):
// each is the target's choice byte (range, icon size, kept bytes) and a picture.
const fuzzseeds::Registration loaderSeeds([] {
    // A 1 x 1 GIF89a with a two-colour table and a transparent index.
    const std::vector<uint8_t> gif = {0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 1, 0, 1, 0, 0x80, 0, 0, 0, 0, 0,
                                      0xFF, 0xFF, 0xFF, 0x21, 0xF9, 4, 1, 0, 0, 0, 0, 0x2C, 0, 0, 0, 0,
                                      1, 0, 1, 0, 0, 2, 2, 0x44, 1, 0, 0x3B};
    // A 3 x 2 run-length true-colour TGA: one run and one raw packet per row.
    std::vector<uint8_t> tgaRle = {0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 0, 2, 0, 24, 0};
    // Each row is a run packet 0x81 (high bit set, count 1 + 1 = 2 pixels of 10, 20, 30) followed
    // by a raw packet 0x00 of one pixel, giving the 3 pixels of a row.
    for (int row = 0; row < 2; ++row)
        tgaRle.insert(tgaRle.end(), {0x81, 10, 20, 30, 0x00, 200, 100, uint8_t(row * 50)});
    // A PNG header of 2^31 - 1 x 2^30 pixels, whose size test once overflowed 64 bits.
    std::vector<uint8_t> hugePng = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
    // Writes a PNG chunk: a big-endian length, the type, the data and a big-endian CRC-32 over
    // type and data.
    const auto chunk = [&hugePng](const char* type, std::vector<uint8_t> data) {
        for (int shift : {24, 16, 8, 0})
            hugePng.push_back(uint8_t(data.size() >> shift));
        data.insert(data.begin(), type, type + 4);
        hugePng.insert(hugePng.end(), data.begin(), data.end());
        const uint32_t crc = uint32_t(crc32(0, data.data(), uInt(data.size())));
        for (int shift : {24, 16, 8, 0})
            hugePng.push_back(uint8_t(crc >> shift));
    };
    // Width 0x7FFFFFFF and height 0x40000000, bit depth 8, colour type 2 (RGB), no interlace.
    chunk("IHDR", {0x7F, 0xFF, 0xFF, 0xFF, 0x40, 0, 0, 0, 8, 2, 0, 0, 0});
    chunk("IDAT", {0x78, 0x9C, 0x63, 0, 0, 0, 1, 0, 1});
    chunk("IEND", {});
    // Alpha rises with x + y, from 0 at the top left to 210 at the bottom right, so every alpha
    // path of the ICO and 32-bit BMP seeds is hit.
    QImage withAlpha(5, 4, QImage::Format_ARGB32);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x)
            withAlpha.setPixel(x, y, qRgba(x * 60, y * 80, 40, (x + y) * 30));
    const struct {
        const char* name;
        uint8_t choice;
        std::vector<uint8_t> bytes;
    } seeds[] = {
        {"png_rgba", 0x00, pngfixture::make({5, 4, 6, 8, 0, false, 11}).file},
        {"png_palette_adam7_kept", 0x40, pngfixture::make({9, 9, 3, 4, 1, true, 12}).file},
        {"gif", 0x00, gif},
        {"ico", 0x01, encoded(withAlpha, "ICO")},
        {"bmp24_ranged", 0x30, encoded(testPicture(3, 2), "BMP")},
        {"bmp32", 0x00, encoded(withAlpha, "BMP")},
        {"jpeg", 0x00, encoded(testPicture(8, 8), "JPEG")},
        {"tga", 0x00, smallTga()},
        {"tga_rle", 0x40, tgaRle},
        {"png_huge_header", 0x00, hugePng},
    };
    std::vector<fuzzseeds::Seed> written;
    for (const auto& seed : seeds) {
        // The choice byte comes first; 0x10 in it also puts three zero bytes before and after the
        // picture, as for the ranged BMP seed with choice 0x30.
        std::vector<uint8_t> input{seed.choice};
        if (seed.choice & 0x10)
            input.insert(input.end(), 3, 0);
        input.insert(input.end(), seed.bytes.begin(), seed.bytes.end());
        if (seed.choice & 0x10)
            input.insert(input.end(), 3, 0);
        // A picture the fixtures failed to make would leave only the choice byte.
        written.push_back({"loader_fuzz", seed.name, seed.bytes.empty() ? std::vector<uint8_t>{} : input});
    }
    // Handed back to the registration, which writes these when seeds are requested.
    return written;
});
