#include "platform/framework/afxdlgs.h"

#include "platform/framework/afximpl_p.h"

namespace {

// Long enough for any path of the desktop's file systems.
constexpr DWORD kMaxPath = 32768;

// "Description|patterns|...||": the parts between the bars, pair by pair.
// A description without its patterns is no filter.
std::vector<CFileDialog::Filter> ParseFilter(LPCWSTR lpszFilter)
{
    std::vector<CFileDialog::Filter> filters;
    if (lpszFilter == nullptr)
        return filters;
    std::vector<std::u16string> parts;
    std::u16string part;
    for (const char16_t* p = lpszFilter; *p != u'\0'; ++p) {
        if (*p == u'|') {
            parts.push_back(part);
            part.clear();
        } else {
            part += *p;
        }
    }
    if (!part.empty())
        parts.push_back(part);
    // The list ends at the first empty description ("||").
    for (std::size_t i = 0; i + 1 < parts.size() && !parts[i].empty(); i += 2)
        filters.push_back({CString(parts[i]), CString(parts[i + 1])});
    return filters;
}

// The filters as the platform's dialog takes them: every part ended by a
// zero, the list by an empty description. Empty patterns cannot be written
// so and mean every file.
std::u16string DeviceFilterList(const std::vector<CFileDialog::Filter>& filters)
{
    std::u16string list;
    for (const CFileDialog::Filter& filter : filters) {
        list += filter.strDescription.Text();
        list += u'\0';
        list += filter.strPatterns.IsEmpty() ? std::u16string(u"*") : filter.strPatterns.Text();
        list += u'\0';
    }
    list += u'\0';
    return list;
}

} // namespace

CFileDialog::CFileDialog(BOOL bOpenFileDialog, LPCWSTR lpszDefExt, LPCWSTR lpszFileName, DWORD dwFlags,
                         LPCWSTR lpszFilter, CWnd* pParentWnd, DWORD dwSize)
    : m_bOpenFileDialog(bOpenFileDialog), m_strDefExt(lpszDefExt), m_strFileName(lpszFileName),
      m_filters(ParseFilter(lpszFilter))
{
    // The size only tells the device which form of the structure it gets.
    m_ofn.lStructSize = dwSize != 0 ? dwSize : static_cast<DWORD>(sizeof(OPENFILENAME));
    m_ofn.hwndOwner = pParentWnd != nullptr ? pParentWnd->m_hWnd : nullptr;
    m_ofn.Flags = dwFlags;
}

INT_PTR CFileDialog::DoModal()
{
    // The dialog works on a copy: a cancelled one leaves m_ofn as it was.
    OPENFILENAME ofn = m_ofn;
    if (!::IsWindow(ofn.hwndOwner))
        ofn.hwndOwner = afx::MainWindowHandle();
    const std::u16string filters = DeviceFilterList(m_filters);
    ofn.lpstrFilter = m_filters.empty() ? nullptr : filters.c_str();
    ofn.lpstrDefExt = m_strDefExt.IsEmpty() ? nullptr : static_cast<LPCWSTR>(m_strDefExt);
    std::u16string file = m_strFileName.Text().substr(0, kMaxPath - 1);
    file.resize(kMaxPath, u'\0');
    ofn.lpstrFile = file.data();
    ofn.nMaxFile = kMaxPath;

    const BOOL chosen = m_bOpenFileDialog ? ::GetOpenFileNameW(&ofn) : ::GetSaveFileNameW(&ofn);
    if (!chosen)
        return IDCANCEL;
    m_strPathName = CString(ofn.lpstrFile);
    m_ofn.nFilterIndex = ofn.nFilterIndex;
    return IDOK;
}

CString CFileDialog::GetFileName() const
{
    const std::u16string& path = m_strPathName.Text();
    return CString(path.substr(path.find_last_of(u'/') + 1));
}

int AfxMessageBox(LPCWSTR lpszText, UINT nType, UINT)
{
    if ((nType & MB_ICONMASK) == 0) {
        const UINT buttons = nType & MB_TYPEMASK;
        nType |= (buttons == MB_YESNO || buttons == MB_YESNOCANCEL) ? MB_ICONQUESTION : MB_ICONEXCLAMATION;
    }
    CString caption;
    if (CWinApp* app = AfxGetApp(); app != nullptr && app->m_pszAppName != nullptr) {
        caption = app->m_pszAppName;
    } else {
        std::u16string path(kMaxPath, u'\0');
        path.resize(::GetModuleFileNameW(nullptr, path.data(), kMaxPath));
        caption = afx::BaseNameOf(path);
    }
    return ::MessageBoxW(afx::MainWindowHandle(), lpszText, caption, nType);
}
