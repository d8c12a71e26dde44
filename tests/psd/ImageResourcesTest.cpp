/*
 * Builds image resource sections in memory, runs CPsdDocument::ReadImageResources over them and
 * checks the members it fills, its result and mostly also where the stream stops. Many cases put a
 * known block behind the one under test: if the reader loses step with the block sizes, that later
 * block is missed. The stage also uses the document's m_resourceBlock as its working record, so
 * after a call this holds the last block read, or the section length if there was none. Results
 * stay in the document, which is why the cases start with a new one.
 */
#include "psd/PsdDocument.h"
#include "tests/psd/StageStream.h"

#include <functional>
#include <gtest/gtest.h>
#include <list>
#include <string>

namespace {

using Names = std::list<std::string>;

// Joins the blocks without adding anything between them; padding has to be part of the blocks
// already.
Bytes Blocks(std::initializer_list<Bytes> blocks)
{
    ByteWriter w;
    for (const Bytes& block : blocks)
        w.Append(block);
    return w.Get();
}

// A block the reader does not know, to show that the walk goes on behind a
// block in step.
const Bytes kUnknownBlock = ResourceBlockBytes(2000, {1, 2, 3, 4});
// Resource 1046 with 16 colours: the walk found the block behind.
const Bytes kColorCountBlock = ResourceBlockBytes(1046, {0, 16});

// Outcome of one run; the position counts from the start of the stream, so it includes the
// section's own 4-byte length.
struct Walk {
    bool result;
    long position;
};

// Runs the stage on a stream that holds the bytes and then 8 bytes of the
// layer section, which the stage must not touch.
Walk ReadResources(CPsdDocument& document, const Bytes& section)
{
    // With bytes behind the section, a reader that goes too far still reads successfully, and the
    // mistake shows in the position.
    StageStream stream = StreamOf(ByteWriter().Append(section).U32(4).U32(0).Get());
    const bool result = document.ReadImageResources(stream.get(), document.m_resourceBlock);
    return {result, Position(stream)};
}

// Two names as 1006 stores them, a length byte and then the text, with no terminator. "Alpha" and
// "Mask" take 1 + 5 + 1 + 4 = 11 bytes, an odd size that makes the block end in a pad byte. A name
// can have at most 255 bytes.
Bytes Names2(const std::string& first, const std::string& second)
{
    return ByteWriter()
        .U8(static_cast<unsigned>(first.size()))
        .Text(first)
        .U8(static_cast<unsigned>(second.size()))
        .Text(second)
        .Get();
}

TEST(ReadImageResources, KeepsEveryRecognisedResource)
{
    struct Case {
        const char* what;
        Bytes block;
        std::function<void(const CPsdDocument&)> check;
    };
    const Case cases[] = {
        {"1000 legacy image information",
         ResourceBlockBytes(1000, ByteWriter().U16(3).U16(55).U16(101).U16(8).U16(0xFFFF).Get()),
         [](const CPsdDocument& d) {
             EXPECT_TRUE(d.m_bLegacyInfoLoaded);
             EXPECT_EQ(d.m_legacyInfo.nChannels, 3);
             EXPECT_EQ(d.m_legacyInfo.nRows, 55);
             EXPECT_EQ(d.m_legacyInfo.nColumns, 101);
             EXPECT_EQ(d.m_legacyInfo.nDepth, 8);
             // The stored 0xFFFF comes back as -1 because the field is a signed 16-bit one.
             EXPECT_EQ(d.m_legacyInfo.nMode, -1);
         }},
        {"1005 resolution",
         ResourceBlockBytes(1005, ByteWriter().U16(72).U32(0x00010002).U16(3).U16(300).U32(0x8000).U16(0x8001).Get()),
         [](const CPsdDocument& d) {
             EXPECT_TRUE(d.m_bResolutionInfoLoaded);
             EXPECT_EQ(d.m_resolution.nHRes, 72);
             // The four bytes behind nHRes are kept as one 32-bit value and not split into halves.
             EXPECT_EQ(d.m_resolution.nHResFractionAndUnit, 0x00010002);
             EXPECT_EQ(d.m_resolution.nWidthUnit, 3);
             EXPECT_EQ(d.m_resolution.nVRes, 300);
             EXPECT_EQ(d.m_resolution.nVResFractionAndUnit, 0x8000);
             // 0x8001 is 32769, which as a signed 16-bit number is 32769 - 65536 = -32767.
             EXPECT_EQ(d.m_resolution.nHeightUnit, -32767);
         }},
        {"1006 names of 5 and 4 bytes, pad byte behind", ResourceBlockBytes(1006, Names2("Alpha", "Mask")),
         [](const CPsdDocument& d) {
             EXPECT_EQ(d.m_alphaChannelNames, (Names{"Alpha", "Mask"}));
         }},
        {"1006 with an empty name", ResourceBlockBytes(1006, Names2("", "Mask")),
         [](const CPsdDocument& d) {
             // A length byte of 0 still makes an entry, so the names behind it keep their place in
             // the list.
             EXPECT_EQ(d.m_alphaChannelNames, (Names{"", "Mask"}));
         }},
        {"1006 names stay bytes", ResourceBlockBytes(1006, ByteWriter().U8(3).Text("\xE7\x94\xBB").Get()),
         [](const CPsdDocument& d) { EXPECT_EQ(d.m_alphaChannelNames, (Names{"\xE7\x94\xBB"})); }},
        {"1007 display information",
         ResourceBlockBytes(1007, ByteWriter().U16(2).U16(1).U16(0xFFFF).U16(3).U16(4).U16(50).U8(1).U8(0).Get()),
         [](const CPsdDocument& d) {
             EXPECT_TRUE(d.m_bDisplayInfoLoaded);
             EXPECT_EQ(d.m_displayInfo.nColorSpace, 2);
             EXPECT_EQ(d.m_displayInfo.nColor[0], 1);
             EXPECT_EQ(d.m_displayInfo.nColor[1], -1);
             EXPECT_EQ(d.m_displayInfo.nColor[2], 3);
             EXPECT_EQ(d.m_displayInfo.nColor[3], 4);
             EXPECT_EQ(d.m_displayInfo.nOpacity, 50);
             EXPECT_TRUE(d.m_displayInfo.bProtected);
             EXPECT_EQ(d.m_displayInfo.nPadding, 0);
         }},
        {"1007 of two alpha channels keeps the first",
         ResourceBlockBytes(
             1007, ByteWriter().U16(0).Repeat(0, 8).U16(100).U8(2).U8(7).U16(1).Repeat(9, 8).U16(20).U8(1).U8(1).Get()),
         [](const CPsdDocument& d) {
             // Two records of 14 bytes make 28. The values must come from the first, opacity 100
             // and not 20, and the walk must still pass over the second. A kind byte of 1 sets
             // bProtected in the case before, 2 does not.
             EXPECT_EQ(d.m_displayInfo.nColorSpace, 0);
             EXPECT_EQ(d.m_displayInfo.nOpacity, 100);
             EXPECT_FALSE(d.m_displayInfo.bProtected) << "kind byte 2";
             EXPECT_EQ(d.m_displayInfo.nPadding, 7);
         }},
        {"1033 thumbnail of 40 bytes",
         ResourceBlockBytes(
             1033,
             ByteWriter().U32(1).U32(160).U32(120).U32(480).U32(57600).U32(3000).U16(24).U16(1).Repeat(0xAB, 12).Get()),
         [](const CPsdDocument& d) {
             // The fields take 28 bytes and the remaining 12 are picture data to be skipped. The
             // numbers fit together: 160 pixels of 3 bytes give 480 per row, and 120 rows give
             // 57600.
             EXPECT_TRUE(d.m_bThumbnailLoaded);
             EXPECT_EQ(d.m_thumbnail.nFormat, 1);
             EXPECT_EQ(d.m_thumbnail.nWidth, 160);
             EXPECT_EQ(d.m_thumbnail.nHeight, 120);
             EXPECT_EQ(d.m_thumbnail.nWidthBytes, 480);
             EXPECT_EQ(d.m_thumbnail.nTotalSize, 57600);
             EXPECT_EQ(d.m_thumbnail.nCompressedSize, 3000);
             EXPECT_EQ(d.m_thumbnail.nBitsPerPixel, 24);
             EXPECT_EQ(d.m_thumbnail.nPlanes, 1);
         }},
        {"1036 thumbnail of 40 bytes",
         ResourceBlockBytes(1036, ByteWriter().U32(1).U32(16).Repeat(0, 16).U16(24).U16(1).Repeat(0xAB, 12).Get()),
         [](const CPsdDocument& d) {
             // 1036 fills the same members as 1033. nPlanes is the last field, so a right value
             // there shows that the ones before it were read at their proper widths.
             EXPECT_TRUE(d.m_bThumbnailLoaded);
             EXPECT_EQ(d.m_thumbnail.nWidth, 16);
             EXPECT_EQ(d.m_thumbnail.nPlanes, 1);
         }},
        {"1034 marked", ResourceBlockBytes(1034, {1, 0}),
         [](const CPsdDocument& d) { EXPECT_TRUE(d.m_bRightsMarked); }},
        {"1034 second byte does not count", ResourceBlockBytes(1034, {0, 1}),
         [](const CPsdDocument& d) { EXPECT_FALSE(d.m_bRightsMarked); }},
        {"1037 global angle", ResourceBlockBytes(1037, U32Bytes(static_cast<std::uint32_t>(-45))),
         [](const CPsdDocument& d) { EXPECT_EQ(d.m_nGlobalAngle, -45); }},
        {"1046 colour count", ResourceBlockBytes(1046, {0x01, 0x00}),
         [](const CPsdDocument& d) { EXPECT_EQ(d.m_nColorCount, 256); }},
        {"1047 transparent index", ResourceBlockBytes(1047, {0, 5}),
         [](const CPsdDocument& d) { EXPECT_EQ(d.m_nTransparentIndex, 5); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CPsdDocument document;
        // Bytes that add up and a stream right behind the section show that
        // the walk stayed in step with the blocks.
        const Bytes section = SectionBytes(Blocks({kUnknownBlock, c.block, kUnknownBlock}));
        const Walk walk = ReadResources(document, section);
        EXPECT_TRUE(walk.result);
        EXPECT_EQ(walk.position, static_cast<long>(section.size()));
        c.check(document);
    }
}

TEST(ReadImageResources, LaysOutBlocksWithPaddedNamesAndSizes)
{
    struct Case {
        std::string name;
        std::size_t dataSize;
        std::int32_t storedSize;
    };
    // Name and data are each padded to an even size. The name field counts its length byte: "a"
    // takes 2 bytes, "ab" takes 3 and a pad byte, 255 letters take 256. Data of 5 bytes is stored
    // as 6, and 0 stays 0.
    const Case cases[] = {
        {"", 0, 0}, {"", 4, 4}, {"a", 5, 6}, {"ab", 6, 6}, {"abc", 1, 2}, {std::string(255, 'n'), 3, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.size());
        SCOPED_TRACE(c.dataSize);
        CPsdDocument document;
        const Bytes block = ResourceBlockBytes(3000, Bytes(c.dataSize, 0x42), c.name);
        const Bytes section = SectionBytes(Blocks({block, kColorCountBlock}));
        const Walk walk = ReadResources(document, section);
        EXPECT_TRUE(walk.result);
        EXPECT_EQ(walk.position, static_cast<long>(section.size()));
        EXPECT_EQ(document.m_nColorCount, 16);

        // The record holds the last block read; the one before it alone
        // shows the name and the rounded size.
        CPsdDocument alone;
        ASSERT_TRUE(ReadResources(alone, SectionBytes(block)).result);
        EXPECT_EQ(alone.m_resourceBlock.nId, 3000);
        EXPECT_EQ(alone.m_resourceBlock.strName, c.name);
        EXPECT_EQ(alone.m_resourceBlock.nSize, c.storedSize);
        // The length is given because the four signature bytes need not end in a zero.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(alone.m_resourceBlock.chSignature), 4), "8BIM");
        // The section length is gone once a block has been read; it stays in the record only when
        // the section has no block, as the test of empty sections checks.
        EXPECT_EQ(alone.m_resourceBlock.nSectionLength, -1) << "reset before the block";
    }
}

// After a recognised block the walk must continue at the block's declared end, padded to even,
// whether its fields took fewer or more bytes than that.
TEST(ReadImageResources, ClosesEachRecognisedBlockOnItsDeclaredSize)
{
    struct Case {
        const char* what;
        Bytes blocks;
        std::function<void(const CPsdDocument&)> check;
    };
    const Bytes thumbnailFields = ByteWriter().U32(1).U32(8).U32(8).U32(24).U32(192).U32(60).U16(24).U16(1).Get();
    // The bad-signature cases depend on the step of 4. "8BIX" and 8 zeros make 12 bytes, so the
    // third step lands on the next block's signature. The 12 bytes starting with "MIB8" end
    // exactly on the section's end, which counts as success although no block was read.
    const Case cases[] = {
        {"recognised block of size 0 reads nothing",
         Blocks({ResourceBlockBytes(1005, {}), ResourceBlockBytes(1034, {}), kColorCountBlock}),
         [](const CPsdDocument& d) {
             EXPECT_FALSE(d.m_bResolutionInfoLoaded);
             EXPECT_FALSE(d.m_bRightsMarked);
             EXPECT_EQ(d.m_nColorCount, 16);
         }},
        {"thumbnail of 20 bytes steps back 8",
         Blocks({ResourceBlockBytes(1036, Prefix(thumbnailFields, 20)), kColorCountBlock}),
         [](const CPsdDocument& d) {
             // 20 bytes hold five 32-bit fields, nTotalSize being the last. Reading the full 28
             // bytes runs 8 into the next block, and without the step back the colour count would
             // be lost.
             EXPECT_TRUE(d.m_bThumbnailLoaded);
             EXPECT_EQ(d.m_thumbnail.nTotalSize, 192);
             EXPECT_EQ(d.m_nColorCount, 16);
         }},
        {"resolution longer than its fields",
         Blocks({ResourceBlockBytes(1005, ByteWriter().U16(96).Repeat(0, 14).Repeat(7, 9).Get()), kColorCountBlock}),
         [](const CPsdDocument& d) {
             // The block declares 2 + 14 + 9 = 25 bytes and its fields use 16, so 9 data bytes and
             // a pad byte must be skipped.
             EXPECT_EQ(d.m_resolution.nHRes, 96);
             EXPECT_EQ(d.m_nColorCount, 16);
         }},
        {"names in an odd size skip the pad byte",
         Blocks({ResourceBlockBytes(1006, ByteWriter().U8(1).Text("A").U8(0).Get()), kColorCountBlock}),
         [](const CPsdDocument& d) {
             // The declared size is 3: a length of 1, "A" and a length of 0. Taking the padded
             // size of 4 as the limit would turn the pad byte into a third, empty name.
             EXPECT_EQ(d.m_alphaChannelNames, (Names{"A", ""}));
             EXPECT_EQ(d.m_nColorCount, 16);
         }},
        {"a later 1006 block replaces the names",
         Blocks({ResourceBlockBytes(1006, Names2("One", "Two")), ResourceBlockBytes(1006, Names2("Three", "")),
                 kColorCountBlock}),
         [](const CPsdDocument& d) {
             // The list is emptied before new names are added, otherwise it would hold four.
             EXPECT_EQ(d.m_alphaChannelNames, (Names{"Three", ""}));
         }},
        {"a 1006 block of size 0 keeps the names",
         Blocks({ResourceBlockBytes(1006, Names2("One", "Two")), ResourceBlockBytes(1006, {}), kColorCountBlock}),
         [](const CPsdDocument& d) {
             // A block without data is passed over before the list is emptied.
             EXPECT_EQ(d.m_alphaChannelNames, (Names{"One", "Two"}));
         }},
        {"bad signature: the walk moves on in steps of 4",
         Blocks({ByteWriter().Text("8BIX").Repeat(0, 8).Get(), kColorCountBlock}),
         [](const CPsdDocument& d) { EXPECT_EQ(d.m_nColorCount, 16); }},
        {"bad signature and steps landing on the end", ByteWriter().Text("MIB8").U32(1046).U32(1).Get(),
         [](const CPsdDocument& d) { EXPECT_EQ(d.m_nColorCount, -1); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CPsdDocument document;
        const Bytes section = SectionBytes(c.blocks);
        const Walk walk = ReadResources(document, section);
        EXPECT_TRUE(walk.result);
        EXPECT_EQ(walk.position, static_cast<long>(section.size()));
        c.check(document);
    }
}

TEST(ReadImageResources, RefusesASectionWhoseBytesDoNotAddUp)
{
    const Bytes resolution = ResolutionResource(72, 72);
    struct Case {
        const char* what;
        Bytes stream; // the section and whatever of the file follows
    };
    // Where zeros follow the section, the reads succeed and the refusal must come from comparing
    // the position with the section's end. "8BIX" and 6 zeros make 10 bytes, so steps of 4 go from
    // 8 to 12 and miss the end. A size of 0x7FFFFFFF cannot be rounded up to even in a signed
    // 32-bit number, so it must be refused before that sum overflows.
    const Case cases[] = {
        {"negative section length", ByteWriter().U32(0x80000000).Append(kColorCountBlock).Get()},
        {"section length -1", U32Bytes(0xFFFFFFFF)},
        {"bad signature, steps overrun the end",
         ByteWriter().Append(SectionBytes(ByteWriter().Text("8BIX").Repeat(0, 6).Get())).U32(0).Get()},
        {"block data past the section's end", ByteWriter()
                                                  .U32(static_cast<std::uint32_t>(kUnknownBlock.size() - 2))
                                                  .Append(kUnknownBlock)
                                                  .Repeat(0, 16)
                                                  .Get()},
        {"fields past the section's end", ByteWriter().U32(12).Append(resolution).Repeat(0, 16).Get()},
        {"file ends inside the fields",
         ByteWriter().U32(static_cast<std::uint32_t>(resolution.size())).Append(Prefix(resolution, 18)).Get()},
        {"file ends before the section does", ByteWriter().U32(100).Append(kColorCountBlock).Get()},
        {"the largest odd data size",
         ByteWriter().U32(100).Append(ResourceBlockDeclaring(2000, 0x7FFFFFFF, Bytes(88, 1))).Get()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CPsdDocument document;
        StageStream stream = StreamOf(c.stream);
        // Only the result is checked, since a refused section may already have changed the
        // document, as the next test shows.
        EXPECT_FALSE(document.ReadImageResources(stream.get(), document.m_resourceBlock));
    }
}

TEST(ReadImageResources, SetsTheFlagBeforeItsFieldsAreRead)
{
    CPsdDocument document;
    const Bytes resolution = ResolutionResource(150, 150);
    // Signature, id, empty name and size take 4 + 2 + 2 + 4 = 12 bytes, so a cut at 14 leaves just
    // the two bytes of nHRes.
    StageStream stream =
        StreamOf(ByteWriter().U32(static_cast<std::uint32_t>(resolution.size())).Append(Prefix(resolution, 14)).Get());
    EXPECT_FALSE(document.ReadImageResources(stream.get(), document.m_resourceBlock));
    // The flag therefore says that reading the fields began, not that it finished; the result has
    // to be looked at as well.
    EXPECT_TRUE(document.m_bResolutionInfoLoaded);
    EXPECT_EQ(document.m_resolution.nHRes, 150);
}

TEST(ReadImageResources, LooksIntoTheVersionInformationForTheRealCompositeByte)
{
    struct Case {
        const char* what;
        Bytes section;
        bool result;
        int realMergedData;
    };
    // Four bytes hold the version number alone; the composite byte would be the fifth.
    const Bytes shortVersion = ResourceBlockBytes(1057, {0, 0, 0, 1});
    const Case cases[] = {
        {"no real composite", SectionBytes(Blocks({kUnknownBlock, VersionInfoResource(false), kColorCountBlock})), true,
         0},
        {"a real composite", SectionBytes(Blocks({VersionInfoResource(true), kColorCountBlock})), true, 1},
        {"no version information", SectionBytes(Blocks({kUnknownBlock, kColorCountBlock})), true, -1},
        {"data too short for the byte", SectionBytes(Blocks({shortVersion, kColorCountBlock})), true, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CPsdDocument document;
        document.m_nHasRealMergedData = 7; // an earlier file's answer does not stay
        const Walk walk = ReadResources(document, c.section);
        EXPECT_EQ(walk.result, c.result);
        // 0 and 1 are answers found in the file, -1 means that the file gave none.
        EXPECT_EQ(document.m_nHasRealMergedData, c.realMergedData);
    }
}

TEST(ReadImageResources, AcceptsAnEmptyOrCutOffSection)
{
    struct Case {
        const char* what;
        Bytes stream;
        long position;
    };
    // A length that cannot be read in full counts as an empty section and not as an error, and the
    // stream stays where the bytes ran out.
    const Case cases[] = {
        {"length 0, layer section behind", ByteWriter().U32(0).Append(kColorCountBlock).Get(), 4},
        {"length cut off by the end of the file", {0, 0, 1}, 3},
        {"no bytes at all", {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CPsdDocument document;
        StageStream stream = StreamOf(c.stream);
        EXPECT_TRUE(document.ReadImageResources(stream.get(), document.m_resourceBlock));
        EXPECT_EQ(Position(stream), c.position);
        // The cut-off length 0, 0, 1 must not leave a partly assembled number here.
        EXPECT_EQ(document.m_resourceBlock.nSectionLength, 0);
        EXPECT_EQ(document.m_nColorCount, -1) << "no block is read";
    }
}

} // namespace
