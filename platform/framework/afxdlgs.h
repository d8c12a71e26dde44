// The framework's common dialogs: the file-open (and save) dialog and the
// application's message box, on the window layer's common dialogs.
#pragma once

#include "platform/framework/afxwin.h"
#include "platform/window/commdlg.h"

#include <vector>

class CFileDialog {
public:
    // The filter is pairs of a description and its patterns (several
    // separated by ';'), every part ended by '|', the list ended by "||".
    // An initial file name with wildcards only filters what is listed.
    explicit CFileDialog(BOOL bOpenFileDialog, LPCWSTR lpszDefExt = nullptr, LPCWSTR lpszFileName = nullptr,
                         DWORD dwFlags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, LPCWSTR lpszFilter = nullptr,
                         CWnd* pParentWnd = nullptr, DWORD dwSize = 0);
    virtual ~CFileDialog() = default;
    CFileDialog(const CFileDialog&) = delete;
    CFileDialog& operator=(const CFileDialog&) = delete;

    // Runs the dialog modally over its owner: IDOK when a file was chosen,
    // IDCANCEL otherwise (and then nothing about the dialog changes).
    virtual INT_PTR DoModal();

    // The chosen file's full path; empty until a file was chosen.
    CString GetPathName() const { return m_strPathName; }
    CString GetFileName() const;

    OPENFILENAME m_ofn;

    struct Filter {
        CString strDescription;
        CString strPatterns;
    };
    const std::vector<Filter>& GetFilters() const { return m_filters; }

protected:
    BOOL m_bOpenFileDialog;

private:
    CString m_strDefExt;
    CString m_strFileName;
    CString m_strPathName;
    std::vector<Filter> m_filters;
};

// The application's message box: modal over the main window, captioned
// with the application's name. A box without an icon of its own gets the
// framework's default one: the exclamation mark for OK and OK/Cancel
// boxes, the question mark for Yes/No boxes. Returns the button pressed.
int AfxMessageBox(LPCWSTR lpszText, UINT nType = MB_OK, UINT nIDHelp = 0);
