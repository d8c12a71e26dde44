// The all-or-nothing output file: what a replaced file keeps, links,
// temporary names, and what is left behind when anything fails.
#include "tools/output/OutputFile.h"

#include "tests/tools/ToolTestSupport.h"

#include <climits>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Writes the text through WriteFileAtomically and takes fputs's negative result as the failure.
// The callback leaves its error string alone, so any text in `error` comes from
// WriteFileAtomically itself.
bool WriteText(const std::filesystem::path& target, const char* text, std::string& error)
{
    return WriteFileAtomically(
        target, [text](FILE* file, std::string&) { return std::fputs(text, file) >= 0; }, error);
}

// Masks off the file type and keeps the permission, set-id and sticky bits. A stat that fails
// gives 0, which equals none of the modes the tests expect, so a missing file fails the
// comparison. Links are followed.
mode_t ModeOf(const std::filesystem::path& path)
{
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 ? status.st_mode & 07777 : 0;
}

TEST(OutputFile, ReplacesTheTargetOnlyWhenEverythingWasWritten)
{
    ScratchFolder folder;
    const std::filesystem::path target = folder.Write("picture.bmp", {'o', 'l', 'd'});
    std::string error;

    // The callback has already put bytes in the stream when it gives up, so a target written in
    // place would show "half" or be empty. Its message must reach the caller unchanged.
    const bool failed = WriteFileAtomically(
        target,
        [](FILE* file, std::string& writeError) {
            std::fputs("half", file);
            writeError = "stopped half way";
            return false;
        },
        error);
    EXPECT_FALSE(failed);
    EXPECT_EQ(error, "stopped half way");
    EXPECT_EQ(ReadAllBytes(target), (Bytes{'o', 'l', 'd'})) << "the old file stays";
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"picture.bmp"}) << "no temporary file is left";

    EXPECT_TRUE(WriteText(target, "new", error)) << error;
    EXPECT_EQ(ReadAllBytes(target), (Bytes{'n', 'e', 'w'}));
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"picture.bmp"});
}

struct ModeCase {
    const char* szName;
    mode_t mode;
};

// The listing names the case, not its bytes.
void PrintTo(const ModeCase& c, std::ostream* os)
{
    *os << c.szName;
}

class ReplacedFileMode : public testing::TestWithParam<ModeCase> {};

TEST_P(ReplacedFileMode, IsKept)
{
    ScratchFolder folder;
    const std::filesystem::path target = folder.Write("picture.png", {'o', 'l', 'd'});
    // An explicit chmod sets the mode exactly, whatever umask the tests run under.
    ASSERT_EQ(::chmod(target.c_str(), GetParam().mode), 0);
    std::string error;
    ASSERT_TRUE(WriteText(target, "new", error)) << error;
    EXPECT_EQ(ModeOf(target), GetParam().mode);
    EXPECT_EQ(ReadAllBytes(target), (Bytes{'n', 'e', 'w'}));
}

// With 0444 even the owner has no write permission on the old file; it must still be replaced, and
// the new one must come out read-only too.
INSTANTIATE_TEST_SUITE_P(Modes, ReplacedFileMode,
                         testing::Values(ModeCase{"Private0600", 0600}, ModeCase{"Group0640", 0640},
                                         ModeCase{"Everyone0644", 0644}, ModeCase{"ReadOnly0444", 0444},
                                         ModeCase{"Executable0755", 0755}),
                         [](const testing::TestParamInfo<ModeCase>& info) { return std::string(info.param.szName); });

TEST(OutputFile, ANewFileGetsTheModeTheUmaskLeaves)
{
    ScratchFolder folder;
    // The umask belongs to the whole process, so it is put back before the ASSERT, which would
    // leave the test early on a failure. A new file asks for 0666, and 0666 without 027 is 0640.
    const mode_t previous = ::umask(027);
    std::string error;
    const bool written = WriteText(folder / "new.png", "new", error);
    ::umask(previous);
    ASSERT_TRUE(written) << error;
    EXPECT_EQ(ModeOf(folder / "new.png"), 0640u);
}

struct OwnerCase {
    const char* what;
    uid_t owner;       // the replaced file's owner; 0 stands for ourselves
    mode_t mode;       // and its mode
    gid_t group;       // and its group
    mode_t wantedMode; // the new file's mode under the umask 022
    bool bGroupKept;
};

// Only the superuser can make a file of someone else's to replace, or give
// its own file a group it is not in.
TEST(OutputFile, AReplacedFileLendsItsModeAndGroupOnlyWhenItIsOurs)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only the superuser may give a file to someone else";
    // Each mode is chosen so that keeping it and starting afresh give different results under the
    // umask 022. A fresh file would get 0644, so 0640 in the first case can only come from the old
    // file; in the second, 0666 would show that the stranger's mode had been taken over.
    const OwnerCase cases[] = {
        {"our own file keeps its mode and group", 0, 0640, 23456, 0640, true},
        {"another user's file lends nothing", 12345, 0666, 23456, 0644, false},
    };
    for (const OwnerCase& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchFolder folder;
        const std::filesystem::path target = folder.Write("picture.png", {'o', 'l', 'd'});
        ASSERT_EQ(::chown(target.c_str(), c.owner == 0 ? ::geteuid() : c.owner, c.group), 0);
        ASSERT_EQ(::chmod(target.c_str(), c.mode), 0);
        const mode_t previous = ::umask(022);
        std::string error;
        const bool written = WriteText(target, "new", error);
        ::umask(previous);
        ASSERT_TRUE(written) << error;
        struct stat status {};
        ASSERT_EQ(::stat(target.c_str(), &status), 0);
        // The result belongs to the writing user even where the old file was someone else's, so
        // the old file was not simply rewritten.
        EXPECT_EQ(status.st_uid, ::geteuid());
        // Checks both directions: the group must be 23456 in the first case and must not be in the
        // second.
        EXPECT_EQ(status.st_gid == c.group, c.bGroupKept);
        EXPECT_EQ(status.st_mode & 07777, c.wantedMode);
        EXPECT_EQ(ReadAllBytes(target), (Bytes{'n', 'e', 'w'}));
    }
}

// Where each link of a chain points, relative to the folder or absolute.
struct LinkCase {
    const char* szName;
    // For ChainOfTwo, first.png points at second.png, and second.png at real/picture.png.
    std::vector<std::string> links; // link i points at links[i + 1]; the last at the file
    bool bFileExists;
    bool bAbsolute;
};

// The listing names the case, not its bytes.
void PrintTo(const LinkCase& c, std::ostream* os)
{
    *os << c.szName;
}

class SymbolicLinkOutput : public testing::TestWithParam<LinkCase> {};

TEST_P(SymbolicLinkOutput, IsWrittenAtTheLinksTargetAndStaysALink)
{
    const LinkCase& c = GetParam();
    ScratchFolder folder;
    // The file lies in another folder than the links, so a write that stopped at the link's own
    // folder would be noticed.
    std::filesystem::create_directory(folder / "real");
    const std::filesystem::path file = folder / "real" / "picture.png";
    if (c.bFileExists)
        folder.Write("real/picture.png", {'o', 'l', 'd'});
    // The links must be made from first to last. std::filesystem::relative resolves links that
    // already exist, so if second.png were there before first.png, first.png would point straight
    // at real/picture.png and the chain would be one link long.
    for (std::size_t i = 0; i < c.links.size(); ++i) {
        const std::filesystem::path next = i + 1 < c.links.size() ? folder / c.links[i + 1] : file;
        std::filesystem::create_symlink(c.bAbsolute ? next : std::filesystem::relative(next, folder.Path()),
                                        folder / c.links[i]);
    }
    std::string error;
    ASSERT_TRUE(WriteText(folder / c.links.front(), "new", error)) << error;
    // is_symlink looks at the link itself without following it, so a link replaced by a regular
    // file is caught.
    for (const std::string& link : c.links)
        EXPECT_TRUE(std::filesystem::is_symlink(folder / link)) << link;
    EXPECT_EQ(ReadAllBytes(file), (Bytes{'n', 'e', 'w'}));
    // The one entry besides the links is the folder `real`: ChainOfTwo gives 2 + 1 = 3.
    EXPECT_EQ(folder.Names().size(), c.links.size() + 1) << "no temporary file is left";
    EXPECT_EQ(std::filesystem::directory_iterator(folder / "real")->path().filename(), "picture.png");
}

INSTANTIATE_TEST_SUITE_P(Links, SymbolicLinkOutput,
                         testing::Values(LinkCase{"Relative", {"link.png"}, true, false},
                                         LinkCase{"Absolute", {"link.png"}, true, true},
                                         LinkCase{"ChainOfTwo", {"first.png", "second.png"}, true, false},
                                         LinkCase{"DanglingMakesTheFile", {"link.png"}, false, false}),
                         [](const testing::TestParamInfo<LinkCase>& info) { return std::string(info.param.szName); });

TEST(OutputFile, ALinkLoopIsReportedAndNothingIsWritten)
{
    ScratchFolder folder;
    // A link may be made before its target exists, which lets the two point at each other.
    std::filesystem::create_symlink("b.png", folder / "a.png");
    std::filesystem::create_symlink("a.png", folder / "b.png");
    std::string error;
    EXPECT_FALSE(WriteText(folder / "a.png", "new", error));
    EXPECT_NE(error.find("Too many levels of symbolic links"), std::string::npos) << error;
    EXPECT_EQ(folder.Names(), (std::vector<std::string>{"a.png", "b.png"}));
}

TEST(OutputFile, NamesUpToTheLengthLimitCanBeWritten)
{
    ScratchFolder folder;
    // A temporary name of the form tested below is 12 bytes longer than the target's: a leading
    // dot, then a dot and ten characters. 200 becomes 212 and fits, while NAME_MAX (255) would
    // become 267 and has to be cut.
    for (const std::size_t length : {std::size_t{200}, std::size_t{NAME_MAX}}) {
        const std::string name = std::string(length - 4, 'n') + ".png";
        std::string error;
        EXPECT_TRUE(WriteText(folder / name, "new", error)) << length << ": " << error;
        EXPECT_EQ(ReadAllBytes(folder / name), (Bytes{'n', 'e', 'w'}));
    }
    EXPECT_EQ(folder.Names().size(), 2u);
}

struct TemporaryNameCase {
    const char* szName;
    std::string strTarget;
    // Ends with the dot before the random part, so it also fixes where the target's name was cut.
    std::string strExpectedStart;
};

// The listing names the case, not its bytes.
void PrintTo(const TemporaryNameCase& c, std::ostream* os)
{
    *os << c.szName;
}

class TemporaryName : public testing::TestWithParam<TemporaryNameCase> {};

// The longest result is 1 + 243 + 11 = 255 bytes. In the wide-character case a cut after 243 bytes
// would keep only the first byte of the three-byte character, so the cut moves back to 242 and the
// name has 254 bytes.
TEST_P(TemporaryName, IsHiddenWithinTheLimitAndCutsNoCharacter)
{
    const std::string name = TemporaryNameFor(GetParam().strTarget, "RANDOM1234");
    EXPECT_LE(name.size(), static_cast<std::size_t>(NAME_MAX));
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(name.rfind(GetParam().strExpectedStart, 0), 0u) << name;
    EXPECT_EQ(name.substr(name.size() - 11), ".RANDOM1234");
}

// 243 bytes are left for the target's name; "\xE7\x94\xBB" is one
// three-byte character.
INSTANTIATE_TEST_SUITE_P(
    Names, TemporaryName,
    testing::Values(TemporaryNameCase{"Short", "picture.png", ".picture.png."},
                    TemporaryNameCase{"LongIsCut", std::string(255, 'n'), "." + std::string(243, 'n') + "."},
                    TemporaryNameCase{"CutBeforeAWideCharacter", std::string(242, 'n') + "\xE7\x94\xBB" + "xyz",
                                      "." + std::string(242, 'n') + "."}),
    [](const testing::TestParamInfo<TemporaryNameCase>& info) { return std::string(info.param.szName); });

TEST(OutputFile, ReportsAFolderThatDoesNotExist)
{
    ScratchFolder folder;
    std::string error;
    // Shows that the missing folder is found before the callback runs, so no picture is produced
    // for nothing.
    bool called = false;
    EXPECT_FALSE(WriteFileAtomically(
        folder / "missing" / "picture.png",
        [&](FILE*, std::string&) {
            called = true;
            return true;
        },
        error));
    EXPECT_FALSE(called);
    EXPECT_EQ(error, "the folder " + (folder / "missing").string() + " does not exist");
}

TEST(OutputFile, RefusesToReplaceAFolderOrAnotherKindOfFile)
{
    ScratchFolder folder;
    std::filesystem::create_directory(folder / "folder.png");
    // Opening a pipe for writing waits until someone reads it, so a writer that opened this target
    // directly would hang the test instead of failing it.
    ASSERT_EQ(::mkfifo((folder / "pipe.png").c_str(), 0600), 0);
    for (const char* name : {"folder.png", "pipe.png"}) {
        std::string error;
        EXPECT_FALSE(WriteText(folder / name, "x", error)) << name;
        EXPECT_FALSE(error.empty());
    }
    EXPECT_EQ(folder.Names(), (std::vector<std::string>{"folder.png", "pipe.png"})) << "no temporary file is left";
    // The names alone would not show a pipe that a rename had replaced with a regular file, so the
    // kinds are checked as well.
    EXPECT_TRUE(std::filesystem::is_directory(folder / "folder.png"));
    EXPECT_TRUE(std::filesystem::is_fifo(folder / "pipe.png"));
}

} // namespace
