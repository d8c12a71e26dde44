/*
 * Builds small PSD files in memory, loads them through a temporary file and checks whether the
 * picture came from the layers or from the merged image data. The image data of the layered files
 * is mostly a white placeholder and the layers have other colours, so the pixels as well as
 * m_bBuiltFromLayers can tell the two sources apart. The tests cover when layers are used, when
 * the load turns to the image data instead, whether layers draw the same picture as an equal
 * composite, and what a second load into the same document changes or keeps.
 */
#include "psd/LoadResult.h"
#include "psd/PsdDocument.h"
#include "tests/support/BitmapPixels.h"
#include "tests/support/LayerBuilder.h"
#include "tests/support/TempFile.h"

#include <gtest/gtest.h>

namespace {

// A 2 x 1 RGB document whose image data is the white placeholder.
PsdFile PlaceholderDocument(const Bytes& layerSection, bool realComposite)
{
    PsdFile file;
    // The sizes go in as rows, then columns: one row of two pixels. Tests that need another size
    // replace the header afterwards.
    file.header = HeaderBytes(3, 1, 2, 8, 3);
    file.resources = VersionInfoResource(realComposite);
    file.layers = layerSection;
    // Three channels of two one-byte samples make 6 bytes.
    file.imageData = RawImageData(Bytes(6, 255));
    return file;
}

// An opaque red layer that covers the 2 x 1 document. Channel -1 is the opacity and 0 to 2 are
// red, green and blue, so both pixels are 255, 0, 0.
TestLayer RedLayer()
{
    TestLayer layer;
    layer.bottom = 1;
    layer.right = 2;
    layer.channels = {
        {-1, RawChannel({255, 255})}, {0, RawChannel({255, 255})}, {1, RawChannel({0, 0})}, {2, RawChannel({0, 0})}};
    return layer;
}

int Load(CPsdDocument& document, const PsdFile& file)
{
    // The temporary file object ends with this function, so the tests look at the document after
    // it is gone.
    TempFile temp(file.Build());
    return document.Load(temp.WidePath());
}

TEST(LayerRoad, ShowsThePlaceholderWhenTheLayersCannotBeDrawn)
{
    TestLayer damaged = RedLayer();
    // The opacity comes first in the list, so index 1 is the red plane. Its data starts with a
    // 16-bit compression code, here 7.
    damaged.channels[1].data = ByteWriter().U16(7).Append({1, 2}).Get();
    TestLayer huge = RedLayer();
    // The rectangle now declares 400 million pixels, while each channel still carries two samples.
    huge.bottom = 20000;
    huge.right = 20000;
    struct Case {
        const char* what;
        Bytes layers;
    };
    const Case cases[] = {
        {"no layers", {}},
        {"a layer count past the section", LayerSectionContent(ByteWriter().U16(40).Get())},
        {"a channel of unknown compression", LayerSectionContent(LayerInfoBytes({damaged}))},
        {"a large layer of a few bytes", LayerSectionContent(LayerInfoBytes({huge}))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CPsdDocument document;
        // Layers that cannot be drawn do not fail the load, because the image data can still be
        // shown.
        EXPECT_EQ(Load(document, PlaceholderDocument(c.layers, false)), LoadResult::kOk);
        EXPECT_FALSE(document.m_bBuiltFromLayers);
        EXPECT_EQ(document.m_nHasRealMergedData, 0);
    }
}

TEST(LayerRoad, LoadsARealCompositeAsBefore)
{
    for (const bool withVersionInfo : {true, false}) {
        SCOPED_TRACE(withVersionInfo ? "resource 1057 says the composite is real" : "no resource 1057");
        PsdFile file = PlaceholderDocument(LayerSectionContent(LayerInfoBytes({RedLayer()})), true);
        if (!withVersionInfo)
            file.resources.clear();
        CPsdDocument document;
        EXPECT_EQ(Load(document, file), LoadResult::kOk);
        EXPECT_FALSE(document.m_bBuiltFromLayers);
        // The field has three states: 1 and 0 repeat what the resource says, and -1 means there
        // was no such resource. With -1 the composite is shown too, although the layer could be
        // drawn.
        EXPECT_EQ(document.m_nHasRealMergedData, withVersionInfo ? 1 : -1);
    }
}

// A document of the mode and depth whose one opaque layer covers it, its
// colour channels given as planes of 2 x 1 samples.
PsdFile OneLayerDocument(int mode, int depth, const std::vector<Bytes>& planes, bool zip)
{
    TestLayer layer;
    layer.bottom = 1;
    layer.right = 2;
    // Two samples to a row: 2 bytes at 8 bits, 4 at 16.
    const std::size_t rowBytes = static_cast<std::size_t>(2 * depth / 8);
    const Bytes opaque = depth == 8 ? Bytes{255, 255} : Bytes{255, 255, 255, 255};
    // As a row has two samples, rowBytes / 2 is the size of one: 1 or 2 bytes. Without ZIP the
    // opacity is raw while the colours below are run-length, so one layer mixes two compressions.
    layer.channels.push_back({-1, zip ? ZipChannel(opaque, rowBytes, true, rowBytes / 2) : RawChannel(opaque)});
    for (std::size_t c = 0; c < planes.size(); ++c) {
        const Bytes data = zip ? ZipChannel(planes[c], rowBytes, true, rowBytes / 2) : RleChannel(planes[c], rowBytes);
        layer.channels.push_back({static_cast<int>(c), data});
    }
    PsdFile file;
    // The header counts the colour planes only; the layer's opacity channel is not among them.
    file.header = HeaderBytes(static_cast<int>(planes.size()), 1, 2, depth, mode);
    file.resources = VersionInfoResource(false);
    const Bytes info = LayerInfoBytes({layer});
    // Deeper documents keep their layers in an Lr16 block.
    file.layers = depth == 8 ? LayerSectionContent(info) : LayerSectionContent({}, TaggedBlockBytes("Lr16", info));
    // One row of 255 for each plane, 16 bytes for CMYK at 16 bits. That is white in each mode used
    // here, so a picture drawn from it would not match the twin.
    file.imageData = RawImageData(Bytes(planes.size() * rowBytes, 255));
    return file;
}

// The same picture stored as a real composite, without layers.
PsdFile CompositeTwin(int mode, int depth, const std::vector<Bytes>& planes)
{
    PsdFile file;
    file.header = HeaderBytes(static_cast<int>(planes.size()), 1, 2, depth, mode);
    // The image data holds whole planes one after the other, not samples interleaved by pixel.
    ByteWriter data;
    for (const Bytes& plane : planes)
        data.Append(plane);
    file.imageData = RawImageData(data.Get());
    return file;
}

TEST(LayerRoad, DrawsADocumentWithoutCompositeAsItsCompositeWouldShow)
{
    struct Case {
        const char* what;
        int mode;
        int depth;
        std::vector<Bytes> planes;
        bool zip;
    };
    // Samples of 16 bits are written high byte first, so 0x80, 0 is 0x8000. CMYK samples are
    // inverted: 255 is no ink and 0 is full ink, which makes the black plane {255, 0} a white
    // pixel followed by a black one.
    const Case cases[] = {
        {"RGB, 8 bits, run-length", 3, 8, {{255, 0}, {0, 128}, {0, 255}}, false},
        {"RGB, 8 bits, ZIP with prediction", 3, 8, {{255, 0}, {0, 128}, {0, 255}}, true},
        {"RGB, 16 bits in Lr16", 3, 16, {{0xFF, 0xFF, 0, 0}, {0, 0, 0x80, 0}, {0, 0, 0xFF, 0xFF}}, true},
        {"gray, 8 bits", 1, 8, {{0, 200}}, false},
        {"gray, 16 bits", 1, 16, {{0x40, 0, 0xFF, 0xFF}}, false},
        {"CMYK, 8 bits: no ink and full black", 4, 8, {{255, 255}, {255, 255}, {255, 255}, {255, 0}}, false},
        {"CMYK, 16 bits",
         4,
         16,
         {{0xFF, 0xFF, 0x80, 0}, {0xFF, 0xFF, 0, 0}, {0xFF, 0xFF, 0x10, 0}, {0, 0, 0xFF, 0xFF}},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CPsdDocument layered;
        ASSERT_EQ(Load(layered, OneLayerDocument(c.mode, c.depth, c.planes, c.zip)), LoadResult::kOk);
        EXPECT_TRUE(layered.m_bBuiltFromLayers);
        CPsdDocument composite;
        ASSERT_EQ(Load(composite, CompositeTwin(c.mode, c.depth, c.planes)), LoadResult::kOk);
        EXPECT_EQ(BitmapPixels(layered.m_hBitmap), BitmapPixels(composite.m_hBitmap));
    }
    // The formula's own check of one case: red and a blue-green.
    CPsdDocument document;
    ASSERT_EQ(Load(document, OneLayerDocument(3, 8, {{255, 0}, {0, 128}, {0, 255}}, false)), LoadResult::kOk);
    // The comparison above would miss an error that both ways of loading share, so these colours
    // are fixed. Each pixel takes one column of the planes: 255, 0, 0 and then 0, 128, 255.
    EXPECT_EQ(BitmapPixels(document.m_hBitmap), (std::vector<COLORREF>{RGB(255, 0, 0), RGB(0, 128, 255)}));
}

TEST(LayerRoad, FillsAPatternLayerWithTheDocumentsPattern)
{
    // A 2 x 1 pattern, red then blue, under a pattern fill layer that covers
    // a 4 x 1 document; a pattern of another mode or id is not used.
    TestLayer fill;
    fill.flags = 0x18;
    // The layer is given no rectangle and no channels, so its colours can come only from the
    // pattern that this block names.
    fill.blocks = TaggedBlockBytes("PtFl", PatternFillData(u"the-id"));
    // A wrong choice would show: the first pattern is green, and the second has the right id but
    // is a black one in gray mode.
    const Bytes patterns = ByteWriter()
                               .Append(PatternBytes("other-id", 3, 1, 1, {{0}, {255}, {0}}))
                               .Append(PatternBytes("the-id", 1, 1, 1, {{0}}))
                               .Append(PatternBytes("the-id", 3, 2, 1, {{255, 0}, {0, 0}, {0, 255}}))
                               .Get();
    PsdFile file;
    file.header = HeaderBytes(3, 1, 4, 8, 3);
    file.resources = VersionInfoResource(false);
    file.layers = LayerSectionContent(LayerInfoBytes({fill}), TaggedBlockBytes("Patt", patterns));
    file.imageData = RawImageData(Bytes(12, 255));
    CPsdDocument document;
    ASSERT_EQ(Load(document, file), LoadResult::kOk);
    EXPECT_TRUE(document.m_bBuiltFromLayers);
    const COLORREF red = RGB(255, 0, 0);
    const COLORREF blue = RGB(0, 0, 255);
    // The pattern repeats every two pixels, so the third pixel takes its first column again.
    EXPECT_EQ(BitmapPixels(document.m_hBitmap), (std::vector<COLORREF>{red, blue, red, blue}));
}

TEST(LayerRoad, LeavesToTheImageDataWhatItsBytesCannotVouchFor)
{
    // A document of 20000 x 20000 pixels in a few hundred bytes: the size of
    // its placeholder cannot vouch for the picture's, so the image data
    // stage answers as it did before the layers were read.
    struct Case {
        const char* what;
        Bytes imageData;
        int result;
    };
    // The first two bytes are the compression code and 64 zero bytes follow. For run-length the
    // row lengths alone would need 3 * 20000 * 2 = 120000 bytes, so the data ends inside them. The
    // four results differ, which shows that the answer depends on the image data.
    const Case cases[] = {
        {"ZIP placeholder", ByteWriter().U16(2).Repeat(0, 64).Get(), LoadResult::kZipCompression},
        {"ZIP with prediction", ByteWriter().U16(3).Repeat(0, 64).Get(), LoadResult::kZipPredictionCompression},
        {"unknown compression", ByteWriter().U16(9).Repeat(0, 64).Get(), LoadResult::kUnknownCompression},
        {"run-length, cut short", ByteWriter().U16(1).Repeat(0, 64).Get(), LoadResult::kTruncatedImageData},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PsdFile file = PlaceholderDocument(LayerSectionContent(LayerInfoBytes({RedLayer()})), false);
        file.header = HeaderBytes(3, 20000, 20000, 8, 3);
        file.imageData = c.imageData;
        CPsdDocument document;
        EXPECT_EQ(Load(document, file), c.result);
        EXPECT_FALSE(document.m_bBuiltFromLayers);
    }
}

TEST(LayerRoad, ChoosesItsRoadAsTheDocumentIsTold)
{
    struct Case {
        const char* what;
        CPsdDocument::LayerRoad road;
        bool realComposite;
        bool fromLayers;
    };
    // Each setting is tried against the file that would otherwise lead the other way: a real
    // composite for kAlways, a placeholder with a drawable layer for kNever.
    const Case cases[] = {
        {"always, with a real composite", CPsdDocument::LayerRoad::kAlways, true, true},
        {"never, without one", CPsdDocument::LayerRoad::kNever, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CPsdDocument document;
        // The choice has to be set before Load, which acts on it.
        document.m_layerRoad = c.road;
        const PsdFile file = PlaceholderDocument(LayerSectionContent(LayerInfoBytes({RedLayer()})), c.realComposite);
        ASSERT_EQ(Load(document, file), LoadResult::kOk);
        EXPECT_EQ(document.m_bBuiltFromLayers, c.fromLayers);
        EXPECT_EQ(BitmapPixels(document.m_hBitmap)[0], c.fromLayers ? RGB(255, 0, 0) : RGB(255, 255, 255));
    }
}

TEST(LayerRoad, ALaterLoadForgetsThatTheLastPictureCameFromLayers)
{
    CPsdDocument document;
    ASSERT_EQ(Load(document, PlaceholderDocument(LayerSectionContent(LayerInfoBytes({RedLayer()})), false)),
              LoadResult::kOk);
    EXPECT_TRUE(document.m_bBuiltFromLayers);
    PsdFile plain = PlaceholderDocument({}, true);
    // The first file had a version resource and this one has none, so a value left over from the
    // first load would differ from the -1 expected below.
    plain.resources.clear();
    ASSERT_EQ(Load(document, plain), LoadResult::kOk);
    EXPECT_FALSE(document.m_bBuiltFromLayers);
    EXPECT_EQ(document.m_nHasRealMergedData, -1);
}

TEST(LayerRoad, RefusesLayersBeyondTheMemoryLimitWhileTheEarlierPictureStays)
{
    CPsdDocument document;
    ASSERT_EQ(Load(document, PlaceholderDocument({}, true)), LoadResult::kOk);
    // Kept only to compare addresses after the refused load; the document still owns the picture.
    const pixels::Picture* earlier = document.m_hBitmap.get();
    // A 1000 x 1000 document: its bitmap alone is 3 MB. Its run-length
    // placeholder holds as few bytes as such data can.
    PsdFile large = PlaceholderDocument(LayerSectionContent(LayerInfoBytes({RedLayer()})), false);
    large.header = HeaderBytes(3, 1000, 1000, 8, 3);
    // Two bytes of length for each of 3000 rows make 6000. A two-byte run covers at most 128
    // samples, so 3000000 samples need 23438 runs, or 46876 bytes. With less, the data could be
    // refused as truncated before the limit matters.
    large.imageData = ByteWriter().U16(1).Repeat(0, 3 * 1000 * 2 + (3 * 1000 * 1000 + 127) / 128 * 2).Get();
    // The limit is lowered only now, after the earlier picture has loaded. At 1048576 bytes it is
    // below the 3000000 that the new bitmap needs.
    document.m_loadOptions.nMemoryLimit = 1u << 20;
    EXPECT_EQ(Load(document, large), LoadResult::kImageDataFailed);
    EXPECT_EQ(document.m_loadFailure.nLimitBytes, 1u << 20);
    EXPECT_GE(document.m_loadFailure.nNeedBytes, 3000000u) << "the display bitmap at least";
    EXPECT_EQ(document.m_hBitmap.get(), earlier);
}

} // namespace
