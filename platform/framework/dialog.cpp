/*
 * Builds dialog windows from templates in the module's resources and drives them modally or
 * modelessly. Both ways go through CreateFromTemplate, which hands the object to the new window so
 * that FrameworkWndProc can route messages to it while the window is still being created.
 * WM_INITDIALOG then reaches OnInitDialog through the message map, and by default the OK and
 * Cancel commands end in EndDialog. An object serves one window at a time: DoModal and Create
 * refuse while m_hWnd is set.
 */
#include "platform/framework/dialog.h"

#include "platform/framework/afximpl_p.h"
#include "platform/framework/winapp.h"
#include "platform/window/window.h"

namespace {

// The void pointer is the one DoModal passes to the loop, a CDialog* there too, so the cast back
// is exact.
bool PreTranslate(MSG* message, void* dialog)
{
    return static_cast<CDialog*>(dialog)->PreTranslateMessage(message) != FALSE;
}

} // namespace

// CDialog

BEGIN_MESSAGE_MAP(CDialog, CWnd)
ON_MESSAGE(WM_INITDIALOG, &CDialog::HandleInitDialog)
ON_COMMAND(IDOK, &CDialog::OnOK)
ON_COMMAND(IDCANCEL, &CDialog::OnCancel)
END_MESSAGE_MAP()

CDialog::CDialog(UINT nIDTemplate, CWnd* pParentWnd) : m_nIDTemplate(nIDTemplate), m_pParentWnd(pParentWnd) {}

CDialog::~CDialog() = default;

HWND CDialog::CreateFromTemplate(UINT nIDTemplate, CWnd* pParentWnd)
{
    HINSTANCE module = AfxGetResourceHandle();
    HRSRC resource = FindResourceW(module, MAKEINTRESOURCEW(nIDTemplate), RT_DIALOG);
    // A missing template ends in null, which DoModal turns into -1 and Create into FALSE.
    if (resource == nullptr)
        return nullptr;
    const auto* bytes = static_cast<const BYTE*>(LoadResource(module, resource));
    return platform::CreateDialogFromTemplate(module, bytes, SizeofResource(module, resource),
                                              pParentWnd != nullptr ? pParentWnd->m_hWnd : nullptr,
                                              &afx::FrameworkWndProc, reinterpret_cast<LPARAM>(this));
}

INT_PTR CDialog::DoModal()
{
    if (m_hWnd != nullptr)
        return -1;
    HWND dialog = CreateFromTemplate(m_nIDTemplate, m_pParentWnd);
    if (dialog == nullptr)
        return -1;
    const int result = platform::RunModalLoop(dialog, &PreTranslate, this);
    // A handler may have destroyed the window during the loop; FrameworkWndProc has then nulled
    // m_hWnd, and no second destroy is tried.
    if (m_hWnd == dialog)
        DestroyWindow();
    return result;
}

BOOL CDialog::Create(UINT nIDTemplate, CWnd* pParentWnd)
{
    if (m_hWnd != nullptr)
        return FALSE;
    m_nIDTemplate = nIDTemplate;
    m_pParentWnd = pParentWnd;
    return CreateFromTemplate(nIDTemplate, pParentWnd) != nullptr;
}

void CDialog::EndDialog(int nResult)
{
    ::EndDialog(m_hWnd, nResult);
}

BOOL CDialog::OnInitDialog()
{
    // As on the handheld: a top-level dialog fills the screen, and its caption
    // bar carries the OK button.
    if (GetParent(m_hWnd) == nullptr) {
        // Sized, not moved: on the desktop the window stays where it opened.
        SetWindowPos(m_hWnd, nullptr, 0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN),
                     SWP_NOMOVE | SWP_NOZORDER);
        platform::BecomeScreen(m_hWnd);
    }
    platform::SetCaptionOkButton(m_hWnd, true);
    return TRUE;
}

void CDialog::OnOK()
{
    EndDialog(IDOK);
}
void CDialog::OnCancel()
{
    EndDialog(IDCANCEL);
}

LRESULT CDialog::HandleInitDialog(WPARAM, LPARAM)
{
    return OnInitDialog();
}
