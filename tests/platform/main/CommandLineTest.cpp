/*
 * Checks how a start of the program is understood, from its arguments to the request that one
 * instance sends another. Tables of cases drive the argument parser, the request decoder and a
 * real start in a separate process, and a plain test covers making a path absolute. File names are
 * treated as bytes throughout, so several cases use names that are not valid UTF-8. The parser,
 * path and request tests call the platform functions directly, while the start-up cases run the
 * probe program and look at its exit code and its two output streams.
 */
#include "platform/main/commandline.h"

#include "QuarnelVersion.h"
#include "platform/main/instancechannel.h"
#include "tests/platform/main/StartProbe.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

using platform::CommandLine;

struct ParseCase {
    const char* name;
    // The arguments after the program name, which the test puts in front itself.
    std::vector<const char*> arguments;
    CommandLine::Action action;
    std::string file;
};

// The listing names the case, not its bytes.
void PrintTo(const ParseCase& c, std::ostream* os)
{
    *os << c.name;
}

class ParsedCommandLine : public testing::TestWithParam<ParseCase> {};

TEST_P(ParsedCommandLine, GivesItsActionAndFile)
{
    std::vector<const char*> argv{"quarnel"};
    argv.insert(argv.end(), GetParam().arguments.begin(), GetParam().arguments.end());
    // The vector has no closing null pointer, so the parser has to go by the count.
    const CommandLine line = platform::ParseCommandLine(static_cast<int>(argv.size()), argv.data());
    EXPECT_EQ(line.action, GetParam().action);
    // Compared for usage errors too: with two files the first one is kept, and "a.psd -h" keeps
    // its file although help is shown.
    EXPECT_EQ(line.strFile, GetParam().file);
    // An error text is present exactly when the action is UsageError.
    EXPECT_EQ(line.strError.empty(), line.action != CommandLine::Action::UsageError);
}

// For file URIs the scheme is matched in any case and the host must be empty or localhost. Escapes
// become single bytes, so "b%25.psd" gives "b%.psd", while "%2." is refused because a dot is no
// hex digit. "%00" is refused as well, since a path cannot hold a zero byte. "filet.psd" has no
// colon after "file" and stays a plain name.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParsedCommandLine,
    testing::Values(
        ParseCase{"nothing", {}, CommandLine::Action::Run, ""},
        ParseCase{"file", {"wide.psd"}, CommandLine::Action::Run, "wide.psd"},
        ParseCase{"help", {"--help"}, CommandLine::Action::ShowHelp, ""},
        ParseCase{"short_help_after_file", {"a.psd", "-h"}, CommandLine::Action::ShowHelp, "a.psd"},
        ParseCase{"version", {"--version"}, CommandLine::Action::ShowVersion, ""},
        ParseCase{"unknown_option", {"--fullscreen"}, CommandLine::Action::UsageError, ""},
        ParseCase{"two_files", {"a.psd", "b.psd"}, CommandLine::Action::UsageError, "a.psd"},
        ParseCase{"empty_name", {""}, CommandLine::Action::UsageError, ""},
        ParseCase{"dash_file_after_end_of_options", {"--", "-x.psd"}, CommandLine::Action::Run, "-x.psd"},
        ParseCase{"lone_dash_is_a_name", {"-"}, CommandLine::Action::Run, "-"},
        ParseCase{"bytes_not_utf8", {"\xFF\xFE.psd"}, CommandLine::Action::Run, "\xFF\xFE.psd"},
        ParseCase{"file_uri", {"file:///path%20with%20space.psd"}, CommandLine::Action::Run, "/path with space.psd"},
        ParseCase{"file_uri_localhost", {"FILE://localhost/a/b%25.psd"}, CommandLine::Action::Run, "/a/b%.psd"},
        ParseCase{"file_uri_one_slash", {"file:/a.psd"}, CommandLine::Action::Run, "/a.psd"},
        ParseCase{"file_uri_bytes", {"file:///%FF%fe.psd"}, CommandLine::Action::Run, "/\xFF\xFE.psd"},
        ParseCase{"file_uri_fragment", {"file:///a.psd#x"}, CommandLine::Action::Run, "/a.psd"},
        ParseCase{"file_uri_other_host", {"file://elsewhere/a.psd"}, CommandLine::Action::UsageError, ""},
        ParseCase{"file_uri_zero_byte", {"file:///a%00.psd"}, CommandLine::Action::UsageError, ""},
        ParseCase{"file_uri_bad_escape", {"file:///a%2.psd"}, CommandLine::Action::UsageError, ""},
        ParseCase{"file_uri_relative", {"file:a.psd"}, CommandLine::Action::UsageError, ""},
        ParseCase{"name_beginning_with_file", {"filet.psd"}, CommandLine::Action::Run, "filet.psd"}),
    [](const testing::TestParamInfo<ParseCase>& info) { return std::string(info.param.name); });

TEST(AbsolutePath, JoinsTheCurrentFolderByteForByte)
{
    char folder[4096];
    // getcwd returns null when the folder's path does not fit the buffer; the test then stops
    // before using it.
    ASSERT_NE(::getcwd(folder, sizeof folder), nullptr);
    // 0xFF never occurs in UTF-8, so a detour through a Unicode string would change the name.
    EXPECT_EQ(platform::AbsolutePath("sub/\xFF.psd"), std::string(folder) + "/sub/\xFF.psd");
    EXPECT_EQ(platform::AbsolutePath("/abs/x.psd"), "/abs/x.psd");
    EXPECT_EQ(platform::AbsolutePath(""), "");
}

struct RequestCase {
    const char* name;
    // A std::string because requests contain zero bytes.
    std::string bytes;
    bool valid;
    std::string path;
};

// The listing names the case, not its bytes.
void PrintTo(const RequestCase& c, std::ostream* os)
{
    *os << c.name;
}

class DecodedRequest : public testing::TestWithParam<RequestCase> {};

TEST_P(DecodedRequest, TakesOnlyWellFormedRequests)
{
    const std::optional<std::string> path = platform::DecodeRequest(GetParam().bytes);
    ASSERT_EQ(path.has_value(), GetParam().valid);
    // "raise" decodes to a path that is present but empty, which differs from no value, the answer
    // to a malformed request. Encoding that empty path must therefore give "raise" again.
    if (path) {
        EXPECT_EQ(*path, GetParam().path);
        EXPECT_EQ(platform::EncodeRequest(*path), GetParam().bytes) << "the request round-trips";
    }
}

using namespace std::string_literals;
// The s suffix keeps the zero bytes: "raise\0"s has six bytes, while a plain literal would be cut
// at the zero and equal the unterminated case. A new case must not put an octal digit right after
// \0, as it would become part of the escape.
INSTANTIATE_TEST_SUITE_P(
    Cases, DecodedRequest,
    testing::Values(RequestCase{"raise", "raise\0"s, true, ""},
                    RequestCase{"open", "open\0/a/b.psd\0"s, true, "/a/b.psd"},
                    RequestCase{"open_bytes_not_utf8", "open\0/\xFF\n.psd\0"s, true, "/\xFF\n.psd"},
                    RequestCase{"empty", ""s, false, ""}, RequestCase{"raise_unterminated", "raise"s, false, ""},
                    RequestCase{"open_relative_path", "open\0a.psd\0"s, false, ""},
                    RequestCase{"open_empty_path", "open\0\0"s, false, ""},
                    RequestCase{"open_unterminated", "open\0/a.psd"s, false, ""},
                    RequestCase{"open_two_paths", "open\0/a\0/b\0"s, false, ""},
                    RequestCase{"unknown_verb", "quit\0"s, false, ""}),
    [](const testing::TestParamInfo<RequestCase>& info) { return std::string(info.param.name); });

// The start-up without a display: the options that only print must not need
// one, so the probe runs on a platform that cannot start.
struct StartupCase {
    const char* name;
    QStringList arguments;
    int exitCode;
    // Output and errors are searched for as parts of the streams; an empty string matches whatever
    // was printed.
    std::string output;
    std::string errors;
};

// The listing names the case, not its bytes.
void PrintTo(const StartupCase& c, std::ostream* os)
{
    *os << c.name;
}

class StartupWithoutDisplay : public testing::TestWithParam<StartupCase> {};

TEST_P(StartupWithoutDisplay, PrintsAndEnds)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove("DISPLAY");
    environment.remove("WAYLAND_DISPLAY");
    // The xcb platform needs an X server, and the variables naming a display were just removed.
    environment.insert("QT_QPA_PLATFORM", "xcb");
    StartProbe probe(environment, GetParam().arguments);
    // Finish closes the probe's input and waits for its end, so the output read afterwards is
    // complete. It gives -1 for a crash or a hang, which no case expects.
    EXPECT_EQ(probe.Finish(), GetParam().exitCode);
    const std::string output = probe.Process().readAllStandardOutput().toStdString();
    EXPECT_NE(output.find(GetParam().output), std::string::npos) << output;
    EXPECT_NE(probe.ErrorOutput().find(GetParam().errors), std::string::npos) << probe.ErrorOutput();
}

// Usage errors end with 2 and write to the error stream. The last name, at 5000 characters, is
// longer than the 4096 bytes Linux allows a path; the expected words are the system's own text for
// that error.
INSTANTIATE_TEST_SUITE_P(
    Cases, StartupWithoutDisplay,
    testing::Values(StartupCase{"help", {"--help"}, 0, "Usage: quarnel_start_probe [FILE]\n", ""},
                    StartupCase{"version", {"--version"}, 0, "quarnel " QUARNEL_VERSION_STRING "\n", ""},
                    StartupCase{"unknown_option", {"--bogus"}, 2, "", "unknown option '--bogus'"},
                    StartupCase{"two_files", {"a.psd", "b.psd"}, 2, "", "only one FILE"},
                    StartupCase{"path_too_long", {QString(5000, u'x')}, 2, "", "File name too long"}),
    [](const testing::TestParamInfo<StartupCase>& info) { return std::string(info.param.name); });

} // namespace
