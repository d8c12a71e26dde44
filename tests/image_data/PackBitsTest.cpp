/*
 * Checks the way from run-length bytes to an interleaved sample block, and the size arithmetic
 * underneath. DecodePackBits pulls runs from a CStreamReader and passes the bytes, still channel
 * after channel, to a CSampleScatter, which places them in a block the test owns. The geometry has
 * to be filled in, and the block sized from it, before the scatter is built on both. The later
 * tests leave the decoder out and feed the scatter, or SampleGeometry::FromHeader, directly.
 */
#include "psd/PackBits.h"

#include "tests/support/MemoryStream.h"

#include <cstdio>
#include <gtest/gtest.h>

namespace {

// Decodes run-length bytes into a one-byte-a-sample block of the given
// channels and channel size; returns the block and whether it completed.
struct Decoded {
    bool complete = false;
    Bytes block;
};

// The geometry is filled by hand so that a fault in FromHeader cannot disturb these tests. With
// one byte a sample, a channel has as many pixels as bytes, and block and section are equally
// long.
Decoded Decode(const Bytes& packed, int channels, int channelBytes)
{
    SampleGeometry geometry;
    geometry.nChannels = channels;
    geometry.nPixels = channelBytes;
    geometry.nBytesPerSample = 1;
    geometry.nChannelBytes = channelBytes;
    geometry.nSectionBytes = static_cast<std::int64_t>(channels) * channelBytes;
    geometry.nBlockBytes = geometry.nSectionBytes;
    Decoded decoded;
    // The filler 254 is in none of the expected blocks, so a byte the scatter never wrote shows up
    // as a difference.
    decoded.block.assign(static_cast<std::size_t>(geometry.nBlockBytes), 254);
    MemoryStream stream(packed);
    CStreamReader reader(stream.Get());
    CSampleScatter scatter(geometry, decoded.block.data());
    decoded.complete = DecodePackBits(reader, channels, channelBytes, &scatter);
    // The walk without a block finds the same end: a proof of the data.
    MemoryStream again(packed);
    // The first reader has used up its stream, so the walk needs a new one over the same bytes.
    CStreamReader walk(again.Get());
    EXPECT_EQ(DecodePackBits(walk, channels, channelBytes, nullptr), decoded.complete);
    return decoded;
}

// A header n of 0 to 127 announces n + 1 literal bytes, 129 to 255 one byte repeated 257 - n
// times, and 128 nothing. In the mixed case 0 brings the single 4, 254 three sixes, and 1 the pair
// 8, 9: six bytes, just what the channel asks for.
TEST(PackBits, DecodesEachKindOfRun)
{
    struct Case {
        const char* name;
        Bytes packed;
        int channelBytes;
        Bytes expected;
    } cases[] = {
        {"literal", {2, 1, 2, 3}, 3, {1, 2, 3}},
        {"repeat of two", {255, 7}, 2, {7, 7}},
        {"128 changes nothing", {128, 128, 0, 9}, 1, {9}},
        {"repeat of 128", {129, 5}, 128, Bytes(128, 5)},
        {"mixed", {0, 4, 254, 6, 1, 8, 9}, 6, {4, 6, 6, 6, 8, 9}},
    };
    for (const Case& c : cases) {
        const Decoded decoded = Decode(c.packed, 1, c.channelBytes);
        EXPECT_TRUE(decoded.complete) << c.name;
        EXPECT_EQ(decoded.block, c.expected) << c.name;
    }
}

// Header 253 repeats 1 four times (257 - 253), one more than channel 0 holds. Header 2 then brings
// 2, 3, 4. That makes seven planar bytes for a section of six: 1 1 1 | 1 2 3, and the 4 has no
// place.
TEST(PackBits, ARunPastAChannelsEndIsStoredInFullAndTheNextChannelFollowsIt)
{
    // Channel 0 of 3 bytes receives a repeat of 4; channel 1 starts behind it
    // and needs only its own 3 bytes of count, which one literal of 2 supplies
    // after the spilled byte.
    const Decoded decoded = Decode({253, 1, 2, 2, 3, 4}, 2, 3);
    EXPECT_TRUE(decoded.complete);
    // interleaved: channel 0 = 1 1 1, channel 1 = 1 2 3 (4 dropped past the end)
    EXPECT_EQ(decoded.block, (Bytes{1, 1, 1, 2, 1, 3}));
}

TEST(PackBits, BytesPastTheSectionAreDroppedButLiteralsAreStillRead)
{
    // A literal of 5 bytes into a channel of 2: the last three are read and dropped.
    SampleGeometry geometry;
    geometry.nChannels = 1;
    geometry.nBytesPerSample = 1;
    // One channel of one-byte samples: all four sizes are the same number.
    geometry.nChannelBytes = geometry.nSectionBytes = geometry.nBlockBytes = geometry.nPixels = 2;
    Bytes block(2, 254);
    MemoryStream stream({4, 1, 2, 3, 4, 5, 0xEE});
    CStreamReader reader(stream.Get());
    CSampleScatter scatter(geometry, block.data());
    EXPECT_TRUE(DecodePackBits(reader, 1, 2, &scatter));
    std::uint8_t next = 0;
    // Reading on from the same reader shows where the decoder stopped. Had it left the literal
    // once the channel was full, the next byte would be 3.
    ASSERT_TRUE(reader.ReadByte(next));
    EXPECT_EQ(next, 0xEE) << "the whole literal was consumed";
    EXPECT_EQ(block, (Bytes{1, 2}));
}

// Each case asks for four bytes and runs dry at another point of the loop: at the first header,
// within a literal that promised four bytes, at the value of a repeat of three, and at the next
// header after one byte. Only the result is checked, not what the block holds by then.
TEST(PackBits, DataThatEndsEarlyIsReported)
{
    struct Case {
        const char* name;
        Bytes packed;
    } cases[] = {
        {"no data", {}},
        {"inside a literal", {3, 1, 2}},
        {"before a repeat's value", {254}},
        {"after too few runs", {0, 1}},
    };
    for (const Case& c : cases) {
        SampleGeometry geometry;
        geometry.nChannels = 1;
        geometry.nBytesPerSample = 1;
        geometry.nChannelBytes = geometry.nSectionBytes = geometry.nBlockBytes = geometry.nPixels = 4;
        Bytes block(4, 254);
        MemoryStream stream(c.packed);
        CStreamReader reader(stream.Get());
        CSampleScatter scatter(geometry, block.data());
        EXPECT_FALSE(DecodePackBits(reader, 1, 4, &scatter)) << c.name;
    }
}

// Gray with alpha at 16 bits keeps both bytes of a sample, so pixel 0 is 1 2 5 6. RGB at 16 bits
// keeps the first, high byte only, and its block is half the section: 6 bytes for 12. A 1-bit row
// of 9 pixels takes two bytes and is copied as it is.
TEST(SampleScatter, LaysSamplesOutPixelInterleaved)
{
    struct Case {
        const char* name;
        PsdHeader header;
        Bytes planar;
        Bytes expected;
    } cases[] = {
        {"8-bit RGB", {3, 1, 2, 8, 3}, {1, 2, 3, 4, 5, 6}, {1, 3, 5, 2, 4, 6}},
        {"16-bit gray with alpha", {2, 1, 2, 16, 1}, {1, 2, 3, 4, 5, 6, 7, 8}, {1, 2, 5, 6, 3, 4, 7, 8}},
        {"16-bit RGB keeps the high bytes",
         {3, 1, 2, 16, 3},
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12},
         {1, 5, 9, 3, 7, 11}},
        {"1-bit rows stay packed", {1, 2, 9, 1, 0}, {0xF0, 0x80, 0x0F, 0x00}, {0xF0, 0x80, 0x0F, 0x00}},
    };
    for (const Case& c : cases) {
        SampleGeometry geometry;
        ASSERT_TRUE(SampleGeometry::FromHeader(c.header, geometry)) << c.name;
        // Guards the table itself: the planar bytes must fill the section exactly, or the second
        // Write would have the wrong length.
        ASSERT_EQ(geometry.nSectionBytes, static_cast<std::int64_t>(c.planar.size())) << c.name;
        Bytes block(static_cast<std::size_t>(geometry.nBlockBytes), 254);
        CSampleScatter scatter(geometry, block.data());
        // In two pieces, split inside a sample, as a decoder delivers them.
        scatter.Write(c.planar.data(), 3);
        // With 16-bit samples the cut after three bytes falls between the two halves of the second
        // sample, so the scatter must remember its place from one call to the next.
        scatter.Write(c.planar.data() + 3, static_cast<std::int64_t>(c.planar.size()) - 3);
        EXPECT_EQ(block, c.expected) << c.name;
    }
}

// The limit is 2147483647: 46340 squared is just below it and 46341 squared just above. The last
// case needs 56 x 20000 x 20000 x 2 = 44800000000 bytes, which wrapped to 32 bits would be
// 1850327040, a positive and plausible size; so a check for a negative product is not enough.
TEST(SampleGeometry, RefusesSizesOutsideSigned32BitArithmetic)
{
    struct Case {
        PsdHeader header;
        bool accepted;
    } cases[] = {
        {{3, 30000, 30000, 8, 3}, false}, // 2.7e9 bytes
        {{1, 46341, 46341, 8, 1}, false}, // 2147488281 pixels
        {{1, 46340, 46340, 8, 1}, true},  // 2147395600 pixels
        {{3, 1, -1, 8, 3}, false},        {{3, -1, 1, 8, 3}, false},          {{-1, 1, 1, 8, 3}, false},
        {{3, 1, 1, -8, 3}, false},        {{56, 20000, 20000, 16, 7}, false},
    };
    for (const Case& c : cases) {
        SampleGeometry geometry;
        EXPECT_EQ(SampleGeometry::FromHeader(c.header, geometry), c.accepted)
            << c.header.nChannels << " x " << c.header.nHeight << " x " << c.header.nWidth << " x " << c.header.nDepth;
    }
}

} // namespace
