// The central loader's file entry, LoadPicture_File, on arbitrary bytes written to a file of this
// process: the file size rules and the PNG reader's file mode, which reads chunk by chunk from
// the file (GDI+ off, no zlib library). The first byte chooses as in fuzz/LoaderInput.h (its
// range bits mean nothing for a file).

#include "fuzz/FuzzSetup.h"
#include "fuzz/LoaderInput.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

// One file per process, removed when the fuzzer ends.
struct PictureFile {
    PictureFile()
        : path((std::filesystem::temp_directory_path() / ("snipwell-file-fuzz-" + std::to_string(getpid()))).string())
    {
    }
    ~PictureFile()
    {
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
    }
    const std::string path;
};

const std::string& picturePath()
{
    static const PictureFile file;
    return file.path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsetup::configureOnce(fuzzsetup::PngPath::own);
    if (size < 1)
        return 0;
    const loaderinput::Choice choice = loaderinput::choiceOf(data[0]);
    {
        std::ofstream file(picturePath(), std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(data + 1), std::streamsize(size - 1));
        if (!file)
            return 0;
    }
    c32bppDIB image;
    if (image.LoadPicture_File(picturePath(), choice.side, choice.side, choice.keep, choice.depth) && choice.keep)
        image.LoadPicture_FromOrignalFormat(32, 32, 32);
    return 0;
}
