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
