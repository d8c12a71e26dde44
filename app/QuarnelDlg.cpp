#include "app/QuarnelDlg.h"

#include "app/ApplyDialogLayout.h"
#include "app/resource.h"

namespace {

// Nothing is painted before a file has been loaded: the value is no load
// result code at all.
constexpr int kNothingLoaded = 1;

} // namespace

BEGIN_MESSAGE_MAP(CQuarnelDlg, CDialog)
ON_WM_SIZE()
ON_BN_CLICKED(IDC_OPEN, &CQuarnelDlg::OnOpen)
ON_BN_CLICKED(IDC_ABOUT, &CQuarnelDlg::OnAbout)
ON_WM_PAINT()
END_MESSAGE_MAP()

CQuarnelDlg::CQuarnelDlg(CWnd* pParent)
    : CDialog(IDD_MAIN, pParent), m_hIcon(LoadIconW(AfxGetResourceHandle(), MAKEINTRESOURCEW(IDI_MAIN))),
      m_nLoadResult(kNothingLoaded)
{
}

// The document releases what it owns; the icon stays with the program.
CQuarnelDlg::~CQuarnelDlg() = default;

BOOL CQuarnelDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    ::SendMessageW(m_hWnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_hIcon));
    ::SendMessageW(m_hWnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_hIcon));
    return TRUE;
}

void CQuarnelDlg::OnSize(UINT, int, int)
{
    // The screen's shape decides, not the size that came with the message: a
    // square screen is laid out as landscape.
    const int nWidth = GetSystemMetrics(SM_CXSCREEN);
    const int nHeight = GetSystemMetrics(SM_CYSCREEN);
    const UINT nTemplate = nHeight > nWidth ? IDD_MAIN : IDD_MAIN_WIDE;
    ApplyDialogLayout(AfxGetInstanceHandle(), m_hWnd, MAKEINTRESOURCEW(nTemplate));
}
