/*
 * Feeds CPsdDocument::ReadHeader byte strings from memory, one set that it must refuse and one
 * that it must accept. In both tests a case gets a fresh document and a header prefilled by
 * EarlierHeader, so a refused read must show unchanged fields and an accepted one must replace
 * them. Fields turns a header into a tuple, which lets a single comparison cover the five values.
 */
#include "psd/PsdDocument.h"
#include "tests/psd/StageStream.h"

#include <gtest/gtest.h>
#include <tuple>

namespace {

auto Fields(const PsdHeader& h)
{
    // Same order as the arguments of HeaderBytes, height before width, so the expected tuples read
    // like the input.
    return std::make_tuple(h.nChannels, h.nHeight, h.nWidth, h.nDepth, h.nColorMode);
}

// A header that earlier reads left behind; a refused header must not touch it.
PsdHeader EarlierHeader()
{
    // These values differ from kValid field by field, so a refused read that stored even one of
    // them is noticed.
    PsdHeader header;
    header.nChannels = 4;
    header.nHeight = 40;
    header.nWidth = 70;
    header.nDepth = 16;
    header.nColorMode = 4;
    return header;
}

// A full header of 26 bytes; the refusal cases shorten it or damage it in one place.
const Bytes kValid = HeaderBytes(3, 55, 101, 8, 3);

TEST(ReadHeader, RefusesEveryFaultAndKeepsTheEarlierHeader)
{
    struct Case {
        const char* what;
        Bytes bytes;
    };
    const Case cases[] = {
        {"empty file", {}},
        {"25 bytes", Prefix(kValid, 25)},
        {"signature in lower case", Patched(kValid, 0, {'8', 'b', 'p', 's'})},
        {"one letter in lower case", Patched(kValid, 3, {'s'})},
        {"one letter different", Patched(kValid, 0, {'7'})},
        {"version 2", Patched(kValid, 4, {0, 2})},
        {"version 0", Patched(kValid, 4, {0, 0})},
        {"version 0x0101", Patched(kValid, 4, {1, 1})},
        {"reserved byte 6", Patched(kValid, 6, {1})},
        {"reserved byte 8", Patched(kValid, 8, {0x80})},
        {"reserved byte 11", Patched(kValid, 11, {1})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CPsdDocument document;
        PsdHeader header = EarlierHeader();
        StageStream stream = StreamOf(c.bytes);
        EXPECT_FALSE(document.ReadHeader(stream.get(), header));
        EXPECT_EQ(Fields(header), Fields(EarlierHeader()));
    }
}

TEST(ReadHeader, StoresEveryValueAsTheFileHasIt)
{
    struct Case {
        const char* what;
        Bytes bytes;
        std::tuple<std::int16_t, std::int32_t, std::int32_t, std::int16_t, std::int16_t> fields;
    };
    const Case cases[] = {
        {"RGB picture", kValid, {3, 55, 101, 8, 3}},
        {"no channels, no rows, depth 7", HeaderBytes(0, 0, 5, 7, 1), {0, 0, 5, 7, 1}},
        {"height FF FF FF FF", HeaderBytes(1, 0xFFFFFFFF, 1, 8, 1), {1, -1, 1, 8, 1}},
        {"16-bit fields are signed",
         HeaderBytes(0x8000, 0x80000000, 0x7FFFFFFF, 0xFFFF, 0xFFFE),
         {-32768, INT32_MIN, INT32_MAX, -1, -2}},
        {"largest byte values",
         HeaderBytes(0x00FF, 0x00FF00FF, 0xFF00FF00, 0x0100, 0x0009),
         {255, 0x00FF00FF, static_cast<std::int32_t>(0xFF00FF00), 256, 9}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CPsdDocument document;
        PsdHeader header = EarlierHeader();
        // The colour mode data follows; the stage must stop right before it.
        StageStream stream = StreamOf(ByteWriter().Append(c.bytes).U32(0).Get());
        ASSERT_TRUE(document.ReadHeader(stream.get(), header));
        EXPECT_EQ(Fields(header), c.fields);
        // Signature 4, version 2, reserved 6, channels 2, height 4, width 4, depth 2 and mode 2
        // add up to 26.
        EXPECT_EQ(Position(stream), 26);
    }
}

} // namespace
