// The compiled resources, byte by byte: both dialog templates field by field,
// the icon group's nine images, the high-resolution marker, the keyboard's
// shortcuts and the version.
#include "app/resource.h"

#include "QuarnelVersion.h"
#include "platform/window/images_p.h"
#include "platform/window/resources.h"
#include "tests/app/QtApplication.h"
#include "tests/support/ResourceImage.h"

#include <cstring>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

namespace {

// A view that owns nothing: p points into the loaded module. A null p with size 0 stands for a
// resource that was not found, which the tests check before they read.
struct Bytes {
    const BYTE* p;
    std::size_t size;
};

// Looks only in the running test program's own module, so what the tests examine are the resources
// linked into it.
Bytes Resource(LPCWSTR name, LPCWSTR type)
{
    HMODULE module = GetModuleHandleW(nullptr);
    HRSRC resource = FindResourceW(module, name, type);
    if (resource == nullptr)
        return {nullptr, 0};
    return {static_cast<const BYTE*>(LoadResource(module, resource)), SizeofResource(module, resource)};
}

// Reads the template as the platform lays it out, failing the test on any
// read past the end.
class Cursor {
public:
    explicit Cursor(Bytes bytes) : m_bytes(bytes) {}
    // A read past the end fails the test but does not stop it: it yields 0 and still moves on by
    // two, so the offset can pass the size. Both bytes must be there, or neither is read.
    WORD Word()
    {
        EXPECT_LE(m_offset + 2, m_bytes.size);
        WORD value = 0;
        if (m_offset + 2 <= m_bytes.size)
            std::memcpy(&value, m_bytes.p + m_offset, 2);
        m_offset += 2;
        return value;
    }
    // The low word comes first and gets its own statement, because the operands of | have no fixed
    // order of evaluation. The high word is widened before the shift: WS_POPUP has 0x8000 there,
    // which would overflow a signed int.
    DWORD Dword()
    {
        const DWORD low = Word();
        return low | (static_cast<DWORD>(Word()) << 16);
    }
    // Takes the closing zero along with the text, so an empty title still uses up two bytes. A
    // template cut short ends the loop too, since Word() then gives 0.
    std::u16string String()
    {
        std::u16string text;
        for (WORD unit = Word(); unit != 0 && m_offset <= m_bytes.size; unit = Word())
            text.push_back(static_cast<char16_t>(unit));
        return text;
    }
    // Rounds up from the start of the template, not from the address in memory: 66 becomes 68, and
    // 68 stays.
    void Align4() { m_offset = (m_offset + 3) & ~std::size_t{3}; }
    std::size_t Offset() const { return m_offset; }

private:
    Bytes m_bytes;
    std::size_t m_offset = 0;
};

// The members stand in the order the template stores them, and the tables below fill them by
// position, so moving one changes what every row means.
struct ItemExpectation {
    DWORD style;
    DWORD exStyle;
    short x, y, cx, cy;
    WORD id;
    WORD classOrdinal;
    std::u16string title;
};

// Holds just what differs between the two templates; the styles, height, caption and font they
// share are written out in the test.
struct TemplateExpectation {
    UINT id;
    short cx;
    std::vector<ItemExpectation> items;
};

std::string TemplateName(const TemplateExpectation& expected)
{
    // Gives names such as Portrait102. googletest wants parameter names that are unique within the
    // suite and made of letters, digits and underscores.
    return (expected.id == IDD_MAIN ? "Portrait" : "Landscape") + std::to_string(expected.id);
}

// googletest finds this by argument-dependent lookup and prints the name in failure messages
// instead of the raw bytes of the struct.
void PrintTo(const TemplateExpectation& expected, std::ostream* os)
{
    *os << TemplateName(expected);
}

constexpr DWORD kPushButton = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;
// WS_VISIBLE is left out on purpose of comparison: the wide template's picture marker adds it, the
// portrait markers do not.
constexpr DWORD kHiddenMarker = WS_CHILD | SS_BITMAP;

class CompiledTemplate : public ::testing::TestWithParam<TemplateExpectation> {};

// The fields have no names in the resource, only an order, so each read depends on all those
// before it. One missing or extra field shifts everything after it; the first failure reported is
// the one to look at.
TEST_P(CompiledTemplate, HoldsEveryFieldOfItsTable)
{
    const TemplateExpectation& expected = GetParam();
    const Bytes bytes = Resource(MAKEINTRESOURCEW(expected.id), RT_DIALOG);
    ASSERT_NE(bytes.p, nullptr);
    Cursor cursor(bytes);
    EXPECT_EQ(cursor.Dword(), WS_POPUP | WS_VISIBLE | WS_CAPTION | DS_SETFONT | DS_FIXEDSYS);
    EXPECT_EQ(cursor.Dword(), WS_EX_CAPTIONOKBTN | WS_EX_APPWINDOW);
    EXPECT_EQ(cursor.Word(), expected.items.size());
    EXPECT_EQ(cursor.Word(), 0); // x
    EXPECT_EQ(cursor.Word(), 0); // y
    EXPECT_EQ(cursor.Word(), expected.cx);
    EXPECT_EQ(cursor.Word(), 129); // cy
    EXPECT_EQ(cursor.Word(), 0);   // no menu
    EXPECT_EQ(cursor.Word(), 0);   // no class of its own
    EXPECT_EQ(cursor.String(), u"Quarnel");
    // The point size and the typeface after it are in the template only because its style has
    // DS_SETFONT.
    EXPECT_EQ(cursor.Word(), 8);
    EXPECT_EQ(cursor.String(), u"MS Shell Dlg");
    for (const ItemExpectation& item : expected.items) {
        SCOPED_TRACE(item.id);
        // Each item starts on a 4-byte boundary. The fixed part takes 18 bytes, menu and class 4,
        // the caption 16, the point size 2 and the typeface 26, which makes 66, so the first item
        // is at 68.
        cursor.Align4();
        EXPECT_EQ(cursor.Dword(), item.style);
        EXPECT_EQ(cursor.Dword(), item.exStyle);
        EXPECT_EQ(static_cast<short>(cursor.Word()), item.x);
        EXPECT_EQ(static_cast<short>(cursor.Word()), item.y);
        EXPECT_EQ(static_cast<short>(cursor.Word()), item.cx);
        EXPECT_EQ(static_cast<short>(cursor.Word()), item.cy);
        EXPECT_EQ(cursor.Word(), item.id);
        EXPECT_EQ(cursor.Word(), 0xFFFF); // the class is an ordinal
        EXPECT_EQ(cursor.Word(), item.classOrdinal);
        EXPECT_EQ(cursor.String(), item.title);
        EXPECT_EQ(cursor.Word(), 0); // no creation data
    }
    // Nothing may be left over: an additional item or trailing padding shows up here even when
    // every expected field matched.
    EXPECT_EQ(cursor.Offset(), bytes.size);
}

INSTANTIATE_TEST_SUITE_P(
    Templates, CompiledTemplate,
    ::testing::Values(
        TemplateExpectation{IDD_MAIN,
                            156,
                            {{kPushButton, 0, 7, 7, 35, 14, IDC_OPEN, kClassButton, u"&Open"},
                             {kHiddenMarker, WS_EX_CLIENTEDGE, 7, 25, 17, 15, IDC_PICTURE, kClassStatic, u""},
                             {kHiddenMarker, WS_EX_CLIENTEDGE, 132, 107, 17, 15, IDC_PICTURE_LIMIT, kClassStatic, u""},
                             {kPushButton, 0, 48, 7, 35, 14, IDC_ABOUT, kClassButton, u"&About"}}},
        TemplateExpectation{
            IDD_MAIN_WIDE,
            210,
            {{kPushButton, 0, 7, 7, 35, 14, IDC_OPEN, kClassButton, u"&Open"},
             {kHiddenMarker | WS_VISIBLE, WS_EX_CLIENTEDGE, 7, 25, 17, 15, IDC_PICTURE, kClassStatic, u""}}}),
    [](const ::testing::TestParamInfo<TemplateExpectation>& info) { return TemplateName(info.param); });

// Copies rather than casts, as the address may not be aligned for a WORD. The caller must know
// that two bytes are there.
WORD WordAt(const BYTE* p)
{
    WORD value;
    std::memcpy(&value, p, 2);
    return value;
}

DWORD DwordAt(const BYTE* p)
{
    DWORD value;
    std::memcpy(&value, p, 4);
    return value;
}

// Follows the group's directory, a 6-byte header and 14 bytes per image, to each RT_ICON resource
// and compares the entry with that image's own bitmap header.
TEST(CompiledIcon, GroupHoldsNineImagesOfThreeSizesAndThreeDepths)
{
    const Bytes group = Resource(MAKEINTRESOURCEW(IDI_MAIN), RT_GROUP_ICON);
    ASSERT_NE(group.p, nullptr);
    ASSERT_GE(group.size, 6u);
    EXPECT_EQ(WordAt(group.p + 2), 1); // icons
    const WORD count = WordAt(group.p + 4);
    ASSERT_EQ(count, 9);
    // For nine images this is 6 + 14 * 9 = 132 bytes, the reach of the loop's reads.
    ASSERT_GE(group.size, 6u + 14u * count);
    std::map<std::pair<int, int>, int> seen;
    for (int i = 0; i < count; ++i) {
        const BYTE* entry = group.p + 6 + 14 * i;
        const int size = entry[0];
        const int depth = WordAt(entry + 6);
        // Counted rather than just noted, so that a size and depth present twice fails as well as
        // one that is absent.
        ++seen[{size, depth}];
        const Bytes image = Resource(MAKEINTRESOURCEW(WordAt(entry + 12)), RT_ICON);
        ASSERT_NE(image.p, nullptr);
        ASSERT_GE(image.size, sizeof(BITMAPINFOHEADER));
        EXPECT_EQ(DwordAt(image.p + 4), static_cast<DWORD>(size));     // biWidth
        // An icon's bitmap header gives the height of the colour rows and the mask rows together:
        // 96 for the 48-pixel image.
        EXPECT_EQ(DwordAt(image.p + 8), static_cast<DWORD>(2 * size)); // colours and mask
        EXPECT_EQ(WordAt(image.p + 14), depth);
    }
    // A combination that was not seen is inserted as 0 by the lookup and fails the comparison. The
    // extra parentheses keep the macro from splitting its argument at the comma.
    for (int size : {48, 32, 16})
        for (int depth : {4, 8, 24})
            EXPECT_EQ((seen[{size, depth}]), 1) << size << " px, " << depth << " bpp";
}

TEST(CompiledIcon, LoadsWithEveryImage)
{
    TestApplication();
    HICON icon = LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDI_MAIN));
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->images.size(), 9u);
    EXPECT_TRUE(DestroyIcon(icon));
    EXPECT_EQ(LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(129)), nullptr);
}

TEST(CompiledMarker, HighResolutionAwareHoldsOne)
{
    const Bytes marker = Resource(u"HI_RES_AWARE", u"CEUX");
    ASSERT_NE(marker.p, nullptr);
    ASSERT_EQ(marker.size, 2u);
    EXPECT_EQ(WordAt(marker.p), 1);
    // Names are found whatever their case, as on the device.
    EXPECT_NE(Resource(u"hi_res_aware", u"ceux").p, nullptr);
}

// Walks a version block: length, value length, type, key, then the value
// and the children, each on a 4-byte boundary.
void CollectStrings(const BYTE* block, std::size_t size, std::map<std::u16string, std::u16string>& strings,
                    const BYTE** fixedInfo)
{
    // Too short for the three header words, so there is no block to read.
    if (size < 6)
        return;
    // The length a block claims is cut to the bytes its parent has left.
    const std::size_t length = std::min<std::size_t>(WordAt(block), size);
    const WORD valueLength = WordAt(block + 2);
    const WORD type = WordAt(block + 4);
    std::size_t offset = 6;
    std::u16string key;
    for (; offset + 2 <= length && WordAt(block + offset) != 0; offset += 2)
        key.push_back(static_cast<char16_t>(WordAt(block + offset)));
    // Steps over the key's closing zero, then up to the boundary. For VS_VERSION_INFO the key ends
    // at 36, the zero at 38, and the value starts at 40.
    offset = (offset + 2 + 3) & ~std::size_t{3};
    // A text value's length counts characters with the closing zero, which is not copied:
    // Quarnel.exe has length 12 and gives 11. Such a block is a leaf. Containers have no value and
    // go on to their children.
    if (type == 1 && valueLength > 0) {
        std::u16string value;
        for (std::size_t i = 0; i + 1 < valueLength && offset + 2 * i + 2 <= length; ++i)
            value.push_back(static_cast<char16_t>(WordAt(block + offset + 2 * i)));
        strings[key] = value;
        return;
    }
    // 52 bytes is the size of VS_FIXEDFILEINFO, which belongs to the root block alone.
    if (key == u"VS_VERSION_INFO" && valueLength >= 52)
        *fixedInfo = block + offset;
    // The value's length is in characters for text but in bytes for binary data. In the root, 40 +
    // 52 = 92 is already on a boundary, so the first child is there.
    offset = (offset + (type == 1 ? 2 * valueLength : valueLength) + 3) & ~std::size_t{3};
    while (offset + 6 <= length) {
        const std::size_t child = WordAt(block + offset);
        // A zero length would leave the offset where it is and the loop would not end.
        if (child == 0)
            break;
        CollectStrings(block + offset, length - offset, strings, fixedInfo);
        offset = (offset + child + 3) & ~std::size_t{3};
    }
}

TEST(CompiledAccelerators, CtrlOOpensCtrlQAndCtrlWCloseCtrlCCopiesAndThePictureKeysStep)
{
    const Bytes table = Resource(MAKEINTRESOURCEW(IDR_ACCELERATORS), RT_ACCELERATOR);
    ASSERT_NE(table.p, nullptr);
    // Only the three words that are compared. An entry in the table takes 8 bytes, the last two
    // being padding, so the two cannot be compared as whole blocks.
    struct Entry {
        WORD flags, key, command;
    };
    // Virtual keys with Ctrl (0x09) or alone (0x01); the last entry carries
    // 0x80.
    const Entry expected[] = {{0x09, 'O', IDC_OPEN},
                              {0x09, 'Q', 1},
                              {0x09, 'W', 1},
                              {0x09, 'C', ID_EDIT_COPY},
                              {0x01, VK_RIGHT, ID_PICTURE_NEXT},
                              {0x01, VK_NEXT, ID_PICTURE_NEXT},
                              {0x01, VK_SPACE, ID_PICTURE_NEXT},
                              {0x01, VK_LEFT, ID_PICTURE_PREVIOUS},
                              {0x01, VK_PRIOR, ID_PICTURE_PREVIOUS},
                              {0x01, VK_BACK, ID_PICTURE_PREVIOUS},
                              {0x01, VK_HOME, ID_PICTURE_FIRST},
                              {0x81, VK_END, ID_PICTURE_LAST}};
    // Twelve entries of 8 bytes, 96 in all. A shortcut added to or dropped from the resource stops
    // the test here, before any entry is read.
    ASSERT_EQ(table.size, sizeof expected / sizeof expected[0] * 8);
    for (std::size_t i = 0; i < sizeof expected / sizeof expected[0]; ++i) {
        SCOPED_TRACE(i);
        const BYTE* entry = table.p + 8 * i;
        EXPECT_EQ(WordAt(entry), expected[i].flags);
        EXPECT_EQ(WordAt(entry + 2), expected[i].key);
        EXPECT_EQ(WordAt(entry + 4), expected[i].command);
    }
}

TEST(CompiledVersion, FollowsTheProjectVersionAndNamesTheExecutable)
{
    const Bytes version = Resource(MAKEINTRESOURCEW(1), RT_VERSION);
    ASSERT_NE(version.p, nullptr);
    std::map<std::u16string, std::u16string> strings;
    const BYTE* fixed = nullptr;
    CollectStrings(version.p, version.size, strings, &fixed);
    ASSERT_NE(fixed, nullptr);
    const DWORD high = DWORD{QUARNEL_VERSION_MAJOR} << 16 | QUARNEL_VERSION_MINOR;
    const DWORD low = DWORD{QUARNEL_VERSION_PATCH} << 16 | QUARNEL_VERSION_TWEAK;
    // The signature that opens every VS_FIXEDFILEINFO; it shows that the walk landed on the right
    // offset before the numbers are compared.
    EXPECT_EQ(DwordAt(fixed), 0xFEEF04BDu);
    EXPECT_EQ(DwordAt(fixed + 8), high); // file version
    EXPECT_EQ(DwordAt(fixed + 12), low);
    EXPECT_EQ(DwordAt(fixed + 16), high); // product version
    EXPECT_EQ(DwordAt(fixed + 20), low);
    const std::string text = QUARNEL_VERSION_STRING;
    // Widens character by character, which is right for plain ASCII text such as a version number.
    const std::u16string expected(text.begin(), text.end());
    // A name the block lacks is looked up as an empty string, so the comparison fails instead of
    // the lookup.
    EXPECT_EQ(strings[u"FileVersion"], expected);
    EXPECT_EQ(strings[u"ProductVersion"], expected);
    EXPECT_EQ(strings[u"InternalName"], u"Quarnel.exe");
    EXPECT_EQ(strings[u"OriginalFilename"], u"Quarnel.exe");
}

TEST(ResourceModule, DamagedImageKeepsTheResourcesBeforeTheDamage)
{
    HMODULE own = GetModuleHandleW(nullptr);
    HRSRC dialog = FindResourceW(own, MAKEINTRESOURCEW(IDD_MAIN), RT_DIALOG);
    ASSERT_NE(dialog, nullptr);
    // A one-resource image: a header of 32 bytes, then the template, cut.
    std::vector<BYTE> image = ResourceHeader(dialog->nSize, 5, IDD_MAIN); // RT_DIALOG
    // The header still announces the full size, but only half of the data follows.
    image.insert(image.end(), dialog->pData, dialog->pData + dialog->nSize / 2);
    // Damage does not make the creation fail: the module exists and merely lacks the resource that
    // was cut.
    HMODULE module = platform::CreateResourceModule({image.data(), image.size()});
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(FindResourceW(module, MAKEINTRESOURCEW(IDD_MAIN), RT_DIALOG), nullptr);
    // Adding the other half completes the same image, so the second module differs from the first
    // in nothing but the missing bytes.
    image.insert(image.end(), dialog->pData + dialog->nSize / 2, dialog->pData + dialog->nSize);
    platform::FreeResourceModule(module);
    module = platform::CreateResourceModule({image.data(), image.size()});
    HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(IDD_MAIN), RT_DIALOG);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(SizeofResource(module, found), dialog->nSize);
    EXPECT_EQ(std::memcmp(LoadResource(module, found), dialog->pData, dialog->nSize), 0);
    // A name of # and decimal digits means the numeric identifier, so this finds the same dialog
    // as IDD_MAIN.
    EXPECT_NE(FindResourceW(module, u"#102", RT_DIALOG), nullptr);
    platform::FreeResourceModule(module);
}

} // namespace
