#include "platform/window/dialogtemplate.h"

#include <cstring>

namespace platform {
namespace {

// A cursor over the template's bytes that refuses to step past the end.
class TemplateReader {
public:
    TemplateReader(const BYTE* bytes, std::size_t size) : m_pBytes(bytes), m_nSize(size) {}

    bool Read(void* out, std::size_t n)
    {
        if (m_nSize - m_nOffset < n)
            return false;
        std::memcpy(out, m_pBytes + m_nOffset, n);
        m_nOffset += n;
        return true;
    }

    bool ReadWord(WORD& value) { return Read(&value, sizeof value); }

    bool ReadString(std::u16string& text)
    {
        text.clear();
        for (WORD unit = 0;;) {
            if (!ReadWord(unit))
                return false;
            if (unit == 0)
                return true;
            text.push_back(static_cast<char16_t>(unit));
        }
    }

    bool ReadName(TemplateName& name)
    {
        WORD first = 0;
        if (!ReadWord(first))
            return false;
        if (first == 0xFFFF) {
            name.bOrdinal = true;
            return ReadWord(name.nOrdinal);
        }
        name.bOrdinal = false;
        name.strText.clear();
        if (first == 0)
            return true;
        name.strText.push_back(static_cast<char16_t>(first));
        std::u16string rest;
        if (!ReadString(rest))
            return false;
        name.strText += rest;
        return true;
    }

    // Items begin on 4-byte boundaries of the template's memory.
    bool AlignTo4()
    {
        const auto address = reinterpret_cast<std::uintptr_t>(m_pBytes + m_nOffset);
        const std::size_t padding = (4 - address % 4) % 4;
        if (m_nSize - m_nOffset < padding)
            return false;
        m_nOffset += padding;
        return true;
    }

    bool Skip(std::size_t n)
    {
        if (m_nSize - m_nOffset < n)
            return false;
        m_nOffset += n;
        return true;
    }

private:
    const BYTE* m_pBytes;
    std::size_t m_nSize;
    std::size_t m_nOffset = 0;
};

} // namespace

bool ReadDialogTemplate(const BYTE* bytes, std::size_t size, DialogRecord& record)
{
    if (bytes == nullptr)
        return false;
    TemplateReader reader(bytes, size);
    DLGTEMPLATE header;
    if (!reader.Read(&header, sizeof header))
        return false;
    // The extended form starts with the version 1 and the signature 0xFFFF.
    if ((header.style & 0xFFFF) == 1 && (header.style >> 16) == 0xFFFF)
        return false;
    record = DialogRecord{};
    record.dwStyle = header.style;
    record.dwExStyle = header.dwExtendedStyle;
    record.x = header.x;
    record.y = header.y;
    record.cx = header.cx;
    record.cy = header.cy;
    if (!reader.ReadName(record.menu) || !reader.ReadName(record.windowClass) || !reader.ReadName(record.title))
        return false;
    if ((header.style & DS_SETFONT) != 0) {
        record.bHasFont = true;
        if (!reader.ReadWord(record.nPointSize) || !reader.ReadString(record.strFaceName))
            return false;
    }
    record.items.reserve(header.cdit);
    for (WORD i = 0; i < header.cdit; ++i) {
        DLGITEMTEMPLATE itemHeader;
        if (!reader.AlignTo4() || !reader.Read(&itemHeader, sizeof itemHeader))
            return false;
        DialogItemRecord item;
        item.dwStyle = itemHeader.style;
        item.dwExStyle = itemHeader.dwExtendedStyle;
        item.x = itemHeader.x;
        item.y = itemHeader.y;
        item.cx = itemHeader.cx;
        item.cy = itemHeader.cy;
        item.nId = itemHeader.id;
        WORD creationDataSize = 0;
        if (!reader.ReadName(item.windowClass) || !reader.ReadName(item.title) || !reader.ReadWord(creationDataSize))
            return false;
        // The size counts itself: the data follows the size field.
        if (creationDataSize == 1)
            return false;
        if (creationDataSize > 0 && !reader.Skip(creationDataSize - sizeof creationDataSize))
            return false;
        record.items.push_back(std::move(item));
    }
    return true;
}

} // namespace platform
