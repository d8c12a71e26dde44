// The quarnel-render command, run in-process on small built PSD files.
#include "tools/RenderCommand.h"

#include "QuarnelVersion.h"
#include "platform/core/cstring.h"
#include "psd/LoadResult.h"
#include "psd/PsdDocument.h"
#include "tests/support/LayeredSamples.h"
#include "tests/tools/ToolTestSupport.h"

#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Builds the line expected on standard output for one load, newline included. An empty meaning
// stands for "use the table's text", so LoadLine("a.psd", 0) gives "a.psd: load result 0 (", then
// LoadResult::Meaning(0), then ")". Since the tests compare whole strings, a change to the spacing
// or brackets of the printed line has to be made here too.
std::string LoadLine(const std::string& input, int code, const std::string& meaning = "")
{
    return input + ": load result " + std::to_string(code) + " (" +
           (meaning.empty() ? std::string(LoadResult::Meaning(code)) : meaning) + ")\n";
}

// Each test gets a fresh folder holding exactly gray.psd, not.psd and rgb.psd. Several tests
// compare the folder's complete listing with those three names, so an input added here must be
// added to their lists as well.
class RenderCommand : public testing::Test {
protected:
    // A document loaded the way the command loads, to compare the output with.
    void LoadReference(const std::vector<std::filesystem::path>& inputs)
    {
        // Starting from kCannotOpen makes an empty list of inputs fail below. Every input goes
        // into the same document and only the last code is kept, so an earlier failure is passed
        // over, just as the command passes over it.
        int code = LoadResult::kCannotOpen;
        for (const auto& input : inputs)
            code = m_reference.Load(CString::FromUtf8(input.string()));
        // A fatal failure here returns from this helper only, not from the test that called it.
        ASSERT_EQ(code, LoadResult::kOk) << "the built PSD file does not load yet";
    }

    // Must stay declared before the paths below: members are initialised in the order of their
    // declaration, and each path comes from a Write into this folder.
    ScratchFolder m_folder;
    std::filesystem::path m_rgb = m_folder.Write("rgb.psd", SmallRgbPsd());
    std::filesystem::path m_gray = m_folder.Write("gray.psd", SmallGrayPsd());
    std::filesystem::path m_notPsd = m_folder.Write("not.psd", {'n', 'o', 't', ' ', 'a', ' ', 'P', 'S', 'D'});
    CPsdDocument m_reference;
};

// szName becomes the last part of the test's name, so googletest needs it to be unique within the
// suite and made of letters, digits and underscores only.
struct UsageCase {
    const char* szName;
    std::vector<std::string> arguments;
};

// googletest finds this by argument-dependent lookup, so it has to stay in the namespace of
// UsageCase. Without it the listing would show the raw bytes of the struct, among them pointer
// values that can differ from run to run.
void PrintTo(const UsageCase& c, std::ostream* os)
{
    *os << c.szName;
}

class RenderUsage : public testing::TestWithParam<UsageCase> {};

// The named input files are never created. A command that got as far as loading would print a load
// line for the missing file, so an empty standard output together with status 2 shows that the
// arguments were refused first.
TEST_P(RenderUsage, IsRefusedWithStatusTwoBeforeAnythingIsLoaded)
{
    ScratchFolder folder;
    std::vector<std::string> arguments;
    for (const std::string& argument : GetParam().arguments) {
        // File names go into the folder; option values stay as they are.
        const bool isName = !argument.empty() && argument[0] != '-' && argument.find('.') != std::string::npos;
        // A dot and no leading dash make a name: "in.psd" and the batch folder "." are moved into
        // the scratch folder, while "-x", "--jobs=257", "0", "gif" and the bare "out" pass through
        // unchanged. A new case whose option value contains a dot would be taken for a name.
        arguments.push_back(isName ? (folder / argument).string() : argument);
    }
    const CommandRun run = RunCommand(arguments);
    EXPECT_EQ(run.nExit, RenderExit::kUsageError);
    EXPECT_EQ(run.strOut, "") << "nothing is loaded";
    EXPECT_NE(run.strErr.find("--help"), std::string::npos) << run.strErr;
    EXPECT_TRUE(folder.Names().empty()) << "nothing is written";
}

// Number options are tried just outside their range: jobs 0 and 257, PNG levels 0 and 13, size 0
// and -5. Values are given in each spelling, as the next word, after "=" and joined to the short
// option as in "-j4x", where digits followed by a letter are refused as a whole. "out.png.txt" is
// judged by its last extension, and in "-- out.bmp" the one name left is the output, so an input
// is lacking.
INSTANTIATE_TEST_SUITE_P(Arguments, RenderUsage,
                         testing::Values(UsageCase{"Nothing", {}}, UsageCase{"OnlyOneName", {"in.psd"}},
                                         UsageCase{"OnlyTheOutput", {"out.png"}},
                                         UsageCase{"OutputWithoutExtension", {"in.psd", "out"}},
                                         UsageCase{"OtherExtension", {"in.psd", "out.jpg"}},
                                         UsageCase{"ExtensionOnlyInTheMiddle", {"in.psd", "out.png.txt"}},
                                         UsageCase{"UnknownOption", {"--colour", "in.psd", "out.png"}},
                                         UsageCase{"UnknownShortOption", {"in.psd", "-x", "out.bmp"}},
                                         UsageCase{"OnlyTheEndOfOptions", {"--", "out.bmp"}},
                                         UsageCase{"NoJobs", {"-j", "0", "-o", ".", "in.psd"}},
                                         UsageCase{"TooManyJobs", {"--jobs=257", "-o", ".", "in.psd"}},
                                         UsageCase{"JobsNotANumber", {"-j4x", "-o", ".", "in.psd"}},
                                         UsageCase{"SizeZero", {"-s", "0", "in.psd", "out.png"}},
                                         UsageCase{"SizeNegative", {"--size", "-5", "in.psd", "out.png"}},
                                         UsageCase{"PngLevelTooHigh", {"--png-level", "13", "in.psd", "out.png"}},
                                         UsageCase{"PngLevelZero", {"--png-level=0", "in.psd", "out.png"}},
                                         UsageCase{"UnknownFormat", {"--format", "gif", "in.psd", "out"}},
                                         UsageCase{"ValueMissing", {"in.psd", "out.png", "--size"}},
                                         UsageCase{"BatchWithoutInputs", {"-o", "."}},
                                         UsageCase{"MemoryLimitZero", {"--memory-limit", "0", "in.psd", "out.png"}},
                                         UsageCase{"MemoryLimitNotASize", {"--memory-limit=lots", "in.psd", "out.png"}},
                                         UsageCase{"BatchToStandardOutput", {"-o", "-", "in.psd"}},
                                         UsageCase{"StandardInputInABatch", {"-o", ".", "in.psd", "-"}}),
                         [](const testing::TestParamInfo<UsageCase>& info) { return std::string(info.param.szName); });

TEST(RenderHelp, ExplainsBothFormsAndSucceeds)
{
    for (const char* option : {"--help", "-h"}) {
        // The option stands between two names, and a .txt output is refused in RenderUsage. Help
        // therefore wins over a faulty command line, and its text goes to standard output with the
        // status of success.
        const CommandRun run = RunCommand({"in.psd", option, "out.txt"});
        EXPECT_EQ(run.nExit, RenderExit::kWritten) << option;
        for (const char* text : {"Usage: quarnel-render [OPTION...] INPUT.psd [MORE.psd ...] OUTPUT.bmp|OUTPUT.png",
                                 "quarnel-render [OPTION...] -o FOLDER INPUT.psd...",
                                 "Hard links to a replaced file are split", "An INPUT of - is read from standard input",
                                 "An OUTPUT of - writes the picture", "to the first of them that loads", "--png-level",
                                 "--size", "--jobs", "--quiet", "--version", "Exit status"})
            EXPECT_NE(run.strOut.find(text), std::string::npos) << text;
        EXPECT_EQ(run.strErr, "");
    }
}

// nCode decides the rest of the expectation: kOk means status kWritten and an output file, another
// code means kFailed and no file.
struct LimitCase {
    const char* szName;
    std::vector<std::string> options;
    int nCode;
    const char* szMeaning; // null: the table's text
};

void PrintTo(const LimitCase& c, std::ostream* os)
{
    *os << c.szName;
}

class RenderMemoryLimit : public testing::TestWithParam<LimitCase> {};

// A 512 x 512 RGB picture holds 1.5 MiB of samples and as much of bitmap:
// a limit below that refuses it by name, and the limit ends with the command.
TEST_P(RenderMemoryLimit, RefusesAPictureOverTheLimitAndSaysSo)
{
    // Inputs and output follow the options of the case, so the same picture is converted under
    // each limit and only the options differ.
    const LimitCase& c = GetParam();
    ScratchFolder folder;
    const std::string input = folder.Write("big.psd", RgbPsdOfSize(512, 512, 1)).string();
    const std::string output = (folder / "out.bmp").string();
    std::vector<std::string> arguments = c.options;
    arguments.insert(arguments.end(), {input, output});
    const CommandRun run = RunCommand(arguments);
    // A null szMeaning is turned into the empty string here, which LoadLine in turn replaces by
    // the table's text. The null must not reach LoadLine itself, since a std::string cannot be
    // built from it.
    EXPECT_EQ(run.strOut, LoadLine(input, c.nCode, c.szMeaning != nullptr ? c.szMeaning : ""));
    EXPECT_EQ(run.nExit, c.nCode == LoadResult::kOk ? RenderExit::kWritten : RenderExit::kFailed) << run.strErr;
    EXPECT_EQ(std::filesystem::exists(output), c.nCode == LoadResult::kOk);
    // The command ran inside this process, so a limit it left set could reach later loads. Loading
    // the same file into a new document, with no option given, has to succeed even after the case
    // that was refused.
    CPsdDocument after;
    EXPECT_EQ(after.Load(CString::FromUtf8(input)), LoadResult::kOk) << "the limit outlived the command";
}

// A limit is repeated in the unit it was given in: "1M" comes back as 1 MiB and the plain number
// 1000000 as bytes. The first and the last case share the limit of 1M and differ only in "-s 16",
// which turns the refusal into a success.
INSTANTIATE_TEST_SUITE_P(
    Limits, RenderMemoryLimit,
    testing::Values(
        LimitCase{"BelowTheNeed",
                  {"--memory-limit", "1M"},
                  LoadResult::kImageDataFailed,
                  "larger than the memory limit of 1 MiB, which --memory-limit sets: it needs 2 MiB"},
        LimitCase{"InBytes",
                  {"--memory-limit=1000000"},
                  LoadResult::kImageDataFailed,
                  "larger than the memory limit of 1000000 bytes, which --memory-limit sets: "
                  "it needs 2 MiB"},
        LimitCase{"AboveTheNeed", {"--memory-limit", "64M"}, LoadResult::kOk, nullptr},
        LimitCase{"ThumbnailUnderItsOwnLimit", {"-s", "16"}, LoadResult::kOk, nullptr},
        // Scaled as it is decoded, the thumbnail needs no bitmap of the whole
        // picture, which the limit counts otherwise.
        LimitCase{"ThumbnailWithoutTheWholeBitmap", {"--memory-limit", "1M", "-s", "16"}, LoadResult::kOk, nullptr}),
    [](const testing::TestParamInfo<LimitCase>& info) { return std::string(info.param.szName); });

TEST(RenderVersion, PrintsTheProjectVersion)
{
    const CommandRun run = RunCommand({"--version"});
    EXPECT_EQ(run.nExit, RenderExit::kWritten);
    // The version is joined to its neighbours as adjacent literals, so QUARNEL_VERSION_STRING has
    // to be a string literal and not a variable.
    EXPECT_EQ(run.strOut, "quarnel-render (Quarnel) " QUARNEL_VERSION_STRING "\n");
    EXPECT_EQ(run.strErr, "");
}

TEST_F(RenderCommand, MissingInputFailsAndWritesNothing)
{
    const std::string missing = (m_folder / "missing.psd").string();
    const CommandRun run = RunCommand({missing, (m_folder / "out.png").string()});
    EXPECT_EQ(run.nExit, RenderExit::kFailed);
    EXPECT_EQ(run.strOut, LoadLine(missing, LoadResult::kCannotOpen,
                                   "the file cannot be opened for reading: No such file or directory"));
    EXPECT_NE(run.strErr.find("not written"), std::string::npos) << run.strErr;
    // Comparing the complete listing rules out a leftover temporary file as well as out.png.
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
    // 72 pixels per inch are 72 / 0.0254 = 2834.6 pixels per metre. The fraction is cut off, not
    // rounded, hence 2834 and not 2835.
    EXPECT_EQ(m_reference.m_hBitmap->nXPelsPerMeter, 2834) << "72 pixels per inch";
    ExpectBmpMatchesBitmap(ReadAllBytes(output), m_reference.m_hBitmap);
}

TEST_F(RenderCommand, SaysWhenAPictureWasBuiltFromItsLayers)
{
    const std::string input = m_folder.Write("layered.psd", LayeredSample(3, 8).Build()).string();
    const std::filesystem::path output = m_folder / "out.png";
    const CommandRun run = RunCommand({input, output.string()});
    EXPECT_EQ(run.nExit, RenderExit::kWritten) << run.strErr;
    // The code is still kOk, as for a file with a composite of its own; only the text in brackets
    // tells that the picture came from the layers.
    EXPECT_EQ(run.strOut, LoadLine(input, LoadResult::kOk,
                                   "picture loaded, built from its layers: the file holds no real composite"));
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
    // Both files are loaded in the command's order into one document, so the reference ends up
    // holding the gray picture.
    LoadReference({m_rgb, m_gray});
    const std::filesystem::path output = m_folder / "out.bmp";
    const CommandRun run = RunCommand({m_rgb.string(), m_gray.string(), output.string()});
    EXPECT_EQ(run.nExit, RenderExit::kWritten) << run.strErr;
    EXPECT_EQ(run.strOut, LoadLine(m_rgb.string(), 0) + LoadLine(m_gray.string(), 0));
    ExpectBmpMatchesBitmap(ReadAllBytes(output), m_reference.m_hBitmap);
    // Makes sure the reference itself moved on to the second file. Otherwise the comparison above
    // could pass with both sides still showing the first picture.
    EXPECT_EQ(m_reference.m_hBitmap->nWidth, 2) << "the second file's picture";
}

TEST_F(RenderCommand, AnEarlierFailureDoesNotMatterWhenTheLastLoadSucceeds)
{
    LoadReference({m_rgb});
    const std::filesystem::path output = m_folder / "out.png";
    // The exit status follows the last load alone: the first input gives kBadHeader, the second 0,
    // and the run ends with kWritten. The failed load still gets its own line.
    const CommandRun run = RunCommand({m_notPsd.string(), m_rgb.string(), output.string()});
    EXPECT_EQ(run.nExit, RenderExit::kWritten) << run.strErr;
    EXPECT_EQ(run.strOut, LoadLine(m_notPsd.string(), LoadResult::kBadHeader) + LoadLine(m_rgb.string(), 0));
    ExpectPngMatchesBitmap(output, m_reference.m_hBitmap);
}

// The document still holds the first picture after the failed load; it
// must not be written as if it were the last file's.
TEST_F(RenderCommand, AFailingLastLoadWritesNothingAndKeepsAnOldOutput)
{
    // The two names cover both states of the output: new.bmp does not exist before the run and
    // must not appear, old.png holds four known bytes and must keep them.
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
    // old.png is the file this test wrote itself. Nothing else may have joined the fixture's three
    // inputs, temporary files included.
    EXPECT_EQ(m_folder.Names(), (std::vector<std::string>{"gray.psd", "not.psd", "old.png", "rgb.psd"}));
}

TEST_F(RenderCommand, AnOutputThatCannotBeWrittenFailsWithAMessage)
{
    // The command line is valid and the input loads, so this is kFailed and not a usage error. The
    // listing at the end also shows that the absent folder is not created on the way.
    const std::filesystem::path output = m_folder / "no-such-folder" / "out.png";
    const CommandRun run = RunCommand({m_rgb.string(), output.string()});
    EXPECT_EQ(run.nExit, RenderExit::kFailed);
    EXPECT_NE(run.strErr.find(output.string() + " not written"), std::string::npos) << run.strErr;
    EXPECT_EQ(m_folder.Names(), (std::vector<std::string>{"gray.psd", "not.psd", "rgb.psd"}));
}

TEST_F(RenderCommand, ReadsNonAsciiPathsAndNamesStartingWithADash)
{
    LoadReference({m_rgb});
    // The literal is split after \x9F because a hexadecimal escape takes in every hex digit that
    // follows: joined up, the "e" would become part of the escape. The bytes are UTF-8, the form
    // CString::FromUtf8 is given in these tests.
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
    // The working directory belongs to the whole process, which the command shares. It is put back
    // before the first check, so no failure can leave later tests running in a folder that is
    // about to go away.
    std::filesystem::current_path(here);
    EXPECT_EQ(dashedRun.nExit, RenderExit::kWritten) << dashedRun.strErr;
    EXPECT_TRUE(std::filesystem::exists(m_folder / "-out.png"));
}

// From the shared corpus: the converter's PNG is the reference picture.
TEST(RenderCorpus, PngOfACorpusFileEqualsItsReference)
{
    const std::filesystem::path corpus(QUARNEL_CORPUS_DIR);
    const std::filesystem::path input = corpus / "photoshop" / "colormodes_4x4_8bit_rgb.psd";
    // Only the input decides about skipping. With the input there but its reference picture
    // absent, ReadPng fails and so does the test.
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
    // The resolution is compared as stored, with its unit beside it, because the two numbers mean
    // nothing without the unit. The pixels must be equal exactly, with no tolerance.
    EXPECT_EQ(written.nXPixelsPerUnit, reference.nXPixelsPerUnit);
    EXPECT_EQ(written.nYPixelsPerUnit, reference.nYPixelsPerUnit);
    EXPECT_EQ(written.nResolutionUnit, reference.nResolutionUnit);
    EXPECT_EQ(written.rgb, reference.rgb);
}

struct MessageCase {
    const char* szName;
    Bytes file;
    int nCode;
    // Expected twice, in the load line and in the error line. It must not be empty: LoadLine would
    // put the table's text in its place, while the error line is compared with the string as it
    // stands.
    std::string strMeaning;
};

// The listing names the case, not its bytes.
void PrintTo(const MessageCase& c, std::ostream* os)
{
    *os << c.szName;
}

class RenderMessages : public testing::TestWithParam<MessageCase> {};

// The load line names what is wrong where the file shows it; the error
// line repeats it with the input's name, so that it stands alone under -q.
TEST_P(RenderMessages, SayWhyAFileIsRefused)
{
    const MessageCase& c = GetParam();
    ScratchFolder folder;
    const std::filesystem::path input = folder.Write("in.psd", c.file);
    const std::string output = (folder / "out.png").string();
    // Neither run writes the output, so the second starts from the same folder as the first and
    // only -q differs.
    for (const bool quiet : {false, true}) {
        SCOPED_TRACE(quiet ? "quiet" : "normal");
        std::vector<std::string> arguments{input.string(), output};
        if (quiet)
            arguments.insert(arguments.begin(), "-q");
        const CommandRun run = RunCommand(arguments);
        EXPECT_EQ(run.nExit, RenderExit::kFailed);
        // Quiet drops the load line but not the error line, which is therefore compared in full in
        // both rounds.
        EXPECT_EQ(run.strOut, quiet ? "" : LoadLine(input.string(), c.nCode, c.strMeaning));
        EXPECT_EQ(run.strErr, "quarnel-render: " + output + " not written: the last load failed (" + input.string() +
                                  ": " + c.strMeaning + ")\n");
    }
}

// Version 2 and version 3 share kBadHeader, but only version 2 has a text of its own; version 3
// falls back to the table's. The depths 32 and 1 check the plural and the singular wording ("bits
// are", "bit is").
INSTANTIATE_TEST_SUITE_P(Files, RenderMessages,
                         testing::Values(MessageCase{"LargeDocument", SmallRgbPsdWithVersion(2), LoadResult::kBadHeader,
                                                     "a PSB large document (version 2), which is not supported"},
                                         MessageCase{"OtherVersion", SmallRgbPsdWithVersion(3), LoadResult::kBadHeader,
                                                     LoadResult::Meaning(LoadResult::kBadHeader)},
                                         MessageCase{"ThirtyTwoBits", RgbPsdOfDepth(32), LoadResult::kNoDisplayBitmap,
                                                     "32 bits per channel are not supported"},
                                         MessageCase{"OneBit", RgbPsdOfDepth(1), LoadResult::kNoDisplayBitmap,
                                                     "1 bit per channel is not supported"},
                                         MessageCase{"NotAPsd",
                                                     {'n', 'o', 't', ' ', 'a', ' ', 'P', 'S', 'D'},
                                                     LoadResult::kBadHeader,
                                                     LoadResult::Meaning(LoadResult::kBadHeader)}),
                         [](const testing::TestParamInfo<MessageCase>& info) {
                             return std::string(info.param.szName);
                         });

// After a picture was shown, a 32-bit file is refused with its own code;
// the text still names the depth of the file that was refused.
TEST_F(RenderCommand, ADepthRefusedAfterAPictureNamesTheDepth)
{
    // The same kind of file gives kNoDisplayBitmap in RenderMessages, where it is loaded alone.
    // Here the document already holds the picture of rgb.psd, and the code becomes
    // kUnsupportedDepth with the text unchanged.
    const std::filesystem::path deep = m_folder.Write("deep.psd", RgbPsdOfDepth(32));
    const CommandRun run = RunCommand({m_rgb.string(), deep.string(), (m_folder / "out.png").string()});
    EXPECT_EQ(run.nExit, RenderExit::kFailed);
    EXPECT_EQ(run.strOut, LoadLine(m_rgb.string(), 0) + LoadLine(deep.string(), LoadResult::kUnsupportedDepth,
                                                                 "32 bits per channel are not supported"));
}

// Inputs that are no regular file are refused at once, with the reason;
// a FIFO with no writer would otherwise hold the converter for ever.
TEST_F(RenderCommand, AnInputThatIsNoRegularFileSaysWhy)
{
    const std::filesystem::path fifo = m_folder / "pipe.psd";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // The table's text comes first and the reason is added after a colon. For the folder and the
    // missing file it is the system's own error text, taken from strerror so that it agrees on
    // each platform; for the FIFO it is the command's own wording.
    const std::string cannotOpen = LoadResult::Meaning(LoadResult::kCannotOpen);
    const struct {
        std::string strInput;
        std::string strMeaning;
    } cases[] = {
        {m_folder.Path().string(), cannotOpen + ": " + std::strerror(EISDIR)},
        {fifo.string(), cannotOpen + ": Not a regular file (a pipe, a socket or a device)"},
        {(m_folder / "missing.psd").string(), cannotOpen + ": " + std::strerror(ENOENT)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.strInput);
        const CommandRun run = RunCommand({c.strInput, (m_folder / "out.png").string()});
        EXPECT_EQ(run.nExit, RenderExit::kFailed);
        EXPECT_EQ(run.strOut, LoadLine(c.strInput, LoadResult::kCannotOpen, c.strMeaning));
    }
}

TEST_F(RenderCommand, QuietPrintsNothingWhenAllIsWell)
{
    const CommandRun run = RunCommand({"--quiet", m_rgb.string(), (m_folder / "out.png").string()});
    EXPECT_EQ(run.nExit, RenderExit::kWritten);
    EXPECT_EQ(run.strOut, "");
    EXPECT_EQ(run.strErr, "");
    // Two empty streams alone would not show that anything was done, so the file itself is looked
    // for.
    EXPECT_TRUE(std::filesystem::exists(m_folder / "out.png"));
}

TEST_F(RenderCommand, FormatOptionDecidesWhateverTheName)
{
    LoadReference({m_rgb});
    // "picture" has no extension, which RenderUsage shows to be refused when no format is given.
    // The second run goes further and sets the option against the name: named.bmp has to contain a
    // PNG. The two runs also use both spellings, "--format bmp" and "--format=png".
    const CommandRun bmp = RunCommand({"--format", "bmp", m_rgb.string(), (m_folder / "picture").string()});
    EXPECT_EQ(bmp.nExit, RenderExit::kWritten) << bmp.strErr;
    ExpectBmpMatchesBitmap(ReadAllBytes(m_folder / "picture"), m_reference.m_hBitmap);
    const CommandRun png = RunCommand({"--format=png", m_rgb.string(), (m_folder / "named.bmp").string()});
    EXPECT_EQ(png.nExit, RenderExit::kWritten) << png.strErr;
    ExpectPngMatchesBitmap(m_folder / "named.bmp", m_reference.m_hBitmap);
}

TEST_F(RenderCommand, EveryPngLevelGivesTheSamePicture)
{
    LoadReference({m_rgb});
    // 1 and 12 are the ends of the accepted range, as 0 and 13 are refused in RenderUsage. The
    // level may change the size of the file but not one pixel, so all three are compared with the
    // same reference.
    for (const char* level : {"1", "3", "12"}) {
        const std::filesystem::path output = m_folder / (std::string("level") + level + ".png");
        const CommandRun run = RunCommand({"--png-level", level, m_rgb.string(), output.string()});
        EXPECT_EQ(run.nExit, RenderExit::kWritten) << level << run.strErr;
        ExpectPngMatchesBitmap(output, m_reference.m_hBitmap);
    }
}

struct ThumbnailCase {
    const char* szName;
    int nWidth, nHeight, nSize;
    std::uint32_t nExpectedWidth, nExpectedHeight;
};

// The listing names the case, not its bytes.
void PrintTo(const ThumbnailCase& c, std::ostream* os)
{
    *os << c.szName;
}

class RenderThumbnail : public testing::TestWithParam<ThumbnailCase> {};

TEST_P(RenderThumbnail, ScalesTheLongerSideDownToSize)
{
    const ThumbnailCase& c = GetParam();
    ScratchFolder folder;
    const std::filesystem::path input = folder.Write("in.psd", RgbPsdOfSize(c.nWidth, c.nHeight, 1));
    const CommandRun run =
        RunCommand({"-q", "-s", std::to_string(c.nSize), input.string(), (folder / "thumb.png").string()});
    ASSERT_EQ(run.nExit, RenderExit::kWritten) << run.strErr;
    PngPicture picture;
    std::string error;
    ASSERT_TRUE(ReadPng(folder / "thumb.png", picture, error)) << error;
    EXPECT_EQ(picture.nWidth, c.nExpectedWidth);
    EXPECT_EQ(picture.nHeight, c.nExpectedHeight);
    // The pixels per metre stay those of the source although the picture has fewer pixels, so its
    // size on paper shrinks: 64 pixels at 2834 per metre are about 23 mm, 16 pixels about 6 mm.
    EXPECT_EQ(picture.nXPixelsPerUnit, 2834u) << "the resolution is kept";
}

// The shorter side follows the ratio of the longer one: 64 x 48 at 16 gives 48 * 16 / 64 = 12, and
// 30 x 90 at 45 gives 30 * 45 / 90 = 15. With 20 x 10 at 128 the longer side is already below the
// size, so the picture keeps its own.
INSTANTIATE_TEST_SUITE_P(Sizes, RenderThumbnail,
                         testing::Values(ThumbnailCase{"Landscape", 64, 48, 16, 16, 12},
                                         ThumbnailCase{"Portrait", 30, 90, 45, 15, 45},
                                         ThumbnailCase{"NeverEnlarged", 20, 10, 128, 20, 10}),
                         [](const testing::TestParamInfo<ThumbnailCase>& info) {
                             return std::string(info.param.szName);
                         });

// The command's output through the output file: the mode of a replaced
// file and a link as output.
TEST_F(RenderCommand, AReplacedOutputKeepsItsModeAndALinkStaysALink)
{
    LoadReference({m_rgb});
    const std::filesystem::path output = m_folder.Write("private.png", {'o', 'l', 'd'});
    // 0640 differs from the 0644 that a new file gets under the common umask 022, so a file
    // created afresh without taking over the old mode would be noticed.
    ASSERT_EQ(::chmod(output.c_str(), 0640), 0);
    std::filesystem::create_symlink("private.png", m_folder / "link.png");
    // The file is replaced twice, first by its own name and then through the link, whose target is
    // relative to the link's folder. The checks come after both runs, so the mode has to survive
    // each of them.
    for (const char* name : {"private.png", "link.png"}) {
        const CommandRun run = RunCommand({m_rgb.string(), (m_folder / name).string()});
        EXPECT_EQ(run.nExit, RenderExit::kWritten) << name << run.strErr;
    }
    struct stat status {};
    ASSERT_EQ(::stat(output.c_str(), &status), 0);
    // The mask removes the file type bits from st_mode and leaves the permissions with the set-id
    // and sticky bits, so none of those may have been added either.
    EXPECT_EQ(status.st_mode & 07777, 0640u);
    EXPECT_TRUE(std::filesystem::is_symlink(m_folder / "link.png"));
    ExpectPngMatchesBitmap(output, m_reference.m_hBitmap);
}

} // namespace
