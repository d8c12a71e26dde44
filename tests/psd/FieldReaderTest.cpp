#include "psd/FieldReader.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// The text reads that the descriptor, tagged block, pattern and record
// readers share: a read that the bytes cannot hold fails, keeps what the
// caller had and leaves the reader failed, so that later reads give zeros.
TEST(SpanReaderText, ReadsWhatFitsAndFailsSafelyPastTheEnd)
{
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        bool bUtf16;          // else Chars of nCount bytes
        std::uint64_t nCount; // Chars only
        bool bRead;
        std::string strChars;
        std::u16string strUnits;
        std::size_t nLeft;
    };
    const Case cases[] = {
        {"chars that fit", {'a', 'b', 'c', 'd'}, false, 3, true, "abc", u"", 1},
        {"chars to the end", {'a', 'b'}, false, 2, true, "ab", u"", 0},
        {"chars past the end", {'a', 'b'}, false, 3, false, "kept", u"", 0},
        {"a huge count of chars", {'a'}, false, ~std::uint64_t{0}, false, "kept", u"", 0},
        {"units that fit, zeros kept",
         {0, 0, 0, 2, 0, 'h', 0, 0, 9},
         true,
         0,
         true,
         "kept",
         std::u16string(u"h\0", 2),
         1},
        {"no units", {0, 0, 0, 0}, true, 0, true, "kept", u"", 0},
        {"units past the end", {0, 0, 0, 2, 0, 'h', 0}, true, 0, false, "kept", u"kept", 0},
        {"a cut-off count", {0, 0, 1}, true, 0, false, "kept", u"kept", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CSpanReader reader(c.bytes.data(), c.bytes.size());
        std::string chars = "kept";
        std::u16string units = u"kept";
        const bool bRead = c.bUtf16 ? reader.Utf16(units) : reader.Chars(chars, c.nCount);
        EXPECT_EQ(bRead, c.bRead);
        EXPECT_EQ(reader.Failed(), !c.bRead);
        EXPECT_EQ(chars, c.strChars);
        if (c.bUtf16) {
            EXPECT_EQ(units, c.strUnits);
        }
        EXPECT_EQ(reader.Left(), c.nLeft);
        if (!c.bRead) {
            EXPECT_EQ(reader.U32(), 0u) << "a failed reader reads zeros";
        }
    }
}

} // namespace
