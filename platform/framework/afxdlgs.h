// The framework's common dialogs: the file-open (and save) dialog and the
// application's message box. Both are Qt's own widget dialogs, never the
// desktop's native ones, so they look and behave the same on every desktop
// and can be driven by tests.
#pragma once

#include "platform/framework/afxwin.h"

#include <vector>

// File dialog flags.
constexpr DWORD OFN_READONLY = 0x00000001;
constexpr DWORD OFN_OVERWRITEPROMPT = 0x00000002;
constexpr DWORD OFN_HIDEREADONLY = 0x00000004; // the dialog has no read-only check box in any case
constexpr DWORD OFN_PATHMUSTEXIST = 0x00000800;
constexpr DWORD OFN_FILEMUSTEXIST = 0x00001000;

// What the file dialog is asked to do, in the platform's own terms.
struct OPENFILENAME {
    DWORD lStructSize = 0;
    HWND hwndOwner = nullptr;
    DWORD nFilterIndex = 0; // 1 is the first filter; 0 also chooses the first
    DWORD Flags = 0;
    LPCWSTR lpstrInitialDir = nullptr; // null: the process's current folder
    LPCWSTR lpstrTitle = nullptr;      // null: the dialog's own title
};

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

// Message box types, icons and the buttons' results.
constexpr UINT MB_OK = 0x00000000;
constexpr UINT MB_OKCANCEL = 0x00000001;
constexpr UINT MB_ABORTRETRYIGNORE = 0x00000002;
constexpr UINT MB_YESNOCANCEL = 0x00000003;
constexpr UINT MB_YESNO = 0x00000004;
constexpr UINT MB_RETRYCANCEL = 0x00000005;
constexpr UINT MB_TYPEMASK = 0x0000000F;
constexpr UINT MB_ICONHAND = 0x00000010;
constexpr UINT MB_ICONSTOP = MB_ICONHAND;
constexpr UINT MB_ICONERROR = MB_ICONHAND;
constexpr UINT MB_ICONQUESTION = 0x00000020;
constexpr UINT MB_ICONEXCLAMATION = 0x00000030;
constexpr UINT MB_ICONWARNING = MB_ICONEXCLAMATION;
constexpr UINT MB_ICONASTERISK = 0x00000040;
constexpr UINT MB_ICONINFORMATION = MB_ICONASTERISK;
constexpr UINT MB_ICONMASK = 0x000000F0;

constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDIGNORE = 5;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

// The application's message box: modal over the main window, captioned
// with the application's name. A box without an icon of its own gets the
// framework's default one: the exclamation mark for OK and OK/Cancel
// boxes, the question mark for Yes/No boxes. Returns the button pressed.
int AfxMessageBox(LPCWSTR lpszText, UINT nType = MB_OK, UINT nIDHelp = 0);
