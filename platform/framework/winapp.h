// The application object, the busy pointer, the lookups of the running
// program (application, main window, resource module) and the start-up.
#pragma once

#include "platform/core/cstring.h"
#include "platform/framework/wnd.h"

// Shows the busy pointer for as long as it lives: made before a long task
// that runs inside a message handler, it gives the pointer back on every
// way out of the handler.
class CWaitCursor {
public:
    CWaitCursor();
    ~CWaitCursor();
    CWaitCursor(const CWaitCursor&) = delete;
    CWaitCursor& operator=(const CWaitCursor&) = delete;

private:
    HCURSOR m_hPrevious;
};

class CDocument;

class CWinApp : public CCmdTarget {
public:
    // The one application object; its name, when none is given, is the
    // executable's file name without its extension.
    explicit CWinApp(LPCWSTR lpszAppName = nullptr);
    ~CWinApp() override;

    virtual BOOL InitInstance();
    virtual int ExitInstance();
    // The application's message loop, when InitInstance returned true.
    virtual int Run();

    // Records the key name; nothing is read or written under it.
    void SetRegistryKey(LPCWSTR lpszRegistryKey);

    // Opens a file that the desktop or a later start of the program hands
    // over while this one runs. The framework's own opens nothing.
    virtual CDocument* OpenDocumentFile(LPCWSTR lpszFileName);

    CWnd* m_pMainWnd = nullptr;
    LPCWSTR m_pszAppName = nullptr;
    LPCWSTR m_pszRegistryKey = nullptr;
    HINSTANCE m_hInstance = nullptr;
    // The command line after the program's name (the file to open), empty
    // when there is none; set by the start-up before InitInstance.
    LPCWSTR m_lpCmdLine = u"";

    // Called by the start-up, before InitInstance.
    void SetDefaultAppName(const CString& strExecutableName);
    void SetCommandLine(const CString& strCommandLine);

protected:
    DECLARE_MESSAGE_MAP()

private:
    CString m_strAppName;
    CString m_strRegistryKey;
    CString m_strCmdLine;
};

CWinApp* AfxGetApp();
CWnd* AfxGetMainWnd();
HINSTANCE AfxGetInstanceHandle();
HINSTANCE AfxGetResourceHandle();

// The framework's start-up: the application object is given its name and the
// command line (the file to open, or empty), then runs its InitInstance and,
// when that asked for one, its message loop. Returns the exit code.
int AfxWinMain(int argc, char** argv, const CString& strCommandLine = CString());
