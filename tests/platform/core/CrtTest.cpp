#include <gtest/gtest.h>

#include "platform/core/crt.h"
#include "tests/support/TempFile.h"

namespace {

TEST(WideOpen, OpensAFileWithANonAsciiName)
{
    TempFile file({'8', 'B', 'P', 'S'}, "Bildgr\xC3\xB6\xC3\x9F" "e-\xE7\x94\xBB\xE5\x83\x8F.psd");
    FILE* stream = _wfopen(file.WidePath(), u"rb");
    ASSERT_NE(stream, nullptr);
    char bytes[4] = {};
    EXPECT_EQ(std::fread(bytes, 1, 4, stream), 4u);
    EXPECT_EQ(std::string(bytes, 4), "8BPS");
    std::fclose(stream);
}

TEST(WideOpen, RefusesMissingFilesAndBrokenPaths)
{
    EXPECT_EQ(_wfopen(u"/nonexistent-folder/none.psd", u"rb"), nullptr);
    const char16_t unpaired[] = {u'/', u't', u'm', u'p', u'/', 0xD800, u'x', 0};
    EXPECT_EQ(_wfopen(unpaired, u"rb"), nullptr);
    EXPECT_EQ(_wfopen(nullptr, u"rb"), nullptr);
}

TEST(WideOpen, StreamsKeepTheirCSemantics)
{
    TempFile file({1, 2, 3});
    FILE* stream = _wfopen(file.WidePath(), u"rb");
    ASSERT_NE(stream, nullptr);
    unsigned char bytes[4] = {};
    EXPECT_EQ(std::fread(bytes, 4, 1, stream), 0u) << "a short read delivers no whole item";
    EXPECT_NE(std::feof(stream), 0) << "and sets end of file";
    EXPECT_EQ(std::fseek(stream, -1, SEEK_CUR), 0);
    EXPECT_EQ(std::feof(stream), 0) << "a relative seek clears end of file";
    EXPECT_EQ(std::fread(bytes, 1, 1, stream), 1u);
    EXPECT_EQ(bytes[0], 3);
    EXPECT_NE(std::fseek(stream, -10, SEEK_CUR), 0) << "a seek before the start fails";
    std::fclose(stream);
}

TEST(TextConversion, RoundTripsEveryPlane)
{
    const std::string utf8 = "a\xC3\xA9\xE7\x94\xBB\xF0\x9F\x98\x80";
    std::u16string wide;
    ASSERT_TRUE(platform::Utf8ToUtf16(utf8, wide));
    EXPECT_EQ(wide, (std::u16string{u'a', 0x00E9, 0x753B, 0xD83D, 0xDE00}));
    std::string back;
    ASSERT_TRUE(platform::Utf16ToUtf8(wide, back));
    EXPECT_EQ(back, utf8);
}

TEST(TextConversion, RefusesMalformedUtf8)
{
    std::u16string wide;
    for (const std::string bad : {"\xC3", "\xC0\xAF", "\xED\xA0\x80", "\xFF", "\xF4\x90\x80\x80"})
        EXPECT_FALSE(platform::Utf8ToUtf16(bad, wide)) << bad;
}

} // namespace
