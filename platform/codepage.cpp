/*
 * Converts text between the narrow code page, UTF-8 and UTF-16LE through iconv, every public call
 * going through one strict convert helper. The narrow charset name is built from the environment's
 * code page at each call, so a change to it holds from the next conversion on. The lossy call
 * tries the whole text first, then one UTF-8 sequence at a time.
 */
#include "platform/codepage.h"

#include "platform/environment.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <iconv.h>

namespace winstub {

namespace {

// The code page number becomes iconv's name, e.g. 936 gives "CP936".
std::string narrowCharsetName()
{
    return "CP" + std::to_string(Environment::current().narrowCodePage);
}

// Refuses invalid and truncated sequences instead of substituting characters: a file name that
// changed on the way would open the wrong file.
bool convert(const char* from, const char* to, const std::string& input, std::string& output)
{
    output.clear();
    iconv_t converter = iconv_open(to, from);
    if (converter == reinterpret_cast<iconv_t>(-1))
        return false;

    std::string result;
    // Four output bytes per input byte plus slack fits most text at once; E2BIG below grows it
    // anyway.
    result.resize(input.size() * 4 + 8);
    char* in = const_cast<char*>(input.data());
    size_t inLeft = input.size();
    char* out = result.data();
    size_t outLeft = result.size();
    bool ok = true;
    while (inLeft > 0) {
        if (iconv(converter, &in, &inLeft, &out, &outLeft) != static_cast<size_t>(-1))
            continue;
        if (errno != E2BIG) {
            ok = false;
            break;
        }
        // Output full: double the buffer, keep the bytes already written and resume where iconv
        // stopped.
        const size_t used = result.size() - outLeft;
        result.resize(result.size() * 2);
        out = result.data() + used;
        outLeft = result.size() - used;
    }
    // Flushes any shift state the target still holds; a failure here refuses the text as well.
    if (ok && iconv(converter, nullptr, nullptr, &out, &outLeft) == static_cast<size_t>(-1))
        ok = false;
    iconv_close(converter);
    if (!ok)
        return false;
    result.resize(result.size() - outLeft);
    output = std::move(result);
    return true;
}

} // namespace

bool narrowToUtf8(const std::string& narrow, std::string& utf8)
{
    return convert(narrowCharsetName().c_str(), "UTF-8", narrow, utf8);
}

bool utf8ToNarrow(const std::string& utf8, std::string& narrow)
{
    return convert("UTF-8", narrowCharsetName().c_str(), utf8, narrow);
}

std::string utf8ToNarrowLossy(const std::string& utf8)
{
    std::string narrow;
    if (utf8ToNarrow(utf8, narrow))
        return narrow;
    narrow.clear();
    // One character at a time: a UTF-8 sequence is a lead byte and its continuation bytes.
    for (size_t at = 0; at < utf8.size();) {
        size_t end = at + 1;
        // Continuation bytes have the form 10xxxxxx.
        while (end < utf8.size() && (uint8_t(utf8[end]) & 0xC0) == 0x80)
            ++end;
        std::string piece;
        // A piece that fails, such as a character the code page lacks, becomes one '?'.
        if (utf8ToNarrow(utf8.substr(at, end - at), piece))
            narrow += piece;
        else
            narrow += '?';
        at = end;
    }
    return narrow;
}

bool utf16ToUtf8(std::u16string_view wide, std::string& utf8)
{
    // The code units' bytes are handed over as they lie in memory and read as little-endian
    // UTF-16.
    const std::string bytes(reinterpret_cast<const char*>(wide.data()), wide.size() * sizeof(char16_t));
    return convert("UTF-16LE", "UTF-8", bytes, utf8);
}

bool utf8ToUtf16(const std::string& utf8, std::u16string& wide)
{
    wide.clear();
    std::string bytes;
    if (!convert("UTF-8", "UTF-16LE", utf8, bytes))
        return false;
    wide.resize(bytes.size() / sizeof(char16_t));
    std::memcpy(wide.data(), bytes.data(), wide.size() * sizeof(char16_t));
    return true;
}

} // namespace winstub
