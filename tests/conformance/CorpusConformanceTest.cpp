// Loads every file of the shared corpus into a fresh document and compares
// the load result, the display bitmap's size and resolution and every pixel
// with the reference results listed in expected.tsv.
#include "platform/core/cstring.h"
#include "platform/core/gdi.h"
#include "psd/LoadResult.h"
#include "psd/PsdDocument.h"
#include "tests/conformance/PngFile.h"
#include "tests/support/BitmapPixels.h"

#include <cctype>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

const std::filesystem::path kCorpus = std::filesystem::path(QUARNEL_CORPUS_DIR);

// A case is in one of three states: strPath and strError both empty for the missing corpus,
// strError set for an unreadable line, or a path with its expected results. The sizes and
// resolutions are filled in only when nCode is LoadResult::kOk.
struct CorpusCase {
    std::string strName;  // test name: letters, digits and underscores
    std::string strPath;  // relative to the corpus folder; empty: corpus missing
    std::string strError; // a line of expected.tsv that cannot be read
    int nCode = 0;
    int nWidth = 0;
    int nHeight = 0;
    int nXPelsPerMeter = 0;
    int nYPelsPerMeter = 0;
};

// Each run of other characters becomes a single underscore, so "photoshop/1layer.psd" gives
// "photoshop_1layer_psd". Different paths can end up with the same name, as "a/b.psd" and
// "a_b.psd" do; LoadCorpusCases sorts that out.
std::string TestNameFor(const std::string& path)
{
    std::string name;
    // The unsigned type matters: std::isalnum is undefined for the negative values that bytes
    // above 127 can have as plain char.
    for (unsigned char c : path) {
        if (std::isalnum(c) != 0)
            name += static_cast<char>(c);
        else if (name.empty() || name.back() != '_')
            name += '_';
    }
    return name;
}

// Accepts text only if the number reaches its end: "12x" uses two of three characters and is
// refused. Empty or out-of-range text makes std::stoi throw, which is also a refusal. value may
// already be changed when false comes back for trailing characters.
bool ParseNumber(const std::string& text, int& value)
{
    std::size_t used = 0;
    try {
        value = std::stoi(text, &used);
    } catch (const std::exception&) {
        return false;
    }
    return used == text.size();
}

// One case per listed file; a single placeholder case when the corpus is
// absent, so that the run shows a skip rather than nothing.
std::vector<CorpusCase> LoadCorpusCases()
{
    std::vector<CorpusCase> cases;
    std::ifstream list(kCorpus / "expected.tsv");
    if (!list) {
        CorpusCase missing;
        missing.strName = "CorpusMissing";
        cases.push_back(missing);
        return cases;
    }
    std::set<std::string> names;
    std::string line;
    // The count goes up for blank and comment lines too, so the number in a message matches the
    // line in an editor.
    for (int lineNumber = 1; std::getline(list, line); ++lineNumber) {
        if (line.empty() || line[0] == '#')
            continue;
        std::vector<std::string> fields;
        std::stringstream split(line);
        // std::getline yields no field after a final tab. A row whose sixth column is empty
        // therefore splits into five fields and is reported as unreadable.
        for (std::string field; std::getline(split, field, '\t');)
            fields.push_back(field);

        CorpusCase entry;
        entry.strPath = fields.empty() ? std::string() : fields[0];
        entry.strName = TestNameFor(entry.strPath);
        if (entry.strName.empty() || names.count(entry.strName) != 0)
            entry.strName += "line" + std::to_string(lineNumber);
        names.insert(entry.strName);

        // A row has six columns: path, load code, width, height and the two resolutions. The last
        // four are parsed only for a successful load, so a row for a file that must fail may hold
        // any text there.
        bool readable = fields.size() == 6 && ParseNumber(fields[1], entry.nCode);
        if (readable && entry.nCode == LoadResult::kOk)
            readable = ParseNumber(fields[2], entry.nWidth) && ParseNumber(fields[3], entry.nHeight) &&
                       ParseNumber(fields[4], entry.nXPelsPerMeter) && ParseNumber(fields[5], entry.nYPelsPerMeter);
        // The case is kept with its error, so a bad line shows up as a failing test instead of
        // silently dropping a file.
        if (!readable)
            entry.strError = "expected.tsv line " + std::to_string(lineNumber) + " cannot be read: " + line;
        cases.push_back(entry);
    }
    return cases;
}

std::string ColorText(COLORREF color)
{
    return "RGB(" + std::to_string(GetRValue(color)) + ", " + std::to_string(GetGValue(color)) + ", " +
           std::to_string(GetBValue(color)) + ")";
}

// Failure messages name the file rather than dumping the struct's bytes.
void PrintTo(const CorpusCase& entry, std::ostream* out)
{
    *out << (entry.strPath.empty() ? entry.strName : entry.strPath);
}

class CorpusConformance : public testing::TestWithParam<CorpusCase> {};

// Checks run from cheap to detailed: load code, bitmap size and resolution, the reference
// picture's header, then pixels. Those that later steps depend on are ASSERTs and end the test;
// the resolution checks are mostly EXPECTs, so a mismatch there still lets the pixels be compared.
TEST_P(CorpusConformance, MatchesExpectedResult)
{
    const CorpusCase& expected = GetParam();
    if (expected.strPath.empty() && expected.strError.empty())
        GTEST_SKIP() << "the PSD corpus is not at " << kCorpus.string();
    ASSERT_TRUE(expected.strError.empty()) << expected.strError;

    // The references are each file's own composite: for a file that holds
    // none, the placeholder it stores. The pictures drawn from layers are
    // compared in LayerRoadConformanceTest.
    CPsdDocument document;
    // Has to be set before Load, which is where the picture gets built.
    document.m_layerRoad = CPsdDocument::LayerRoad::kNever;
    const std::filesystem::path file = kCorpus / std::filesystem::path(expected.strPath);
    const int code = document.Load(CString::FromUtf8(file.string()));
    ASSERT_EQ(code, expected.nCode) << expected.strPath << ": got \"" << LoadResult::Meaning(code) << "\", expected \""
                                    << LoadResult::Meaning(expected.nCode) << "\"";
    // For a file that is meant to fail, the matching code is the whole test; no bitmap or
    // reference picture is looked at.
    if (expected.nCode != LoadResult::kOk)
        return;

    ASSERT_NE(document.m_hBitmap, nullptr) << "a load result of 0 leaves no display bitmap";
    const pixels::Picture& picture = *document.m_hBitmap;
    EXPECT_EQ(picture.nXPelsPerMeter, expected.nXPelsPerMeter);
    EXPECT_EQ(picture.nYPelsPerMeter, expected.nYPelsPerMeter);
    ASSERT_EQ(picture.nWidth, expected.nWidth);
    ASSERT_EQ(picture.nHeight, expected.nHeight);

    PngPicture reference;
    std::string error;
    // ".png" is added after the file's own extension, so "photoshop/1layer.psd" is compared with
    // "expected/photoshop/1layer.psd.png".
    const std::filesystem::path png = kCorpus / "expected" / std::filesystem::path(expected.strPath + ".png");
    ASSERT_TRUE(ReadPng(png, reference, error)) << error;
    // PngPicture::Pixel does no range check, so the reference must have exactly the size the loops
    // below run over.
    ASSERT_EQ(reference.nWidth, static_cast<std::uint32_t>(expected.nWidth)) << "reference picture's width";
    ASSERT_EQ(reference.nHeight, static_cast<std::uint32_t>(expected.nHeight)) << "reference picture's height";
    ASSERT_TRUE(reference.bHasResolution) << "the reference picture has no pHYs chunk";
    EXPECT_EQ(reference.nResolutionUnit, kPngUnitMetre);
    EXPECT_EQ(reference.nXPixelsPerUnit, static_cast<std::uint32_t>(expected.nXPelsPerMeter));
    EXPECT_EQ(reference.nYPixelsPerUnit, static_cast<std::uint32_t>(expected.nYPelsPerMeter));

    const std::vector<COLORREF> pixels = BitmapPixels(document.m_hBitmap);
    // Guards the index y * width + x into the loaded pixels, as the size checks above do for the
    // reference.
    ASSERT_EQ(pixels.size(), static_cast<std::size_t>(expected.nWidth) * static_cast<std::size_t>(expected.nHeight));
    std::size_t differing = 0;
    std::string first;
    for (int y = 0; y < expected.nHeight; ++y) {
        for (int x = 0; x < expected.nWidth; ++x) {
            const std::uint8_t* want = reference.Pixel(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y));
            const COLORREF wanted = RGB(want[0], want[1], want[2]);
            const COLORREF got = pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(expected.nWidth) +
                                        static_cast<std::size_t>(x)];
            if (got == wanted)
                continue;
            // Every difference is counted but only the first, going row by row from the top, is
            // described. A wrong picture thus gives one readable failure instead of one per pixel.
            if (differing++ == 0)
                first = "(" + std::to_string(x) + ", " + std::to_string(y) + "): got " + ColorText(got) +
                        ", expected " + ColorText(wanted);
        }
    }
    EXPECT_EQ(differing, 0u) << "first differing pixel at " << first;
}

INSTANTIATE_TEST_SUITE_P(Corpus, CorpusConformance, testing::ValuesIn(LoadCorpusCases()),
                         [](const testing::TestParamInfo<CorpusCase>& info) { return info.param.strName; });

} // namespace
