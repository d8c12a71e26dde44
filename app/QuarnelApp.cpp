#include "app/QuarnelApp.h"

#include "app/QuarnelDlg.h"
#include "platform/core/aygshell.h"

BEGIN_MESSAGE_MAP(CQuarnelApp, CWinApp)
END_MESSAGE_MAP()

// The one application object.
CQuarnelApp theApp;

BOOL CQuarnelApp::InitInstance()
{
    SHInitExtraControls();
    // Only the key's name: the viewer stores and reads nothing under it.
    SetRegistryKey(_T("Local AppWizard-Generated Applications"));

    CQuarnelDlg dlg;
    m_pMainWnd = &dlg;
    // Whatever ended the dialog, the program ends with it.
    dlg.DoModal();
    m_pMainWnd = nullptr;

    // No message loop of the framework's: the process ends here.
    return FALSE;
}

CDocument* CQuarnelApp::OpenDocumentFile(LPCWSTR lpszFileName)
{
    // Before the dialog is up, or after it closed, there is nowhere to show it.
    auto* pDlg = dynamic_cast<CQuarnelDlg*>(m_pMainWnd);
    if (pDlg == nullptr || pDlg->m_hWnd == nullptr || lpszFileName == nullptr || *lpszFileName == 0)
        return nullptr;
    // Opened from the dialog's own message: the start that handed the file
    // over is answered at once, whatever the load then shows.
    pDlg->OpenFileSoon(lpszFileName);
    return nullptr;
}
