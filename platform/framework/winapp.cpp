/*
 * Holds the running program's application object and takes it from start-up to exit code.
 * AfxWinMain finds the object through g_pApp, so one must have been constructed before; it sets
 * the default name and the command line, calls InitInstance, and enters the message loop only if
 * that succeeded. ExitInstance runs on both paths. The setters point public pointers into the
 * object's private strings, so a string is assigned before its pointer is taken.
 */
#include "platform/framework/winapp.h"

#include "platform/framework/afximpl_p.h"
#include "platform/window/window.h"

namespace {

CWinApp* g_pApp = nullptr;

} // namespace

namespace afx {

CString BaseNameOf(const std::u16string& path)
{
    // Without a slash, find_last_of gives npos and npos + 1 wraps to 0, so the whole path is kept.
    // "/a/run.tar.gz" gives "run.tar", as only the last extension goes.
    std::u16string name = path.substr(path.find_last_of(u'/') + 1);
    const std::size_t dot = name.find_last_of(u'.');
    if (dot != std::u16string::npos)
        name.resize(dot);
    return CString(std::move(name));
}

HWND MainWindowHandle()
{
    CWnd* pMain = AfxGetMainWnd();
    return pMain != nullptr ? pMain->m_hWnd : nullptr;
}

} // namespace afx

// CWaitCursor

CWaitCursor::CWaitCursor() : m_hPrevious(SetCursor(LoadCursorW(nullptr, IDC_WAIT))) {}

CWaitCursor::~CWaitCursor()
{
    SetCursor(m_hPrevious);
}

// CWinApp

BEGIN_MESSAGE_MAP(CWinApp, CCmdTarget)
END_MESSAGE_MAP()

CWinApp::CWinApp(LPCWSTR lpszAppName)
{
    // The first application object is the program's.
    if (g_pApp == nullptr)
        g_pApp = this;
    if (lpszAppName != nullptr) {
        m_strAppName = lpszAppName;
        m_pszAppName = m_strAppName;
    }
    m_hInstance = GetModuleHandleW(nullptr);
}

CWinApp::~CWinApp()
{
    if (g_pApp == this)
        g_pApp = nullptr;
}

BOOL CWinApp::InitInstance()
{
    return TRUE;
}
int CWinApp::ExitInstance()
{
    return 0;
}

int CWinApp::Run()
{
    const int code = platform::RunMessageLoop();
    const int exitCode = ExitInstance();
    // A nonzero ExitInstance result wins: loop code 3 with ExitInstance 0 returns 3, with
    // ExitInstance 5 it returns 5.
    return exitCode != 0 ? exitCode : code;
}

void CWinApp::SetRegistryKey(LPCWSTR lpszRegistryKey)
{
    m_strRegistryKey = lpszRegistryKey;
    m_pszRegistryKey = m_strRegistryKey;
}

void CWinApp::SetDefaultAppName(const CString& strExecutableName)
{
    // A name given to the constructor wins over the executable's.
    if (m_pszAppName != nullptr)
        return;
    m_strAppName = strExecutableName;
    m_pszAppName = m_strAppName;
}

void CWinApp::SetCommandLine(const CString& strCommandLine)
{
    m_strCmdLine = strCommandLine;
    m_lpCmdLine = m_strCmdLine;
}

CDocument* CWinApp::OpenDocumentFile(LPCWSTR)
{
    return nullptr;
}

CWinApp* AfxGetApp()
{
    return g_pApp;
}
CWnd* AfxGetMainWnd()
{
    return g_pApp != nullptr ? g_pApp->m_pMainWnd : nullptr;
}
HINSTANCE AfxGetInstanceHandle()
{
    return GetModuleHandleW(nullptr);
}
HINSTANCE AfxGetResourceHandle()
{
    return GetModuleHandleW(nullptr);
}

int AfxWinMain(int argc, char** argv, const CString& strCommandLine)
{
    CWinApp* app = AfxGetApp();
    if (app == nullptr)
        return 1;
    app->SetDefaultAppName(argc > 0 ? afx::BaseNameOf(CString::FromUtf8(argv[0]).Text()) : CString());
    app->SetCommandLine(strCommandLine);
    if (!app->InitInstance())
        return app->ExitInstance();
    return app->Run();
}
