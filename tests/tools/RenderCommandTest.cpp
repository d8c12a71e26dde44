// The quarnel-render command, run in-process on small built PSD files.
#include "tools/RenderCommand.h"

#include "platform/core/cstring.h"
#include "psd/LoadResult.h"
#include "psd/PsdDocument.h"
#include "tests/tools/ToolTestSupport.h"

#include <gtest/gtest.h>
#include <sstream>

namespace {

struct CommandRun {
    int nExit = -1;
    std::string strOut;
    std::string strErr;
};

CommandRun RunCommand(const std::vector<std::string>& arguments)
{
    std::ostringstream out;
    std::ostringstream err;
    CommandRun run;
    run.nExit = RunRenderCommand(arguments, out, err);
    run.strOut = out.str();
    run.strErr = err.str();
    return run;
}

std::string LoadLine(const std::string& input, int code)
{
    return input + ": load result " + std::to_string(code) + " (" + LoadResult::Meaning(code) + ")\n";
}

class RenderCommand : public testing::Test {
protected:
    // A document loaded the way the command loads, to compare the output with.
    void LoadReference(const std::vector<std::filesystem::path>& inputs)
    {
        int code = LoadResult::kCannotOpen;
        for (const auto& input : inputs)
            code = m_reference.Load(CString::FromUtf8(input.string()));
        ASSERT_EQ(code, LoadResult::kOk) << "the built PSD file does not load yet";
    }

    ScratchFolder m_folder;
    std::filesystem::path m_rgb = m_folder.Write("rgb.psd", SmallRgbPsd());
    std::filesystem::path m_gray = m_folder.Write("gray.psd", SmallGrayPsd());
    std::filesystem::path m_notPsd = m_folder.Write("not.psd", {'n', 'o', 't', ' ', 'a', ' ', 'P', 'S', 'D'});
    CPsdDocument m_reference;
};

struct UsageCase {
    const char* szName;
    std::vector<std::string> arguments;
};

void PrintTo(const UsageCase& c, std::ostream* os)
{
    *os << c.szName;
}

class RenderUsage : public testing::TestWithParam<UsageCase> {};

TEST_P(RenderUsage, IsRefusedWithStatusTwoBeforeAnythingIsLoaded)
{
    ScratchFolder folder;
    std::vector<std::string> arguments;
    for (const std::string& argument : GetParam().arguments)
        arguments.push_back(argument.empty() || argument[0] == '-' ? argument : (folder / argument).string());
    const CommandRun run = RunCommand(arguments);
    EXPECT_EQ(run.nExit, RenderExit::kUsageError);
    EXPECT_EQ(run.strOut, "") << "nothing is loaded";
    EXPECT_NE(run.strErr.find("--help"), std::string::npos) << run.strErr;
    EXPECT_TRUE(folder.Names().empty()) << "nothing is written";
}

INSTANTIATE_TEST_SUITE_P(Arguments, RenderUsage,
                         testing::Values(UsageCase{"Nothing", {}}, UsageCase{"OnlyOneName", {"in.psd"}},
                                         UsageCase{"OnlyTheOutput", {"out.png"}},
                                         UsageCase{"OutputWithoutExtension", {"in.psd", "out"}},
                                         UsageCase{"OtherExtension", {"in.psd", "out.jpg"}},
                                         UsageCase{"ExtensionOnlyInTheMiddle", {"in.psd", "out.png.txt"}},
                                         UsageCase{"UnknownOption", {"--colour", "in.psd", "out.png"}},
                                         UsageCase{"UnknownShortOption", {"in.psd", "-x", "out.bmp"}},
                                         UsageCase{"OnlyTheEndOfOptions", {"--", "out.bmp"}}),
                         [](const testing::TestParamInfo<UsageCase>& info) { return std::string(info.param.szName); });

TEST(RenderHelp, ExplainsTheCommandAndSucceeds)
{
    for (const char* option : {"--help", "-h"}) {
        const CommandRun run = RunCommand({"in.psd", option, "out.txt"});
        EXPECT_EQ(run.nExit, RenderExit::kWritten) << option;
        EXPECT_NE(run.strOut.find("Usage: quarnel-render INPUT.psd [MORE.psd ...] OUTPUT.bmp|OUTPUT.png"),
                  std::string::npos);
        EXPECT_NE(run.strOut.find("Exit status"), std::string::npos);
        EXPECT_EQ(run.strErr, "");
    }
}

TEST_F(RenderCommand, MissingInputFailsAndWritesNothing)
{
    const std::string missing = (m_folder / "missing.psd").string();
    const CommandRun run = RunCommand({missing, (m_folder / "out.png").string()});
    EXPECT_EQ(run.nExit, RenderExit::kFailed);
    EXPECT_EQ(run.strOut, LoadLine(missing, LoadResult::kCannotOpen));
    EXPECT_NE(run.strErr.find("not written"), std::string::npos) << run.strErr;
    EXPECT_EQ(m_folder.Names(), (std::vector<std::string>{"gray.psd", "not.psd", "rgb.psd"}));
}

TEST_F(RenderCommand, WritesABmpOfTheDisplayBitmap)
{
    LoadReference({m_rgb});
    const std::filesystem::path output = m_folder / "out.bmp";
    const CommandRun run = RunCommand({m_rgb.string(), output.string()});
    EXPECT_EQ(run.nExit, RenderExit::kWritten) << run.strErr;
    EXPECT_EQ(run.strOut, LoadLine(m_rgb.string(), LoadResult::kOk));
    EXPECT_EQ(run.strErr, "");
    EXPECT_EQ(m_reference.m_hBitmap->header.biXPelsPerMeter, 2834) << "72 pixels per inch";
    ExpectBmpMatchesBitmap(ReadAllBytes(output), m_reference.m_hBitmap);
}

TEST_F(RenderCommand, WritesAPngWithItsResolution)
{
    LoadReference({m_rgb});
    // The extension is matched without regard to case.
    const std::filesystem::path output = m_folder / "OUT.PNG";
    const CommandRun run = RunCommand({m_rgb.string(), output.string()});
    EXPECT_EQ(run.nExit, RenderExit::kWritten) << run.strErr;
    ExpectPngMatchesBitmap(output, m_reference.m_hBitmap);
}

TEST_F(RenderCommand, PrintsOneLinePerLoadAndWritesTheLastPicture)
{
    LoadReference({m_rgb, m_gray});
    const std::filesystem::path output = m_folder / "out.bmp";
    const CommandRun run = RunCommand({m_rgb.string(), m_gray.string(), output.string()});
    EXPECT_EQ(run.nExit, RenderExit::kWritten) << run.strErr;
    EXPECT_EQ(run.strOut, LoadLine(m_rgb.string(), 0) + LoadLine(m_gray.string(), 0));
    ExpectBmpMatchesBitmap(ReadAllBytes(output), m_reference.m_hBitmap);
    EXPECT_EQ(m_reference.m_hBitmap->header.biWidth, 2) << "the second file's picture";
}

TEST_F(RenderCommand, AnEarlierFailureDoesNotMatterWhenTheLastLoadSucceeds)
{
    LoadReference({m_rgb});
    const std::filesystem::path output = m_folder / "out.png";
    const CommandRun run = RunCommand({m_notPsd.string(), m_rgb.string(), output.string()});
    EXPECT_EQ(run.nExit, RenderExit::kWritten) << run.strErr;
    EXPECT_EQ(run.strOut, LoadLine(m_notPsd.string(), LoadResult::kBadHeader) + LoadLine(m_rgb.string(), 0));
    ExpectPngMatchesBitmap(output, m_reference.m_hBitmap);
}

// The document still holds the first picture after the failed load; it
// must not be written as if it were the last file's.
TEST_F(RenderCommand, AFailingLastLoadWritesNothingAndKeepsAnOldOutput)
{
    for (const char* name : {"new.bmp", "old.png"}) {
        const std::filesystem::path output = m_folder / name;
        const bool existed = std::string(name) == "old.png";
        if (existed)
            m_folder.Write(name, {'k', 'e', 'e', 'p'});
        const CommandRun run = RunCommand({m_rgb.string(), m_notPsd.string(), output.string()});
        EXPECT_EQ(run.nExit, RenderExit::kFailed) << name;
        EXPECT_EQ(run.strOut, LoadLine(m_rgb.string(), 0) + LoadLine(m_notPsd.string(), LoadResult::kBadHeader));
        EXPECT_NE(run.strErr.find("last load failed"), std::string::npos) << run.strErr;
        if (existed)
            EXPECT_EQ(ReadAllBytes(output), (Bytes{'k', 'e', 'e', 'p'}));
        else
            EXPECT_FALSE(std::filesystem::exists(output));
    }
    EXPECT_EQ(m_folder.Names(), (std::vector<std::string>{"gray.psd", "not.psd", "old.png", "rgb.psd"}));
}

TEST_F(RenderCommand, AnOutputThatCannotBeWrittenFailsWithAMessage)
{
    const std::filesystem::path output = m_folder / "no-such-folder" / "out.png";
    const CommandRun run = RunCommand({m_rgb.string(), output.string()});
    EXPECT_EQ(run.nExit, RenderExit::kFailed);
    EXPECT_NE(run.strErr.find(output.string() + " not written"), std::string::npos) << run.strErr;
    EXPECT_EQ(m_folder.Names(), (std::vector<std::string>{"gray.psd", "not.psd", "rgb.psd"}));
}

TEST_F(RenderCommand, ReadsNonAsciiPathsAndNamesStartingWithADash)
{
    LoadReference({m_rgb});
    const std::filesystem::path wide = m_folder.Write("Bildgr\xC3\xB6\xC3\x9F"
                                                      "e-\xE7\x94\xBB\xE5\x83\x8F.psd",
                                                      SmallRgbPsd());
    const CommandRun run = RunCommand({wide.string(), (m_folder / "\xE7\x94\xBB.bmp").string()});
    EXPECT_EQ(run.nExit, RenderExit::kWritten) << run.strErr;
    EXPECT_EQ(run.strOut, LoadLine(wide.string(), 0));
    ExpectBmpMatchesBitmap(ReadAllBytes(m_folder / "\xE7\x94\xBB.bmp"), m_reference.m_hBitmap);

    // After "--" a name may begin with a dash; relative names are used as
    // given, so the test works in its folder.
    const std::filesystem::path dashed = m_folder.Write("-rgb.psd", SmallRgbPsd());
    const std::filesystem::path here = std::filesystem::current_path();
    std::filesystem::current_path(m_folder.Path());
    const CommandRun dashedRun = RunCommand({"--", "-rgb.psd", "-out.png"});
    std::filesystem::current_path(here);
    EXPECT_EQ(dashedRun.nExit, RenderExit::kWritten) << dashedRun.strErr;
    EXPECT_TRUE(std::filesystem::exists(m_folder / "-out.png"));
}

// From the shared corpus: the converter's PNG is the reference picture.
TEST(RenderCorpus, PngOfACorpusFileEqualsItsReference)
{
    const std::filesystem::path corpus(QUARNEL_CORPUS_DIR);
    const std::filesystem::path input = corpus / "photoshop" / "colormodes_4x4_8bit_rgb.psd";
    if (!std::filesystem::exists(input))
        GTEST_SKIP() << "the PSD corpus is not at " << corpus.string();
    ScratchFolder folder;
    const CommandRun run = RunCommand({input.string(), (folder / "out.png").string()});
    ASSERT_EQ(run.nExit, RenderExit::kWritten) << run.strOut << run.strErr;
    PngPicture written;
    PngPicture reference;
    std::string error;
    ASSERT_TRUE(ReadPng(folder / "out.png", written, error)) << error;
    ASSERT_TRUE(ReadPng(corpus / "expected" / "photoshop" / "colormodes_4x4_8bit_rgb.psd.png", reference, error))
        << error;
    EXPECT_EQ(written.nWidth, reference.nWidth);
    EXPECT_EQ(written.nHeight, reference.nHeight);
    EXPECT_EQ(written.nXPixelsPerUnit, reference.nXPixelsPerUnit);
    EXPECT_EQ(written.nYPixelsPerUnit, reference.nYPixelsPerUnit);
    EXPECT_EQ(written.nResolutionUnit, reference.nResolutionUnit);
    EXPECT_EQ(written.rgb, reference.rgb);
}

} // namespace
