// Every 8-bit run-length picture of the corpus and of the writers' samples
// beside this test that can be shown, whoever wrote it, is read row by row:
// each of its rows decodes on its own. Writers lay their rows out
// differently (one writer ends every row with a no-op header), and a layout
// the proof does not take would send the load to the whole-block decoding,
// on one thread at twice the memory.
#include "psd/BigEndian.h"
#include "psd/PsdDocument.h"
#include "psd/RowBands.h"
#include "render/ShowRule.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

const std::filesystem::path kCorpus = std::filesystem::path(QUARNEL_CORPUS_DIR);
const std::filesystem::path kWriters = std::filesystem::path(QUARNEL_WRITERS_DIR);

struct FileCloser {
    void operator()(FILE* file) const { std::fclose(file); }
};

// The writer a corpus file names first: "photoshop", "gimp", "imagemagick".
std::string WriterOf(const std::filesystem::path& path)
{
    const std::string folder = path.parent_path().filename().string();
    if (folder == "photoshop")
        return folder;
    const std::string name = path.filename().string();
    return name.substr(0, name.find('_'));
}

TEST(WriterLayouts, EveryShownRunLengthPictureIsReadRowByRow)
{
    std::map<std::string, int> banded; // writer -> pictures read row by row
    std::vector<std::filesystem::path> folders = {kWriters};
    if (std::filesystem::exists(kCorpus / "photoshop"))
        folders.insert(folders.end(), {kCorpus / "photoshop", kCorpus / "other-writers"});
    for (const std::filesystem::path& folder : folders) {
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            if (entry.path().extension() != ".psd")
                continue;
            SCOPED_TRACE(entry.path().string());
            std::unique_ptr<FILE, FileCloser> file(std::fopen(entry.path().c_str(), "rb"));
            ASSERT_TRUE(file);
            CPsdDocument document;
            BYTE code[2] = {0, 0};
            if (!document.ReadHeader(file.get(), document.m_header) ||
                !document.ReadColorModeData(file.get(), document.m_colorModeData) ||
                !document.ReadImageResources(file.get(), document.m_resourceBlock) ||
                !document.SkipLayerAndMaskInfo(file.get()) || std::fread(code, 1, 2, file.get()) != 2)
                continue;
            SampleGeometry geometry;
            if (BigEndian::ToInt16(code) != Compression::kRunLength || document.m_header.nDepth != 8 ||
                !SampleGeometry::FromHeader(document.m_header, geometry) || !ReadsRowByRow(geometry) ||
                !render::CanShowPicture(document.DescribeSamples(render::SampleLayout::kPlanes)))
                continue;
            const int fd = fileno(file.get());
            RowPlan rows = PlanRows(geometry, document.m_header.nWidth, document.m_header.nHeight, true);
            ASSERT_TRUE(FindRowStarts(fd, ftello(file.get()), rows));
            EXPECT_TRUE(ProveRows(fd, rows, PlanBands(rows, false, false)));
            ++banded[WriterOf(entry.path())];
        }
    }
    // Such pictures of each of these writers were seen (of the first two
    // only where the corpus is at hand).
    EXPECT_GE(banded["imagemagick"], 4);
    if (folders.size() > 1) {
        for (const char* writer : {"photoshop", "gimp"})
            EXPECT_GT(banded[writer], 0) << writer;
    }
}

} // namespace
