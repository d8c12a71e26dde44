/*
 * Writes layer sections with the builders and by hand, reads them with ReadLayerSection and checks
 * the ParsedLayers or the refusal. The reader goes from the section's length to the layer info,
 * its records and the channel data behind them, then to the global mask and the tagged blocks at
 * the end, which may hold the layers instead. In ParsedLayers, channelData runs parallel to
 * layers, with one entry for each channel of a record. Lengths that the bytes can't hold refuse
 * the whole section, while a bad tagged block in a record costs only what it would have set.
 */
#include "psd/LayerSectionReader.h"
#include "tests/psd/StageStream.h"
#include "tests/support/LayerBuilder.h"

#include <gtest/gtest.h>

namespace {

// Puts the section's own length in front of the content, so offsets in a test count from behind
// that length. The false selects the ordinary format with its four-byte lengths.
LayerSectionRead Read(const Bytes& sectionContent, ParsedLayers& parsed)
{
    StageStream stream = StreamOf(SectionBytes(sectionContent));
    return ReadLayerSection(stream.get(), false, parsed);
}

// Bottom and right lie just outside the layer, so rows 1 to 2 and columns 2 to 3 make one pixel.
// Channel -1 is the transparency and 0 to 2 are the colours, each stored as a compression code and
// one byte.
TestLayer OnePixelLayer()
{
    TestLayer layer;
    layer.top = 1;
    layer.left = 2;
    layer.bottom = 2;
    layer.right = 3;
    layer.channels = {{-1, RawChannel({255})}, {0, RawChannel({10})}, {1, RawChannel({20})}, {2, RawChannel({30})}};
    return layer;
}

// After the version and flags come path records of 26 bytes each, a two-byte selector and 24 bytes
// of content, which is why the shorter ones are filled up with zeros. Points are stored vertical
// first, in fixed point with 24 fraction bits: 0x00800000 is 0.5 and 0xFF000000 is -1. The subpath
// record announces two knots, so exactly two must follow it.
Bytes VectorMaskData()
{
    ByteWriter w;
    w.U32(3).U32(1);                      // version, inverted
    w.U16(8).U16(1).Repeat(0, 22);        // initial fill: every pixel
    w.U16(0).U16(2).U16(2).Repeat(0, 20); // closed subpath of 2 knots, operation 2
    w.U16(1)
        .U32(0x00800000)
        .U32(0x00400000) // knot: before (0.5, 0.25)
        .U32(0x01000000)
        .U32(0) // anchor (1, 0)
        .U32(0)
        .U32(0xFF000000); // after (0, -1)
    w.U16(2).Repeat(0, 24);
    return w.Get();
}

TEST(ReadLayerSection, ReadsEveryFieldOfARecord)
{
    TestLayer layer = OnePixelLayer();
    layer.blendMode = "mul ";
    layer.opacity = 128;
    layer.clipping = 1;
    // In the format 0x08 says that 0x10 carries a meaning, so both are set to mark the pixels as
    // irrelevant.
    layer.flags = 0x02 | 0x18; // hidden, pixels irrelevant
    layer.name = "Pascal";
    // The rectangle is top, left, bottom, right, followed by the default colour and the flags.
    // 0x03 joins 0x01, positioned relative to the layer, and 0x02, disabled. The last two bytes
    // pad the data to 20.
    layer.maskData = ByteWriter().U32(0).U32(1).U32(4).U32(5).U8(255).U8(0x03).U16(0).Get();
    layer.blendingRanges = ByteWriter().U32(0xFFFF).U32(0xFFFF).Get();
    layer.blocks = ByteWriter()
                       .Append(TaggedBlockBytes("iOpa", {77, 0, 0, 0}))
                       .Append(TaggedBlockBytes("luni", ByteWriter().U32(2).U16(0x00E9).U16(0x4E16).Get()))
                       .Append(TaggedBlockBytes("vmsk", VectorMaskData()))
                       .Append(TaggedBlockBytes("SoCo", SolidColorData(12, 34, 56)))
                       .Get();
    ParsedLayers parsed;
    ASSERT_EQ(Read(LayerSectionContent(LayerInfoBytes({layer})), parsed), LayerSectionRead::kOk);
    ASSERT_EQ(parsed.layers.size(), 1u);
    const LayerRecord& record = parsed.layers[0];
    EXPECT_EQ(record.bounds.nTop, 1);
    EXPECT_EQ(record.bounds.nLeft, 2);
    EXPECT_EQ(record.bounds.nBottom, 2);
    EXPECT_EQ(record.bounds.nRight, 3);
    ASSERT_EQ(record.channels.size(), 4u);
    EXPECT_EQ(record.channels[0].nId, -1);
    EXPECT_EQ(record.channels[3].nId, 2);
    EXPECT_EQ(std::string(record.blendMode.data(), 4), "mul ");
    EXPECT_EQ(record.nOpacity, 128);
    EXPECT_TRUE(record.bClipped);
    EXPECT_FALSE(record.bVisible);
    EXPECT_TRUE(record.bIrrelevant);
    EXPECT_EQ(record.nFillOpacity, 77);
    // U+00E9 takes two bytes in UTF-8 and U+4E16 three, so the two units of "luni" become five
    // bytes.
    EXPECT_EQ(record.strName, "\xC3\xA9\xE4\xB8\x96") << "the Unicode name wins over the Pascal one";
    EXPECT_TRUE(record.userMask.bPresent);
    EXPECT_EQ(record.userMask.bounds.nBottom, 4);
    EXPECT_EQ(record.userMask.nDefaultColor, 255);
    EXPECT_TRUE(record.userMask.bRelativeToLayer);
    EXPECT_TRUE(record.userMask.bDisabled);
    EXPECT_FALSE(record.realUserMask.bPresent);

    const VectorMask& path = record.vectorMask;
    EXPECT_TRUE(path.bPresent);
    EXPECT_TRUE(path.bInverted);
    EXPECT_TRUE(path.bInitialFillAll);
    ASSERT_EQ(path.subpaths.size(), 1u);
    EXPECT_TRUE(path.subpaths[0].bClosed);
    EXPECT_EQ(path.subpaths[0].nOperation, 2);
    ASSERT_EQ(path.subpaths[0].knots.size(), 2u);
    EXPECT_EQ(path.subpaths[0].knots[0].before.nY, 0x00800000);
    EXPECT_EQ(path.subpaths[0].knots[0].anchor.nY, 0x01000000);
    EXPECT_EQ(path.subpaths[0].knots[0].after.nX, static_cast<std::int32_t>(0xFF000000));

    EXPECT_EQ(record.nFillKind, FillKind::kSolid);
    EXPECT_EQ(record.solidColor.nSpace, FillColorSpace::kRgb);
    EXPECT_EQ(record.solidColor.values[0], 12);
    EXPECT_EQ(record.solidColor.values[2], 56);

    // The channels' data follows the records, each where the one before ends.
    ASSERT_EQ(parsed.channelData[0].size(), 4u);
    // 3 is the compression code's two bytes and one pixel, so the next channel starts 3 further
    // on.
    EXPECT_EQ(parsed.channelData[0][0].nLength, 3u);
    EXPECT_EQ(parsed.channelData[0][1].nOffset, parsed.channelData[0][0].nOffset + 3);
}

TEST(ReadLayerSection, FindsARecordsBlocksWhateverTheirPadding)
{
    const Bytes fillOpacity = TaggedBlockBytes("iOpa", {77, 0, 0, 0});
    struct Case {
        const char* what;
        Bytes blocks;
        unsigned fillOpacity;
    };
    // A block's length doesn't tell how far it was padded, so the reader has to find the next
    // signature: directly behind 3 bytes, or 3 bytes behind a length of 1. In the last two cases
    // the block can't be used; the record still loads and the fill opacity stays at its default of
    // 255.
    const Case cases[] = {
        {"padded to 2", ByteWriter().Append(TaggedBlockBytes("xxxx", {1, 2, 3})).Append(fillOpacity).Get(), 77},
        {"odd length, no pad",
         ByteWriter().Text("8BIM").Text("xxxx").U32(3).Append({1, 2, 3}).Append(fillOpacity).Get(), 77},
        {"padded to 4", ByteWriter().Text("8BIM").Text("xxxx").U32(1).Append({1, 0, 0, 0}).Append(fillOpacity).Get(),
         77},
        {"a length past the extra data", ByteWriter().Text("8BIM").Text("iOpa").U32(400).U8(5).Get(), 255},
        {"no signature", ByteWriter().Text("8BIX").Text("iOpa").U32(4).Append({5, 0, 0, 0}).Get(), 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestLayer layer = OnePixelLayer();
        layer.blocks = c.blocks;
        ParsedLayers parsed;
        ASSERT_EQ(Read(LayerSectionContent(LayerInfoBytes({layer})), parsed), LayerSectionRead::kOk);
        EXPECT_EQ(parsed.layers[0].nFillOpacity, c.fillOpacity);
    }
}

TEST(ReadLayerSection, ReadsTheRealUserMaskBehindTheUserMask)
{
    TestLayer layer = OnePixelLayer();
    // Flag 0x10 announces parameters, and 0x03 says which: one byte of density and eight of
    // feather. These 10 bytes have to be stepped over before the real mask, or its flags would be
    // read from the middle of them. The real mask also has its own order, with flags and colour
    // ahead of the rectangle.
    layer.maskData = ByteWriter()
                         .U32(0)
                         .U32(0)
                         .U32(2)
                         .U32(2)
                         .U8(0)
                         .U8(0x10) // user mask with parameters
                         .U8(0x03)
                         .U8(200)
                         .Append(DoubleBytes(1.5)) // density and feather
                         .U8(0x02)
                         .U8(255)
                         .U32(1)
                         .U32(1)
                         .U32(3)
                         .U32(3) // real mask: disabled, white
                         .Get();
    ParsedLayers parsed;
    ASSERT_EQ(Read(LayerSectionContent(LayerInfoBytes({layer})), parsed), LayerSectionRead::kOk);
    const LayerRecord& record = parsed.layers[0];
    EXPECT_TRUE(record.userMask.bPresent);
    EXPECT_EQ(record.userMask.nDefaultColor, 0);
    EXPECT_TRUE(record.realUserMask.bPresent);
    EXPECT_TRUE(record.realUserMask.bDisabled);
    EXPECT_EQ(record.realUserMask.nDefaultColor, 255);
    EXPECT_EQ(record.realUserMask.bounds.nRight, 3);
}

TEST(ReadLayerSection, ReadsGroupsFromTheirDividers)
{
    TestLayer divider = OnePixelLayer();
    divider.channels.clear();
    // Section types are 1 for an open folder, 2 for a closed one and 3 for the divider that bounds
    // a group. Layers are stored from the bottom up, so a group's divider comes before its folder.
    divider.blocks = TaggedBlockBytes("lsct", ByteWriter().U32(3).Get());
    TestLayer group = divider;
    // The longer form of the block carries the group's blend mode. The test sets none on the
    // records, so "scrn" and "pass" have to come from here and from the "lsdk" block, which is
    // read in the same way.
    group.blocks = TaggedBlockBytes("lsct", ByteWriter().U32(1).Text("8BIM").Text("scrn").Get());
    TestLayer nested = divider;
    nested.blocks = TaggedBlockBytes("lsdk", ByteWriter().U32(2).Text("8BIM").Text("pass").U32(0).Get());
    ParsedLayers parsed;
    ASSERT_EQ(Read(LayerSectionContent(LayerInfoBytes({divider, OnePixelLayer(), group, nested})), parsed),
              LayerSectionRead::kOk);
    ASSERT_EQ(parsed.layers.size(), 4u);
    EXPECT_EQ(parsed.layers[0].nSection, LayerSection::kBoundingDivider);
    EXPECT_EQ(parsed.layers[1].nSection, LayerSection::kLayer);
    EXPECT_EQ(parsed.layers[2].nSection, LayerSection::kOpenFolder);
    EXPECT_EQ(std::string(parsed.layers[2].blendMode.data(), 4), "scrn");
    EXPECT_EQ(parsed.layers[3].nSection, LayerSection::kClosedFolder);
    EXPECT_EQ(std::string(parsed.layers[3].blendMode.data(), 4), "pass");
}

TEST(ReadLayerSection, FindsTheLayersOfDeepDocumentsInTheAdditionalInformation)
{
    struct Case {
        const char* what;
        Bytes content;
        std::size_t layers;
    };
    const Bytes info = LayerInfoBytes({OnePixelLayer(), OnePixelLayer()});
    const Bytes oddBlock = ByteWriter().Text("8BIM").Text("xxxx").U32(3).Repeat(9, 3).Get(); // no pad byte
    // Documents of 16 and 32 bits keep an empty layer info and put the layers into an "Lr16" or
    // "Lr32" block. The blocks in front are padded differently, so the search must not rely on one
    // alignment. Where both places hold layers, the result of 1 and not 2 or 3 shows that the
    // layer info wins and nothing is merged. Having no layers is a success.
    const Case cases[] = {
        {"Lr16 behind an empty layer info", LayerSectionContent({}, TaggedBlockBytes("Lr16", info)), 2},
        {"Lr32", LayerSectionContent({}, TaggedBlockBytes("Lr32", info)), 2},
        {"behind a block of odd length without its pad",
         LayerSectionContent({}, ByteWriter().Append(oddBlock).Append(TaggedBlockBytes("Lr16", info)).Get()), 2},
        {"behind a block padded to 4 bytes",
         LayerSectionContent(
             {},
             ByteWriter().Append(TaggedBlockBytes("xxxx", {1, 2})).U16(0).Append(TaggedBlockBytes("Lr16", info)).Get()),
         2},
        {"the layer info's own layers come first",
         LayerSectionContent(LayerInfoBytes({OnePixelLayer()}), TaggedBlockBytes("Lr16", info)), 1},
        {"no layers anywhere", LayerSectionContent({}, TaggedBlockBytes("Patt", {0, 0})), 0},
        {"an empty section", {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ParsedLayers parsed;
        EXPECT_EQ(Read(c.content, parsed), LayerSectionRead::kOk);
        EXPECT_EQ(parsed.layers.size(), c.layers);
    }
}

TEST(ReadLayerSection, NotesANegativeCountAndTheGlobalMask)
{
    ByteWriter content;
    // The true stores the layer count as -1. The sign only says that the merged image's first
    // alpha channel holds its transparency; the number of layers is still 1.
    content.Append(SectionBytes(LayerInfoBytes({OnePixelLayer()}, true)));
    // A colour space of 0, four components 1 to 4, the opacity, the kind and three filler bytes.
    content.Append(SectionBytes(ByteWriter().U16(0).U16(1).U16(2).U16(3).U16(4).U16(50).U8(128).Repeat(0, 3).Get()));
    ParsedLayers parsed;
    ASSERT_EQ(Read(content.Get(), parsed), LayerSectionRead::kOk);
    EXPECT_EQ(parsed.layers.size(), 1u);
    EXPECT_TRUE(parsed.bMergedAlphaFirst);
    EXPECT_TRUE(parsed.globalMask.bPresent);
    EXPECT_EQ(parsed.globalMask.nComponents[3], 4);
    EXPECT_EQ(parsed.globalMask.nOpacity, 50);
    EXPECT_EQ(parsed.globalMask.nKind, 128);
}

TEST(ReadLayerSection, RefusesSectionsThatCannotHoldTheirLayers)
{
    const Bytes good = LayerSectionContent(LayerInfoBytes({OnePixelLayer()}));
    // Offsets inside the section content: the layer info's length, its count,
    // the first record's channel count and extra data length.
    constexpr std::size_t kCount = 4;
    // Behind the two-byte count a record opens with 16 bytes of bounds, which gives 4 + 2 + 16 =
    // 22.
    constexpr std::size_t kChannelCount = kCount + 2 + 16;
    constexpr std::size_t kFirstChannelLength = kChannelCount + 2 + 2;
    // Skips the channel count, four channel entries of 6 bytes and 12 bytes from the blend
    // signature to the filler: 22 + 2 + 24 + 12 = 60. The 4 has to follow the number of channels
    // in OnePixelLayer.
    constexpr std::size_t kExtraLength = kChannelCount + 2 + 4 * 6 + 12;
    struct Case {
        const char* what;
        Bytes content;
        LayerSectionRead result;
    };
    // Each case damages one field of a section that is otherwise good. 0x8000 is -32768, whose
    // magnitude no longer fits 16 signed bits. 57 channels are kMalformed because they break the
    // format's limit of 56, whatever the bytes could hold; the other cases promise more than is
    // there and are kTruncated.
    const Case cases[] = {
        {"more layers than the bytes hold", Patched(good, kCount, {0x7F, 0xFF}), LayerSectionRead::kTruncated},
        {"more layers, counted negative", Patched(good, kCount, {0x80, 0x00}), LayerSectionRead::kTruncated},
        {"more than 56 channels", Patched(good, kChannelCount, {0, 57}), LayerSectionRead::kMalformed},
        {"a channel longer than the layer info", Patched(good, kFirstChannelLength, {0x7F, 0xFF, 0xFF, 0xFF}),
         LayerSectionRead::kTruncated},
        {"extra data past the layer info", Patched(good, kExtraLength, {0x00, 0x10, 0x00, 0x00}),
         LayerSectionRead::kTruncated},
        {"layer info longer than the section", Patched(good, 0, {0x00, 0x10, 0x00, 0x00}),
         LayerSectionRead::kTruncated},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ParsedLayers parsed;
        EXPECT_EQ(Read(c.content, parsed), c.result);
    }
}

TEST(ReadLayerSection, RefusesEveryCutOfASection)
{
    TestLayer layer = OnePixelLayer();
    layer.blocks = ByteWriter()
                       .Append(TaggedBlockBytes("vmsk", VectorMaskData()))
                       .Append(TaggedBlockBytes("SoCo", SolidColorData(1, 2, 3)))
                       .Get();
    const Bytes section = SectionBytes(LayerSectionContent(LayerInfoBytes({layer, layer})));
    // Stops before the full length, the one prefix that has to succeed. Length 0 is included: a
    // stream without even a section length is refused, unlike a section that states a length of 0.
    // Two layers with blocks let the cuts fall inside a record, between records and in the channel
    // data.
    for (std::size_t length = 0; length < section.size(); ++length) {
        StageStream stream = StreamOf(Prefix(section, length));
        ParsedLayers parsed;
        EXPECT_NE(ReadLayerSection(stream.get(), false, parsed), LayerSectionRead::kOk) << "cut at " << length;
    }
}

TEST(ReadLayerSection, ReadsWideLengthsOfTheLargeDocumentFormat)
{
    // Channel lengths and the section lengths take 8 bytes; so does the
    // length of an Lr16 block.
    ByteWriter record;
    // One pixel, one channel with ID 0 and its length of 3 in eight bytes. Each wide length is
    // written as a high half of 0 and a low half, so a reader that took only four bytes would see
    // 0.
    record.U32(0).U32(0).U32(1).U32(1).U16(1).U16(0).U32(0).U32(3);
    record.Text("8BIM").Text("norm").U8(255).U8(0).U8(0).U8(0);
    // The extra data keeps its four-byte length even in this format. Inside are an empty mask,
    // empty blending ranges and the name.
    record.Append(SectionBytes(ByteWriter().U32(0).U32(0).Append(PascalName("L")).Get()));
    ByteWriter info;
    // One layer, its record, then the channel's 3 bytes: compression code 0 and the pixel 9.
    info.U16(1).Append(record.Get()).U16(0).U8(9);
    ByteWriter content;
    content.U32(0).U32(0).U32(0); // empty layer info (8 bytes), empty global mask
    // The "8B64" signature has to be accepted beside "8BIM", and the length behind the key takes
    // eight bytes.
    content.Text("8B64").Text("Lr16").U32(0).U32(static_cast<std::uint32_t>(info.Size())).Append(info.Get());
    ByteWriter section;
    section.U32(0).U32(static_cast<std::uint32_t>(content.Size())).Append(content.Get());
    StageStream stream = StreamOf(section.Get());
    ParsedLayers parsed;
    ASSERT_EQ(ReadLayerSection(stream.get(), true, parsed), LayerSectionRead::kOk);
    ASSERT_EQ(parsed.layers.size(), 1u);
    EXPECT_EQ(parsed.channelData[0][0].nLength, 3u);
    EXPECT_EQ(parsed.layers[0].strName, "L");
}

} // namespace
