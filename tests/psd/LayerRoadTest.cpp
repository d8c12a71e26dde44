#include "psd/LoadResult.h"
#include "psd/PsdDocument.h"
#include "tests/support/LayerBuilder.h"
#include "tests/support/TempFile.h"

#include <gtest/gtest.h>

namespace {

// A 2 x 1 RGB document whose image data is the white placeholder.
PsdFile PlaceholderDocument(const Bytes& layerSection, bool realComposite)
{
    PsdFile file;
    file.header = HeaderBytes(3, 1, 2, 8, 3);
    file.resources = VersionInfoResource(realComposite);
    file.layers = layerSection;
    file.imageData = RawImageData(Bytes(6, 255));
    return file;
}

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
    TempFile temp(file.Build());
    return document.Load(temp.WidePath());
}

TEST(LayerRoad, ShowsThePlaceholderWhenTheLayersCannotBeDrawn)
{
    TestLayer damaged = RedLayer();
    damaged.channels[1].data = ByteWriter().U16(7).Append({1, 2}).Get();
    struct Case {
        const char* what;
        Bytes layers;
    };
    const Case cases[] = {
        {"no layers", {}},
        {"a layer count past the section", LayerSectionContent(ByteWriter().U16(40).Get())},
        {"a channel of unknown compression", LayerSectionContent(LayerInfoBytes({damaged}))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CPsdDocument document;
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
        EXPECT_EQ(document.m_nHasRealMergedData, withVersionInfo ? 1 : -1);
    }
}

} // namespace
