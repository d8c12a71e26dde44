// The installed form of the converter: exit statuses of the real program.
#include "tests/tools/ToolTestSupport.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <sys/wait.h>

namespace {

int RunBinary(const std::string& arguments)
{
    const std::string command = std::string("'") + QUARNEL_RENDER_BINARY + "' " + arguments + " >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(RenderBinary, ExitStatusTellsWhatHappened)
{
    ScratchFolder folder;
    const std::string rgb = "'" + folder.Write("rgb.psd", SmallRgbPsd()).string() + "'";
    const std::string missing = "'" + (folder / "missing.psd").string() + "'";
    const std::string output = "'" + (folder / "out.bmp").string() + "'";
    EXPECT_EQ(RunBinary(""), 2);
    EXPECT_EQ(RunBinary("--frobnicate " + rgb + " " + output), 2);
    EXPECT_EQ(RunBinary("--help"), 0);
    EXPECT_EQ(RunBinary(missing + " " + output), 1);
    EXPECT_FALSE(std::filesystem::exists(folder / "out.bmp"));
    EXPECT_EQ(RunBinary(rgb + " " + output), 0);
    EXPECT_TRUE(std::filesystem::exists(folder / "out.bmp"));
}

} // namespace
