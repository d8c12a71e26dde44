/*
 * Decodes single layer channels from a stream and compares the resulting plane, or the reason for
 * refusing, with what the bytes call for. DecodeBytes places the channel between foreign bytes and
 * calls DecodeLayerChannel with the offset, length and shape. A channel starts with a two-byte
 * compression code, 0 to 3 for raw, run-length, ZIP and ZIP with prediction, and its length
 * includes that code.
 */
#include "psd/LayerChannels.h"

#include "tests/psd/StageStream.h"
#include "tests/support/LayerBuilder.h"

#include <cstdint>
#include <gtest/gtest.h>

namespace {

// A 3 x 2 plane at 8 bits and the same at 16, with values that repeat and
// that wrap when predicted.
const Bytes kPlane8 = {10, 200, 5, 5, 5, 255};
// Big-endian samples, which the decoded plane keeps in that order. From 0xFFFF to 0x0001 the
// difference is 2 modulo 65536, with a carry between the bytes, so undoing the prediction byte by
// byte would give other values.
const Bytes kPlane16 = {0x12, 0x34, 0xFF, 0xFF, 0x00, 0x01, 0x80, 0x00, 0x7F, 0xFF, 0x00, 0x00};

ChannelDecode DecodeBytes(const Bytes& data, std::int64_t width, std::int64_t height, std::int16_t depth, Bytes& plane,
                          bool large = false)
{
    // Some bytes before the channel, as in a file.
    StageStream stream = StreamOf(ByteWriter().Repeat(0xAA, 7).Append(data).Repeat(0xBB, 3).Get());
    ChannelData channel;
    channel.nOffset = 7;
    channel.nLength = data.size();
    // The fill of 0xEE makes a byte that the decoder never wrote show up in the comparison. At 16
    // bits a 3 x 2 plane takes 12 bytes.
    plane.assign(static_cast<std::size_t>(width * height * (depth / 8)), 0xEE);
    return DecodeLayerChannel(stream.get(), channel, PlaneShape{width, height, depth, large}, plane.data());
}

TEST(DecodeLayerChannel, DecodesEveryCompressionAtBothDepths)
{
    struct Case {
        const char* what;
        Bytes data;
        std::int16_t depth;
        const Bytes& expected;
    };
    // In the hand-written run-length rows a control byte n below 128 copies n + 1 bytes and one
    // above 128 repeats the next byte 257 - n times. So 2 copies 10, 200, 5; 0xFF repeats 5 twice;
    // and 0 copies the single 255.
    const Case cases[] = {
        {"raw, 8 bits", RawChannel(kPlane8), 8, kPlane8},
        {"run-length, 8 bits", RleChannel(kPlane8, 3), 8, kPlane8},
        {"run-length with repeats",
         ByteWriter().U16(1).U16(4).U16(4).U8(2).U8(10).U8(200).U8(5).U8(0xFF).U8(5).U8(0).U8(255).Get(), 8,
         Bytes{10, 200, 5, 5, 5, 255}},
        {"ZIP, 8 bits", ZipChannel(kPlane8, 3, false), 8, kPlane8},
        {"ZIP with prediction, 8 bits", ZipChannel(kPlane8, 3, true), 8, kPlane8},
        {"raw, 16 bits", RawChannel(kPlane16), 16, kPlane16},
        {"run-length, 16 bits", RleChannel(kPlane16, 6), 16, kPlane16},
        {"ZIP, 16 bits", ZipChannel(kPlane16, 6, false), 16, kPlane16},
        {"ZIP with prediction, 16 bits", ZipChannel(kPlane16, 6, true, 2), 16, kPlane16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes plane;
        ASSERT_EQ(DecodeBytes(c.data, 3, 2, c.depth, plane), ChannelDecode::kOk);
        EXPECT_EQ(plane, c.expected);
    }
}

TEST(DecodeLayerChannel, RefusesDataThatDoesNotMakeThePlane)
{
    Bytes zipped = ZipChannel(kPlane8, 3, false);
    // Byte 4 is the first of the compressed data, behind the compression code and the two-byte
    // zlib header.
    zipped[4] ^= 0xFF;
    struct Case {
        const char* what;
        Bytes data;
        ChannelDecode result;
    };
    // kTruncated is for raw and run-length data that ends too early. Any fault inside a ZIP
    // stream, even a cut, counts as kMalformed.
    const Case cases[] = {
        {"raw data one byte short", RawChannel(Prefix(kPlane8, 5)), ChannelDecode::kTruncated},
        {"no compression code", {0}, ChannelDecode::kTruncated},
        {"unknown compression", ByteWriter().U16(4).Append(kPlane8).Get(), ChannelDecode::kMalformed},
        {"row counts cut off", ByteWriter().U16(1).U16(4).Get(), ChannelDecode::kTruncated},
        {"a row count past the data", ByteWriter().U16(1).U16(4).U16(40).U8(2).U8(1).U8(2).U8(3).Get(),
         ChannelDecode::kTruncated},
        {"ZIP of too few bytes", ZipChannel(Prefix(kPlane8, 4), 3, false), ChannelDecode::kMalformed},
        {"ZIP of too many bytes", ZipChannel(ByteWriter().Append(kPlane8).U8(1).Get(), 3, false),
         ChannelDecode::kMalformed},
        {"damaged ZIP", zipped, ChannelDecode::kMalformed},
        {"ZIP cut off", Prefix(ZipChannel(kPlane8, 3, false), 6), ChannelDecode::kMalformed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes plane;
        EXPECT_EQ(DecodeBytes(c.data, 3, 2, 8, plane), c.result);
    }
}

TEST(DecodeLayerChannel, KeepsRunLengthRowsToTheirWidth)
{
    // The first row's runs stop one byte short, the second's go two bytes
    // past: the one is completed with 0, the other cut at the row's end.
    const Bytes data = ByteWriter().U16(1).U16(3).U16(6).U8(1).U8(7).U8(8).U8(0xFC).U8(9).U8(2).U8(1).U8(2).U8(3).Get();
    Bytes plane;
    ASSERT_EQ(DecodeBytes(data, 3, 2, 8, plane), ChannelDecode::kOk);
    EXPECT_EQ(plane, (Bytes{7, 8, 0, 9, 9, 9}));
}

TEST(DecodeLayerChannel, ReadsFourByteRowCountsOfTheLargeDocumentFormat)
{
    // Read as two-byte counts, the first 4 would come out as 0 and 4, so the rows would be
    // misplaced.
    const Bytes data = ByteWriter().U16(1).U32(4).U32(4).U8(2).U8(1).U8(2).U8(3).U8(2).U8(4).U8(5).U8(6).Get();
    Bytes plane;
    ASSERT_EQ(DecodeBytes(data, 3, 2, 8, plane, true), ChannelDecode::kOk);
    EXPECT_EQ(plane, (Bytes{1, 2, 3, 4, 5, 6}));
}

TEST(DecodeLayerChannel, TakesOnlyEightAndSixteenBits)
{
    for (const std::int16_t depth : {1, 32}) {
        SCOPED_TRACE(depth);
        StageStream stream = StreamOf(RawChannel(kPlane8));
        // DecodeBytes can't serve here, since it sizes the plane by depth / 8, which is 0 at a
        // depth of 1.
        std::uint8_t plane[64];
        EXPECT_EQ(DecodeLayerChannel(stream.get(), ChannelData{0, 8}, PlaneShape{1, 1, depth, false}, plane),
                  ChannelDecode::kUnsupported);
    }
}

} // namespace
