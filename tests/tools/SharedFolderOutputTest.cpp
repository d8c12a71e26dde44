// Outputs in folders that other users can write to: another user plays the
// attacker, planting links and files where we write, and our process is the
// victim. Skipped where the tests cannot become another user.
#include "platform/core/uniquefd.h"
#include "tests/tools/OtherUser.h"
#include "tests/tools/ToolTestSupport.h"
#include "tools/output/OutputFile.h"

#include <cerrno>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// A link to be planted: in which folder, under which name, to where (all
// within the scratch folder), and whether the other user plants it.
struct Plant {
    const char* szFolder;
    const char* szName;
    const char* szDestination;
    bool bByOtherUser;
};

Bytes Text(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

// The victim's private folder with its files, a folder of our own, shared
// folders with the sticky bit (ours and the other user's) and a group
// folder of the other user's group.
class SharedFolders {
public:
    SharedFolders()
    {
        MakeFolder("victim", 0700);
        m_folder.Write("victim/.bashrc", Text("victim"));
        m_folder.Write("victim/picture.png", Text("old"));
        MakeFolder("mine", 0755);
        MakeFolder("shared", 01777);
        MakeFolder("shared-of-other", 01777);
        EXPECT_EQ(::chown((m_folder / "shared-of-other").c_str(), kOtherUser, kOtherUser), 0);
        MakeFolder("group", 02775);
        EXPECT_EQ(::chown((m_folder / "group").c_str(), 0, kOtherUser), 0);
    }

    fs::path operator/(const std::string& name) const { return m_folder / name; }
    const ScratchFolder& Scratch() const { return m_folder; }

    // Plants the links; false when the other user could not be played.
    bool PlantAll(const std::vector<Plant>& plants)
    {
        for (const Plant& plant : plants) {
            const std::string destination = (m_folder / plant.szDestination).string();
            if (!plant.bByOtherUser) {
                fs::create_symlink(destination, m_folder / plant.szFolder / plant.szName);
                continue;
            }
            // The folder is opened here, so that the other user needs no way
            // into the scratch folder's parents.
            const platform::UniqueFd folder(
                ::open((m_folder / plant.szFolder).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
            const char* name = plant.szName;
            const OtherUserRun run =
                AsOtherUser([&] { return ::symlinkat(destination.c_str(), folder.Get(), name) == 0; });
            if (run == OtherUserRun::kCannotBecomeOtherUser)
                return false;
            EXPECT_EQ(run, OtherUserRun::kDone) << "planting " << plant.szName;
        }
        return true;
    }

    // No temporary file is left in any of the m_folder.
    void ExpectNoTemporaryFile() const
    {
        for (const auto& entry : fs::recursive_directory_iterator(m_folder.Path())) {
            const std::string name = entry.path().filename().string();
            EXPECT_TRUE(name == ".bashrc" || name.front() != '.') << entry.path();
        }
    }

private:
    void MakeFolder(const std::string& name, mode_t mode)
    {
        fs::create_directory(m_folder / name);
        EXPECT_EQ(::chmod((m_folder / name).c_str(), mode), 0);
    }

    ScratchFolder m_folder;
};

struct TrapCase {
    const char* what;
    std::vector<Plant> plants;
    const char* szTarget;
    bool bWritten;
    const char* szError; // a part of the error when nothing is written
    const char* szMade;  // the file that gets the new bytes when written
};

bool WriteText(const fs::path& target, const char* text, std::string& error)
{
    return WriteFileAtomically(
        target, [text](FILE* file, std::string&) { return std::fputs(text, file) >= 0; }, error);
}

TEST(SharedFolderOutput, LinksAreFollowedOnlyWhereTheyCanBeTrusted)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to play another user";
    const TrapCase cases[] = {
        {"another user's link to a victim's file",
         {{"shared", "out.png", "victim/.bashrc", true}},
         "shared/out.png",
         false,
         "shared/out.png is a link of another user in a shared folder",
         nullptr},
        {"another user's dangling link",
         {{"shared", "key.bmp", "victim/authorized_keys", true}},
         "shared/key.bmp",
         false,
         "shared/key.bmp is a link of another user in a shared folder",
         nullptr},
        {"another user's link further down a chain",
         {{"mine", "out.png", "shared/trap.png", false}, {"shared", "trap.png", "victim/.bashrc", true}},
         "mine/out.png",
         false,
         "shared/trap.png is a link of another user in a shared folder",
         nullptr},
        {"another user's link as a folder on the way",
         {{"shared", "drop", "victim", true}},
         "shared/drop/.bashrc",
         false,
         "shared/drop is a link of another user in a shared folder",
         nullptr},
        {"our own link",
         {{"shared", "out.png", "victim/picture.png", false}},
         "shared/out.png",
         true,
         "",
         "victim/picture.png"},
        {"our own dangling link",
         {{"shared", "out.png", "victim/new.png", false}},
         "shared/out.png",
         true,
         "",
         "victim/new.png"},
        {"the folder owner's link",
         {{"shared-of-other", "out.png", "victim/picture.png", true}},
         "shared-of-other/out.png",
         true,
         "",
         "victim/picture.png"},
        {"the folder owner's dangling link",
         {{"shared-of-other", "out.png", "victim/new.png", true}},
         "shared-of-other/out.png",
         false,
         "shared-of-other/out.png is a link of another user in a shared folder to no file",
         nullptr},
    };
    for (const TrapCase& c : cases) {
        SCOPED_TRACE(c.what);
        SharedFolders folders;
        if (!folders.PlantAll(c.plants))
            GTEST_SKIP() << "cannot become user " << kOtherUser;
        std::string error;
        EXPECT_EQ(WriteText(folders / c.szTarget, "new", error), c.bWritten) << error;
        if (c.bWritten)
            EXPECT_EQ(ReadAllBytes(folders / c.szMade), Text("new"));
        else
            EXPECT_NE(error.find(c.szError), std::string::npos) << error;
        EXPECT_EQ(ReadAllBytes(folders / "victim/.bashrc"), Text("victim"));
        if (!c.bWritten) {
            EXPECT_EQ(ReadAllBytes(folders / "victim/picture.png"), Text("old"));
            EXPECT_FALSE(fs::exists(folders / "victim/authorized_keys"));
            EXPECT_FALSE(fs::exists(folders / "victim/new.png"));
        }
        for (const Plant& plant : c.plants)
            EXPECT_TRUE(fs::is_symlink(folders / plant.szFolder / plant.szName)) << plant.szName;
        folders.ExpectNoTemporaryFile();
    }
}

// Another user's world-writable file where we write is replaced by a file
// of our own with a new file's mode, which that user can no longer write.
TEST(SharedFolderOutput, AnotherUsersFileLendsItsModeToNoOne)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to play another user";
    const SharedFolders folders;
    for (const char* folderName : {"group", "shared"}) {
        SCOPED_TRACE(folderName);
        const platform::UniqueFd folder(::open((folders / folderName).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        const OtherUserRun planted = AsOtherUser([&] {
            const int fd = ::openat(folder.Get(), "out.png", O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            return fd >= 0 && ::write(fd, "old", 3) == 3 && ::close(fd) == 0;
        });
        if (planted == OtherUserRun::kCannotBecomeOtherUser)
            GTEST_SKIP() << "cannot become user " << kOtherUser;
        ASSERT_EQ(planted, OtherUserRun::kDone);

        const mode_t previous = ::umask(022);
        std::string error;
        const bool written = WriteText(folders / folderName / "out.png", "new", error);
        ::umask(previous);
        ASSERT_TRUE(written) << error;
        struct stat status {};
        ASSERT_EQ(::stat((folders / folderName / "out.png").c_str(), &status), 0);
        EXPECT_EQ(status.st_uid, ::geteuid());
        EXPECT_EQ(status.st_mode & 07777, 0644u);
        EXPECT_EQ(ReadAllBytes(folders / folderName / "out.png"), Text("new"));
        const OtherUserRun rewritten = AsOtherUser([&] {
            const int fd = ::openat(folder.Get(), "out.png", O_WRONLY | O_CLOEXEC);
            return fd >= 0 && ::write(fd, "bad", 3) == 3;
        });
        EXPECT_EQ(rewritten, OtherUserRun::kFailed) << "the other user can still write our picture";
        EXPECT_EQ(ReadAllBytes(folders / folderName / "out.png"), Text("new"));
    }
}

// The converter says why it wrote nothing, and fails.
TEST(SharedFolderOutput, TheConverterSaysWhyTheFileWasNotWritten)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to play another user";
    SharedFolders folders;
    if (!folders.PlantAll({{"shared", "holiday.bmp", "victim/.bashrc", true}}))
        GTEST_SKIP() << "cannot become user " << kOtherUser;
    const std::string input = folders.Scratch().Write("holiday.psd", SmallRgbPsd()).string();
    const CommandRun run = RunCommand({"--format", "bmp", "-o", (folders / "shared").string(), input});
    EXPECT_EQ(run.nExit, RenderExit::kFailed);
    const std::string output = (folders / "shared/holiday.bmp").string();
    EXPECT_EQ(run.strErr, "quarnel-render: " + output + " not written: " + output +
                              " is a link of another user in a shared folder\n");
    EXPECT_EQ(ReadAllBytes(folders / "victim/.bashrc"), Text("victim"));
}

} // namespace
