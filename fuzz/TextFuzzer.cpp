// The path conversions between bytes and UTF-16 must be exact both ways:
// any bytes become a wide string that gives the same bytes back, and a wide
// string that can be turned into bytes reads back from them unchanged. The
// input is taken as bytes, and again as little-endian UTF-16 units.
#include "platform/core/cstring.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

void Fail(const char* what)
{
    std::fprintf(stderr, "quarnel text fuzz: %s\n", what);
    std::abort();
}

void BytesRoundTrip(std::string_view bytes)
{
    std::u16string wide;
    platform::Utf8ToUtf16(bytes, wide);
    // A lone surrogate in the result is a kept byte, U+DC80..U+DCFF.
    for (std::size_t i = 0; i < wide.size(); ++i) {
        const char16_t unit = wide[i];
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < wide.size() && wide[i + 1] >= 0xDC00 && wide[i + 1] <= 0xDFFF)
            ++i;
        else if (unit >= 0xD800 && unit <= 0xDFFF && (unit < 0xDC80 || unit > 0xDCFF))
            Fail("bytes gave a lone surrogate that is not a kept byte");
    }
    std::string back;
    if (!platform::Utf16ToUtf8(wide, back) || back != bytes)
        Fail("bytes did not come back from their wide string");
    if (CString::FromUtf8(bytes).ToUtf8() != bytes)
        Fail("bytes did not come back through CString");
}

void WideRoundTrip(std::u16string_view wide)
{
    std::string bytes;
    if (!platform::Utf16ToUtf8(wide, bytes)) {
        if (!bytes.empty())
            Fail("a refused wide string left bytes behind");
        return;
    }
    std::u16string back;
    platform::Utf8ToUtf16(bytes, back);
    if (back != wide)
        Fail("a wide string did not come back from its bytes");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    BytesRoundTrip(std::string_view(reinterpret_cast<const char*>(data), size));
    std::u16string wide(size / 2, u'\0');
    for (std::size_t i = 0; i < wide.size(); ++i)
        wide[i] = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
    WideRoundTrip(wide);
    return 0;
}
