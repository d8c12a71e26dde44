/*
 * Feeds hand-built byte streams to CPsdDocument::ReadColorModeData and checks the result, the
 * stored length, the array and, for accepted sections, the stream position. A section is a
 * four-byte length followed by that many bytes. The cases separate short sections, which are
 * padded when the file ends early, from longer ones, which must fit in the file.
 */
#include "psd/PsdDocument.h"
#include "tests/psd/StageStream.h"

#include <gtest/gtest.h>

namespace {

// The remainder by 251 keeps the pattern from repeating every 256 bytes: byte 256 is 5, not 0, so
// a block read from the wrong offset shows up.
Bytes Counting(std::size_t count)
{
    Bytes bytes(count);
    for (std::size_t i = 0; i < count; ++i)
        bytes[i] = static_cast<std::uint8_t>(i % 251);
    return bytes;
}

Bytes Concat(const Bytes& a, const Bytes& b)
{
    return ByteWriter().Append(a).Append(b).Get();
}

// The length may be negative or stand without an array, so both are checked before the pointer
// range is formed.
Bytes Stored(const ColorModeData& data)
{
    if (data.pData == nullptr || data.nLength <= 0)
        return {};
    return Bytes(data.pData, data.pData + data.nLength);
}

TEST(ReadColorModeData, KeepsTheSectionAndStopsBehindIt)
{
    const Bytes palette = Counting(768);
    const Bytes trailing = {0, 0, 0, 0, 9, 9};
    struct Case {
        const char* what;
        Bytes stream;
        bool result;
        std::int32_t length;
        Bytes stored; // empty: no array
        long position;
    };
    // A length with its top bit set is kept as a negative number and asks for no data. A palette
    // cut off after 700 bytes still gets 768: the 68 missing ones hold 254, and the stream stops
    // at 4+700. A cut-off length counts as 0.
    const Case cases[] = {
        {"no data", Concat(U32Bytes(0), trailing), true, 0, {}, 4},
        {"length with its top bit set", Concat(U32Bytes(0x80000000), trailing), true, INT32_MIN, {}, 4},
        {"length -1", Concat(U32Bytes(0xFFFFFFFF), trailing), true, -1, {}, 4},
        {"three bytes of another mode", Concat(SectionBytes({1, 2, 3}), trailing), true, 3, {1, 2, 3}, 7},
        {"a whole palette", Concat(SectionBytes(palette), trailing), true, 768, palette, 772},
        {"a palette cut off after 700 bytes", Concat(U32Bytes(768), Prefix(palette, 700)), true, 768,
         Concat(Prefix(palette, 700), Bytes(68, 254)), 704},
        {"a palette cut off right after its length", U32Bytes(768), true, 768, Bytes(768, 254), 4},
        {"length cut off by the end of the file", {0, 0, 3}, true, 0, {}, 3},
        {"a longer section that the file holds", Concat(SectionBytes(Counting(5000)), trailing), true, 5000,
         Counting(5000), 5004},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CPsdDocument document;
        StageStream stream = StreamOf(c.stream);
        EXPECT_EQ(document.ReadColorModeData(stream.get(), document.m_colorModeData), c.result);
        EXPECT_EQ(document.m_colorModeData.nLength, c.length);
        EXPECT_EQ(document.m_colorModeData.pData == nullptr, c.stored.empty());
        EXPECT_EQ(Stored(document.m_colorModeData), c.stored);
        EXPECT_EQ(Position(stream), c.position);
    }
}

TEST(ReadColorModeData, RefusesALongSectionTheFileCannotHoldWithoutAllocatingIt)
{
    struct Case {
        const char* what;
        Bytes stream;
        std::int32_t length;
    };
    // Here 769 bytes are refused with 768 left, although a 768-byte section passes with only 700
    // left: the padding ends at the size of a palette.
    const Case cases[] = {
        {"2 GiB claimed by a 100-byte file", Concat(U32Bytes(0x7FFFFFFF), Bytes(96, 1)), 0x7FFFFFFF},
        {"one byte more than a palette, a palette left", Concat(U32Bytes(769), Bytes(768, 1)), 769},
        {"one byte more than the file holds", Concat(U32Bytes(5000), Bytes(4999, 1)), 5000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CPsdDocument document;
        StageStream stream = StreamOf(c.stream);
        EXPECT_FALSE(document.ReadColorModeData(stream.get(), document.m_colorModeData));
        // The state of an array that cannot be allocated: the new length, no array.
        EXPECT_EQ(document.m_colorModeData.nLength, c.length);
        EXPECT_EQ(document.m_colorModeData.pData, nullptr);
    }
}

TEST(ReadColorModeData, ASecondReadReplacesTheFirstArray)
{
    // The sanitizer build reports the first array if it is not freed.
    const Bytes second[] = {SectionBytes({7, 8}), U32Bytes(0), Bytes{0, 0}, U32Bytes(0x7FFFFFFF)};
    for (const Bytes& bytes : second) {
        CPsdDocument document;
        StageStream first = StreamOf(SectionBytes(Counting(768)));
        ASSERT_TRUE(document.ReadColorModeData(first.get(), document.m_colorModeData));
        StageStream stream = StreamOf(bytes);
        // The result is ignored because the last stream is refused; the old array must be gone in
        // that case too.
        document.ReadColorModeData(stream.get(), document.m_colorModeData);
        // Only the first stream stores two bytes. The others leave a length of 0 or 0x7FFFFFFF and
        // no array.
        if (document.m_colorModeData.nLength == 2) {
            EXPECT_EQ(Stored(document.m_colorModeData), (Bytes{7, 8}));
        } else {
            EXPECT_EQ(document.m_colorModeData.pData, nullptr);
        }
    }
}

} // namespace
