/*
 * Opens files through _wfopen and converts text between UTF-8 and UTF-16, checking results against
 * real files and tables of strings. The two halves belong together: a path starts as bytes,
 * travels as a wide string and must become the same bytes again for the right file to open. Bytes
 * that are not valid UTF-8 therefore survive as single units from U+DC80 to U+DCFF, and wide
 * strings that could not come from such a conversion are refused. Where an error code is checked,
 * errno is cleared just before the call, so that a value left by an earlier one cannot pass.
 */
#include "platform/core/crt.h"

#include "tests/support/TempFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Drops the validity result on purpose: the wide string is filled in even for bytes that are not
// valid UTF-8, and that text is what the caller compares.
std::u16string Widened(std::string_view bytes)
{
    std::u16string wide;
    platform::Utf8ToUtf16(bytes, wide);
    return wide;
}

TEST(WideOpen, OpensAFileWithANonAsciiName)
{
    // The literal is split before the "e" because that letter is a hexadecimal digit and would
    // otherwise be read as part of the escape \x9F.
    TempFile file({'8', 'B', 'P', 'S'}, "Bildgr\xC3\xB6\xC3\x9F"
                                        "e-\xE7\x94\xBB\xE5\x83\x8F.psd");
    FILE* stream = _wfopen(file.WidePath(), u"rb");
    ASSERT_NE(stream, nullptr);
    char bytes[4] = {};
    EXPECT_EQ(std::fread(bytes, 1, 4, stream), 4u);
    // The buffer has no terminating zero, so the length is given.
    EXPECT_EQ(std::string(bytes, 4), "8BPS");
    std::fclose(stream);
}

// Names the shell can give that are not UTF-8: the wide path keeps their
// bytes, so the very file opens.
TEST(WideOpen, OpensAFileWhoseNameIsNotUtf8)
{
    // In turn: a byte that UTF-8 does not use, a three-byte lead followed by a dot, an encoded
    // surrogate (U+DC80), and a two-byte lead followed by a bracket.
    for (const char* name : {"\xFF.psd", "caf\xE9.psd", "\xED\xB2\x80.psd", "\xC3(.psd"}) {
        TempFile file({'8', 'B', 'P', 'S'}, name);
        // Shows that the file system took the name as it stands, so a failure below belongs to the
        // wide open.
        ASSERT_TRUE(std::filesystem::exists(file.Path())) << name;
        FILE* stream = _wfopen(file.WidePath(), u"rb");
        ASSERT_NE(stream, nullptr) << name << ": " << std::strerror(errno);
        std::fclose(stream);
    }
}

TEST(WideOpen, RefusesMissingFilesAndBrokenPaths)
{
    errno = 0;
    EXPECT_EQ(_wfopen(u"/nonexistent-folder/none.psd", u"rb"), nullptr);
    EXPECT_EQ(errno, ENOENT);
    // A high surrogate without its low half has no UTF-8 form, so no path can be made from it.
    // That gives EINVAL, unlike the well-formed path of a missing file above.
    const char16_t unpaired[] = {u'/', u't', u'm', u'p', u'/', 0xD800, u'x', 0};
    errno = 0;
    EXPECT_EQ(_wfopen(unpaired, u"rb"), nullptr);
    EXPECT_EQ(errno, EINVAL);
    errno = 0;
    EXPECT_EQ(_wfopen(nullptr, u"rb"), nullptr);
    EXPECT_EQ(errno, EINVAL);
}

TEST(WideOpen, RefusesModesItDoesNotKnow)
{
    // The file exists, so a refusal below can be put down to the mode.
    TempFile file({1});
    // No mode at all, an unknown first letter, an unknown letter after a good one, x without
    // writing, and an encoding suffix.
    for (const char16_t* mode : {u"", u"q", u"rz", u"rx", u"r,ccs=UTF-8"}) {
        errno = 0;
        EXPECT_EQ(_wfopen(file.WidePath(), mode), nullptr);
        EXPECT_EQ(errno, EINVAL);
    }
}

TEST(WideOpen, WritesAndAppendsAsFopenDoes)
{
    TempFile file({1, 2, 3});
    FILE* stream = _wfopen(file.WidePath(), u"wb");
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(std::fputc('a', stream), 'a');
    std::fclose(stream);
    stream = _wfopen(file.WidePath(), u"ab");
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(std::fputc('b', stream), 'b');
    // Closing flushes the buffered byte, which the size check needs. Had "wb" kept the three old
    // bytes, the size would be 4 and not 2.
    std::fclose(stream);
    EXPECT_EQ(std::filesystem::file_size(file.Path()), 2u) << "w truncates, a appends";
    errno = 0;
    EXPECT_EQ(_wfopen(file.WidePath(), u"wbx"), nullptr) << "x refuses a file that is there";
    EXPECT_EQ(errno, EEXIST);
}

// The open does not wait, but the stream it hands out is an ordinary one:
// blocking, and not inherited by programs the process starts.
TEST(WideOpen, TheStreamBlocksAndClosesOnExec)
{
    TempFile file({1});
    FILE* stream = _wfopen(file.WidePath(), u"rb");
    ASSERT_NE(stream, nullptr);
    // The two flags are kept apart: O_NONBLOCK belongs to the open file and is read with F_GETFL,
    // FD_CLOEXEC to the descriptor and is read with F_GETFD.
    const int fd = ::fileno(stream);
    EXPECT_EQ(::fcntl(fd, F_GETFL) & O_NONBLOCK, 0);
    EXPECT_NE(::fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
    std::fclose(stream);
}

// A link is followed: the kind of what it leads to decides.
TEST(WideOpen, RefusesAFifoBehindALink)
{
    const std::filesystem::path folder = std::filesystem::temp_directory_path();
    // The process id keeps test processes running at the same time from using each other's names.
    const std::string base = "quarnel-" + std::to_string(::getpid());
    const std::filesystem::path fifo = folder / (base + "-fifo");
    const std::filesystem::path link = folder / (base + "-link.psd");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::filesystem::create_symlink(fifo, link);
    errno = 0;
    // Nobody has the fifo open for writing, so an ordinary blocking open would wait here for good.
    // This is an EXPECT, so the removal below runs even when it fails.
    EXPECT_EQ(_wfopen(CString::FromUtf8(link.string()), u"rb"), nullptr);
    EXPECT_EQ(errno, ENXIO);
    std::filesystem::remove(link);
    std::filesystem::remove(fifo);
}

TEST(WideOpen, StreamsKeepTheirCSemantics)
{
    TempFile file({1, 2, 3});
    FILE* stream = _wfopen(file.WidePath(), u"rb");
    ASSERT_NE(stream, nullptr);
    unsigned char bytes[4] = {};
    // One item of 4 bytes is asked of a 3-byte file. The count is 0, yet the position has moved to
    // the end.
    EXPECT_EQ(std::fread(bytes, 4, 1, stream), 0u) << "a short read delivers no whole item";
    EXPECT_NE(std::feof(stream), 0) << "and sets end of file";
    // From position 3 back to 2, so the next read gives the third byte, 3, and leaves the position
    // at 3 again. Ten back from there would be -7.
    EXPECT_EQ(std::fseek(stream, -1, SEEK_CUR), 0);
    EXPECT_EQ(std::feof(stream), 0) << "a relative seek clears end of file";
    EXPECT_EQ(std::fread(bytes, 1, 1, stream), 1u);
    EXPECT_EQ(bytes[0], 3);
    EXPECT_NE(std::fseek(stream, -10, SEEK_CUR), 0) << "a seek before the start fails";
    std::fclose(stream);
}

// The wide text is expected whether or not the bytes are valid; bValidUtf8 is the result the
// conversion should return beside it.
struct ByteString {
    const char* name;
    std::string bytes;
    std::u16string wide;
    bool bValidUtf8;
};

void PrintTo(const ByteString& text, std::ostream* out)
{
    *out << text.name;
}

// Every byte string becomes a wide string that gives back the same bytes;
// a byte that starts no valid sequence is kept as U+DC00 plus the byte.
const ByteString kByteStrings[] = {
    {"Empty", "", u"", true},
    {"Ascii", "a/b.psd", u"a/b.psd", true},
    {"EveryLength", "a\xC3\xA9\xE7\x94\xBB\xF0\x9F\x98\x80", {u'a', 0x00E9, 0x753B, 0xD83D, 0xDE00}, true},
    {"HighestCodePoint", "\xF4\x8F\xBF\xBF", {0xDBFF, 0xDFFF}, true},
    {"LoneContinuation", "a\x80z", {u'a', 0xDC80, u'z'}, false},
    {"LeadWithoutContinuation", "\xC3(", {0xDCC3, u'('}, false},
    {"Latin1", "caf\xE9", {u'c', u'a', u'f', 0xDCE9}, false},
    {"OverlongSlash", "\xC0\xAF", {0xDCC0, 0xDCAF}, false},
    {"OverlongThreeBytes", "\xE0\x80\xAF", {0xDCE0, 0xDC80, 0xDCAF}, false},
    {"EncodedHighSurrogate", "\xED\xA0\x80", {0xDCED, 0xDCA0, 0xDC80}, false},
    {"EncodedKeptByte", "\xED\xB2\x80", {0xDCED, 0xDCB2, 0xDC80}, false},
    {"TruncatedThreeBytes", "\xE7\x94", {0xDCE7, 0xDC94}, false},
    {"TruncatedFourBytes", "\xF0\x9F\x98.", {0xDCF0, 0xDC9F, 0xDC98, u'.'}, false},
    {"AboveUnicode", "\xF4\x90\x80\x80", {0xDCF4, 0xDC90, 0xDC80, 0xDC80}, false},
    {"ByteFF", "\xFF", {0xDCFF}, false},
    {"ValidAfterInvalid", "\xFE\xC3\xA9", {0xDCFE, 0x00E9}, false},
};

class ByteStrings : public testing::TestWithParam<ByteString> {};

// Goes there and back for each row, then once more through CString. For Latin1, E9 has no
// continuation bytes, so it becomes 0xDCE9 with a false result, and then E9 again. An invalid
// sequence is kept byte by byte, not as one unit.
TEST_P(ByteStrings, RoundTripExactly)
{
    const ByteString& text = GetParam();
    std::u16string wide;
    EXPECT_EQ(platform::Utf8ToUtf16(text.bytes, wide), text.bValidUtf8);
    EXPECT_EQ(wide, text.wide);
    std::string back;
    ASSERT_TRUE(platform::Utf16ToUtf8(wide, back));
    EXPECT_EQ(back, text.bytes);
    EXPECT_EQ(CString::FromUtf8(text.bytes).ToUtf8(), text.bytes);
}

INSTANTIATE_TEST_SUITE_P(Table, ByteStrings, testing::ValuesIn(kByteStrings),
                         [](const testing::TestParamInfo<ByteString>& info) { return std::string(info.param.name); });

struct WideString {
    const char* name;
    std::u16string wide;
};

void PrintTo(const WideString& text, std::ostream* out)
{
    *out << text.name;
}

// Wide strings that no bytes give: they cannot be turned into a path.
const WideString kUnencodable[] = {
    {"LoneHighAtEnd", {u'a', 0xD83D}},
    {"LoneHighBeforeText", {0xD83D, u'a'}},
    {"HighBeforeHigh", {0xD83D, 0xD83D, 0xDE00}},
    {"LoneLowBelowKeptBytes", {0xDC7F}},
    {"LoneLowAboveKeptBytes", {0xDD00}},
    {"LoneLowAtTheTop", {0xDFFF}},
    {"KeptBytesSpellingACharacter", {0xDCC3, 0xDCA9}},
    {"KeptBytesSpellingAFourByteCharacter", {0xDCF0, 0xDC9F, 0xDC98, 0xDC80}},
};

class UnencodableWideStrings : public testing::TestWithParam<WideString> {};

// Two kept bytes that together spell a character are refused as well: 0xDCC3 0xDCA9 would give C3
// A9, which reads back as the single unit 0x00E9, a different text.
TEST_P(UnencodableWideStrings, AreRefused)
{
    // Starts filled, so the check for empty shows that a refusal clears the output.
    std::string bytes = "left over";
    EXPECT_FALSE(platform::Utf16ToUtf8(GetParam().wide, bytes));
    EXPECT_TRUE(bytes.empty());
    EXPECT_TRUE(CString(GetParam().wide).ToUtf8().empty());
}

INSTANTIATE_TEST_SUITE_P(Table, UnencodableWideStrings, testing::ValuesIn(kUnencodable),
                         [](const testing::TestParamInfo<WideString>& info) { return std::string(info.param.name); });

// Kept bytes next to characters, or alone, read back as the same text.
TEST(TextConversion, KeptBytesThatSpellNothingRoundTrip)
{
    // Their bytes are C3; C3 61, where 61 continues nothing; C3 A9 A9, where the first two form a
    // character and the last is left over; and E9 C3 A9, where C3 cannot continue E9.
    for (const std::u16string& wide : {std::u16string{0xDCC3}, std::u16string{0xDCC3, u'a'},
                                       std::u16string{0x00E9, 0xDCA9}, std::u16string{0xDCE9, 0x00E9}}) {
        std::string bytes;
        ASSERT_TRUE(platform::Utf16ToUtf8(wide, bytes));
        EXPECT_EQ(Widened(bytes), wide);
    }
}

} // namespace
