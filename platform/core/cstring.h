// The framework's wide string: UTF-16 text with the few operations the
// program uses. Paths and user-interface texts travel in it.
#pragma once

#include "platform/core/win32.h"

#include <string>
#include <string_view>

class CString {
public:
    CString() = default;
    CString(LPCWSTR text) : m_text(text != nullptr ? text : u"") {}
    CString(std::u16string text) : m_text(std::move(text)) {}

    // From UTF-8 text, for paths that come from the desktop (command lines,
    // Qt dialogs). Bytes that are not UTF-8 are kept (platform::Utf8ToUtf16),
    // so that ToUtf8 gives back the very bytes and the path names its file.
    static CString FromUtf8(std::string_view text);
    // Empty when the text cannot be turned into bytes (platform::Utf16ToUtf8).
    std::string ToUtf8() const;

    operator LPCWSTR() const { return m_text.c_str(); }
    const std::u16string& Text() const { return m_text; }
    int GetLength() const { return static_cast<int>(m_text.size()); }
    bool IsEmpty() const { return m_text.empty(); }

    CString& operator+=(const CString& other)
    {
        m_text += other.m_text;
        return *this;
    }
    friend CString operator+(CString left, const CString& right) { return left += right; }
    friend bool operator==(const CString& left, const CString& right) { return left.m_text == right.m_text; }

private:
    std::u16string m_text;
};

#include "platform/core/crt.h"

inline CString CString::FromUtf8(std::string_view text)
{
    std::u16string wide;
    platform::Utf8ToUtf16(text, wide);
    return CString(std::move(wide));
}

inline std::string CString::ToUtf8() const
{
    std::string narrow;
    platform::Utf16ToUtf8(m_text, narrow);
    return narrow;
}
