// A cursor over a standard dialog template (DLGTEMPLATE, DLGITEMTEMPLATE and
// their fields) that never steps past its end; every reader of templates
// walks them with it, so that all read each field the same way.
#pragma once

#include "platform/window/winuser.h"

#include <cstdint>
#include <cstring>
#include <string>

namespace platform {

// A name-or-ordinal field: none (an empty string), an ordinal, or a string.
struct TemplateName {
    bool bOrdinal = false;
    WORD nOrdinal = 0;
    std::u16string strText;
};

class DialogTemplateCursor {
public:
    DialogTemplateCursor(const BYTE* pBegin, const BYTE* pEnd)
        : m_pBegin(pBegin), m_nSize(pBegin != nullptr && pEnd > pBegin ? static_cast<std::size_t>(pEnd - pBegin) : 0)
    {
    }

    const BYTE* Position() const { return m_pBegin + m_nOffset; }

    bool ReadHeader(DLGTEMPLATE& header) { return Read(&header, sizeof header); }

    // Menu, window class and title, then the point size and the face name
    // when the style has DS_SETFONT. Fields not wanted may be null.
    bool ReadHeaderFields(const DLGTEMPLATE& header, TemplateName* pMenu = nullptr, TemplateName* pClass = nullptr,
                          TemplateName* pTitle = nullptr, WORD* pPointSize = nullptr, TemplateName* pFace = nullptr)
    {
        if (!ReadName(pMenu) || !ReadName(pClass) || !ReadName(pTitle))
            return false;
        if ((header.style & DS_SETFONT) == 0)
            return true;
        WORD pointSize = 0;
        if (!ReadWord(pointSize) || !ReadName(pFace))
            return false;
        if (pPointSize != nullptr)
            *pPointSize = pointSize;
        return true;
    }

    // The fixed part of the next item, which begins at the next multiple of
    // 4 of the template's memory. The item's class and title follow it.
    bool ReadItem(DLGITEMTEMPLATE& item)
    {
        const auto address = reinterpret_cast<std::uintptr_t>(Position());
        const std::size_t padding = (4 - address % 4) % 4;
        if (m_nSize - m_nOffset < padding)
            return false;
        m_nOffset += padding;
        return Read(&item, sizeof item);
    }

    // A name-or-ordinal field: 0xFFFF and a 16-bit number, or a string up to
    // its zero.
    bool ReadName(TemplateName* pName)
    {
        TemplateName name;
        WORD unit = 0;
        if (!ReadWord(unit))
            return false;
        if (unit == 0xFFFF) {
            name.bOrdinal = true;
            if (!ReadWord(name.nOrdinal))
                return false;
        } else {
            for (; unit != 0;) {
                name.strText.push_back(static_cast<char16_t>(unit));
                if (!ReadWord(unit))
                    return false;
            }
        }
        if (pName != nullptr)
            *pName = std::move(name);
        return true;
    }

    // The item's creation data: a size that, when it is not 0, counts the
    // bytes from the size field's start to the next item (before aligning).
    bool SkipCreationData()
    {
        WORD size = 0;
        if (m_nSize - m_nOffset < sizeof size)
            return false;
        std::memcpy(&size, Position(), sizeof size);
        const std::size_t step = size != 0 ? size : sizeof size;
        if (m_nSize - m_nOffset < step)
            return false;
        m_nOffset += step;
        return true;
    }

private:
    bool Read(void* out, std::size_t n)
    {
        if (m_nSize - m_nOffset < n)
            return false;
        std::memcpy(out, Position(), n);
        m_nOffset += n;
        return true;
    }
    bool ReadWord(WORD& value) { return Read(&value, sizeof value); }

    const BYTE* m_pBegin;
    std::size_t m_nSize;
    std::size_t m_nOffset = 0;
};

} // namespace platform
