#include "platform/codepage.h"

#include "platform/environment.h"

#include <cerrno>
#include <iconv.h>

namespace winstub {

namespace {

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
        const size_t used = result.size() - outLeft;
        result.resize(result.size() * 2);
        out = result.data() + used;
        outLeft = result.size() - used;
    }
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

} // namespace winstub
