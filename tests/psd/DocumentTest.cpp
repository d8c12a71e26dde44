/*
 * Loads whole files, built in memory or taken from a corpus, through CPsdDocument::Load and checks
 * the result code and what the document holds afterwards. Load works through header, colour mode
 * data, resources, layer section and image data in that order, and each stage stores its results
 * as it goes. A failure therefore leaves the earlier stages' new values beside older ones from a
 * previous load, and several tests reuse one document to pin down which values survive.
 */
#include "platform/core/gdi.h"
#include "psd/LoadResult.h"
#include "psd/PsdDocument.h"
#include "tests/support/TempFile.h"

#include <fstream>
#include <gtest/gtest.h>
#include <list>
#include <sstream>
#include <string>
#include <tuple>

namespace {

using Names = std::list<std::string>;

// The order matches the arguments of HeaderBytes, so HeaderBytes(1, 1, 2, 8, 2) is expected back
// as (1, 1, 2, 8, 2).
auto Fields(const PsdHeader& h)
{
    return std::make_tuple(h.nChannels, h.nHeight, h.nWidth, h.nDepth, h.nColorMode);
}

// The reader's stages all passed and the image data stage had the last word,
// whatever it said.
bool ReachedImageData(int code)
{
    // Relies on the order of the codes: kImageDataFailed and everything below it belong to the
    // image data stage. A new code for an earlier stage has to lie above it, or these tests would
    // take that failure for a pass.
    return code == LoadResult::kOk || code <= LoadResult::kImageDataFailed;
}

int LoadBytes(CPsdDocument& document, const Bytes& bytes)
{
    TempFile file(bytes);
    return document.Load(file.WidePath());
}

Bytes Palette()
{
    Bytes bytes(768);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 7);
    return bytes;
}

// Each name is a length byte and its characters, so "Alpha" becomes 5 and five letters. A name
// must stay below 256 bytes for its length to fit.
Bytes NameData(std::initializer_list<std::string> names)
{
    ByteWriter w;
    for (const std::string& name : names)
        w.U8(static_cast<unsigned>(name.size())).Text(name);
    return w.Get();
}

// An indexed 2 x 1 picture with a palette, a resolution, a colour count,
// one alpha channel name and the rights mark.
Bytes IndexedFile()
{
    PsdFile file;
    file.header = HeaderBytes(1, 1, 2, 8, 2);
    file.colorModeData = Palette();
    // Numbers in resources are big-endian: {0, 200} is the colour count 200 that later tests look
    // for, and it stays below the 256 entries of the palette.
    file.resources = ByteWriter()
                         .Append(ResolutionResource(72, 96))
                         .Append(ResourceBlockBytes(1046, {0, 200}))
                         .Append(ResourceBlockBytes(1006, NameData({"Alpha"})))
                         .Append(ResourceBlockBytes(1034, {1, 0}))
                         .Get();
    file.imageData = RawImageData({0, 1});
    return file.Build();
}

TEST(PsdDocument, StartsWithNothingRead)
{
    CPsdDocument document;
    EXPECT_EQ(document.m_hBitmap.get(), nullptr);
    // -1 stands for "never read" and differs from a length of 0, which a file without colour mode
    // data leaves behind.
    EXPECT_EQ(Fields(document.m_header), std::make_tuple(-1, -1, -1, -1, -1));
    EXPECT_EQ(document.m_colorModeData.nLength, -1);
    EXPECT_EQ(document.m_colorModeData.pData, nullptr);
    EXPECT_EQ(document.m_nColorCount, -1);
    EXPECT_EQ(document.m_nGlobalAngle, 30);
    EXPECT_EQ(document.m_displayInfo.nPadding, 48);
    EXPECT_EQ(document.m_resourceBlock.nSectionLength, -1);
    EXPECT_FALSE(document.m_bResolutionInfoLoaded);
    EXPECT_TRUE(document.m_alphaChannelNames.empty());

    EXPECT_EQ(document.TakeBitmap(), nullptr);
    EXPECT_TRUE(document.m_bBitmapTaken);
}

TEST(PsdDocument, ReportsTheStageThatFailed)
{
    const PsdFile good;
    struct Case {
        const char* what;
        Bytes bytes;
        int code;
    };
    // Each case passes the stages before the one it names. 25 bytes are one short of the header's
    // 26. The 100-byte file is 26 + 4 + 70. The resource section of 6 bytes ends right after the
    // block's signature and ID, before its name and size. 0xFFFFFF00 read as a signed length is
    // -256.
    const Case cases[] = {
        {"empty file", {}, LoadResult::kBadHeader},
        {"25 bytes", Prefix(good.Build(), 25), LoadResult::kBadHeader},
        {"not a PSD file", Patched(good.Build(), 0, {'G', 'I', 'F', '8'}), LoadResult::kBadHeader},
        {"100-byte file claiming 2 GiB of colour mode data",
         ByteWriter().Append(good.header).U32(0x7FFFFFFF).Repeat(0, 70).Get(), LoadResult::kBadColorModeData},
        {"resources that do not add up",
         ByteWriter().Append(good.header).U32(0).U32(6).Text("8BIM").U16(1046).U32(0).Get(),
         LoadResult::kBadImageResources},
        {"layer section reaching back before the file",
         ByteWriter().Append(good.header).U32(0).U32(0).U32(0xFFFFFF00).Append(good.imageData).Get(),
         LoadResult::kBadLayerSection},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CPsdDocument document;
        EXPECT_EQ(LoadBytes(document, c.bytes), c.code);
    }
}

TEST(PsdDocument, HandsACutOffFileOnToTheImageData)
{
    // Lengths cut off by the end of the file ask for nothing, so the reader
    // stages pass and the image data stage finds nothing to decode.
    const Bytes file = IndexedFile();
    const Bytes header = HeaderBytes(3, 1, 1, 8, 3);
    struct Case {
        const char* what;
        Bytes bytes;
    };
    // The palette case keeps 300 of the 768 bytes. The skipped resource fills its section of 40
    // exactly, 12 bytes of block header and 28 of data, but only 10 data bytes are there.
    const Case cases[] = {
        {"header only", header},
        {"inside the colour mode data length", ByteWriter().Append(header).U16(0).Get()},
        {"inside the palette", Prefix(file, 26 + 4 + 300)},
        {"inside a skipped resource",
         ByteWriter().Append(header).U32(0).U32(40).Append(ResourceBlockDeclaring(2000, 28, Bytes(10, 1))).Get()},
        {"inside the layer section length", ByteWriter().Append(header).U32(0).U32(0).U8(0).Get()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CPsdDocument document;
        EXPECT_TRUE(ReachedImageData(LoadBytes(document, c.bytes)));
    }
}

TEST(PsdDocument, MissingFileChangesNothing)
{
    CPsdDocument document;
    ASSERT_TRUE(ReachedImageData(LoadBytes(document, IndexedFile())));
    // Kept to compare addresses: the same pointer after the failed load shows that the palette was
    // neither freed nor read anew.
    const BYTE* palette = document.m_colorModeData.pData;

    EXPECT_EQ(document.Load(CString(u"/nonexistent-folder/missing.psd")), LoadResult::kCannotOpen);
    EXPECT_EQ(Fields(document.m_header), std::make_tuple(1, 1, 2, 8, 2));
    EXPECT_EQ(document.m_colorModeData.nLength, 768);
    EXPECT_EQ(document.m_colorModeData.pData, palette);
    EXPECT_EQ(document.m_nColorCount, 200);
    EXPECT_EQ(document.m_alphaChannelNames, (Names{"Alpha"}));

    CPsdDocument fresh;
    EXPECT_EQ(fresh.Load(CString(u"")), LoadResult::kCannotOpen);
    EXPECT_EQ(Fields(fresh.m_header), std::make_tuple(-1, -1, -1, -1, -1));
    EXPECT_EQ(fresh.m_colorModeData.nLength, -1);
}

TEST(PsdDocument, LaterLoadsOverwriteOnlyWhatTheirFilesSupply)
{
    CPsdDocument document;
    ASSERT_TRUE(ReachedImageData(LoadBytes(document, IndexedFile())));
    EXPECT_EQ(Bytes(document.m_colorModeData.pData, document.m_colorModeData.pData + 768), Palette());
    EXPECT_EQ(document.m_resolution.nHRes, 72);
    EXPECT_EQ(document.m_resolution.nVRes, 96);

    // A bad header stops the load before anything is written.
    EXPECT_EQ(LoadBytes(document, Patched(IndexedFile(), 4, {0, 2})), LoadResult::kBadHeader);
    EXPECT_EQ(Fields(document.m_header), std::make_tuple(1, 1, 2, 8, 2));
    ASSERT_EQ(document.m_colorModeData.nLength, 768);
    EXPECT_EQ(Bytes(document.m_colorModeData.pData, document.m_colorModeData.pData + 768), Palette());

    // An RGB file without those resources: the header and the colour mode
    // data are replaced, the first file's resources and names stay.
    PsdFile rgb;
    rgb.header = HeaderBytes(3, 2, 1, 8, 3);
    rgb.resources = ResourceBlockBytes(1037, U32Bytes(120));
    rgb.imageData = RawImageData(Bytes(6, 0));
    ASSERT_TRUE(ReachedImageData(LoadBytes(document, rgb.Build())));
    EXPECT_EQ(Fields(document.m_header), std::make_tuple(3, 2, 1, 8, 3));
    EXPECT_EQ(document.m_colorModeData.nLength, 0);
    EXPECT_EQ(document.m_colorModeData.pData, nullptr);
    EXPECT_EQ(document.m_nGlobalAngle, 120);
    EXPECT_TRUE(document.m_bResolutionInfoLoaded);
    EXPECT_EQ(document.m_resolution.nHRes, 72);
    EXPECT_EQ(document.m_nColorCount, 200);
    EXPECT_TRUE(document.m_bRightsMarked);
    EXPECT_EQ(document.m_alphaChannelNames, (Names{"Alpha"}));

    // New names replace the old ones, even where a load fails later on.
    const Bytes badLayers = ByteWriter()
                                .Append(rgb.header)
                                .U32(0)
                                .Append(SectionBytes(ResourceBlockBytes(1006, NameData({"Red", "Cut"}))))
                                .U32(0x80000000)
                                .Get();
    EXPECT_EQ(LoadBytes(document, badLayers), LoadResult::kBadLayerSection);
    EXPECT_EQ(document.m_alphaChannelNames, (Names{"Red", "Cut"}));
}

TEST(PsdDocument, ColourModeDataRefusedKeepsTheNewHeaderAndLength)
{
    CPsdDocument document;
    ASSERT_TRUE(ReachedImageData(LoadBytes(document, IndexedFile())));
    // The header and the length are stored before the data is refused, and the first file's
    // palette is gone by then. After kBadColorModeData a large nLength thus goes with a null
    // pData, so code that uses the data must test the pointer and not the length.
    const Bytes file = ByteWriter().Append(HeaderBytes(3, 4, 4, 16, 3)).U32(0x7FFFFFFF).Repeat(0, 70).Get();
    EXPECT_EQ(LoadBytes(document, file), LoadResult::kBadColorModeData);
    EXPECT_EQ(Fields(document.m_header), std::make_tuple(3, 4, 4, 16, 3));
    EXPECT_EQ(document.m_colorModeData.nLength, 0x7FFFFFFF);
    EXPECT_EQ(document.m_colorModeData.pData, nullptr);
}

TEST(PsdDocument, ReleasesItsBitmapTakenOrNot)
{
    // The sanitizer build reports a bitmap the document did not release.
    for (const bool take : {false, true}) {
        CPsdDocument document;
        document.m_hBitmap = pixels::MakeRgbPicture(2, 2, pixels::PictureStart::kWhite);
        if (take) {
            // Taking hands out the handle but not the ownership: the document still deletes the
            // bitmap when it is destroyed, so the caller must not.
            EXPECT_EQ(document.TakeBitmap(), document.m_hBitmap.get());
        }
    }
}

// Real files: the reader stages give the expected code for the files they
// refuse and pass every other file on to the image data stage.
TEST(PsdDocument, ReaderStagesOnTheCorpus)
{
    const std::string corpus = QUARNEL_CORPUS_DIR;
    std::ifstream table(corpus + "/expected.tsv");
    if (!table.is_open())
        GTEST_SKIP() << "no corpus at " << corpus;
    std::string line;
    int files = 0;
    while (std::getline(table, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        std::string path;
        int expected = 0;
        // Reads up to the tab, so a path may contain spaces; the expected code follows it.
        std::getline(fields, path, '\t');
        fields >> expected;
        SCOPED_TRACE(path);
        CPsdDocument document;
        const int code = document.Load(CString::FromUtf8(corpus + "/" + path));
        // The reader stages' codes form one range from kBadLayerSection up to kCannotOpen, and
        // only these are compared exactly. For other expected codes it is enough that the image
        // data stage was reached.
        if (expected >= LoadResult::kBadLayerSection && expected <= LoadResult::kCannotOpen) {
            EXPECT_EQ(code, expected);
        } else {
            EXPECT_TRUE(ReachedImageData(code)) << code;
        }
        ++files;
    }
    // Without this, a table that holds only comments would pass with nothing tested.
    EXPECT_GT(files, 0);
}

} // namespace
