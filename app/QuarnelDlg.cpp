#include "app/QuarnelDlg.h"

#include "app/ApplyDialogLayout.h"
#include "app/resource.h"
#include "platform/framework/afxdlgs.h"
#include "platform/window/shellapi.h"
#include "psd/MemoryLimit.h"

#include <utility>

namespace {

// Nothing is painted before a file has been loaded: the value is no load
// result code at all.
constexpr int kNothingLoaded = 1;

// Posted by OpenFileSoon.
constexpr UINT kOpenWaitingFile = WM_APP;

// The file the program was started with; null when there is none.
LPCWSTR StartFile()
{
    const CWinApp* pApp = AfxGetApp();
    if (pApp == nullptr || pApp->m_lpCmdLine == nullptr || *pApp->m_lpCmdLine == 0)
        return nullptr;
    return pApp->m_lpCmdLine;
}

} // namespace

BEGIN_MESSAGE_MAP(CQuarnelDlg, CDialog)
ON_WM_SIZE()
ON_BN_CLICKED(IDC_OPEN, &CQuarnelDlg::OnOpen)
ON_BN_CLICKED(IDC_ABOUT, &CQuarnelDlg::OnAbout)
ON_WM_PAINT()
ON_MESSAGE(kOpenWaitingFile, &CQuarnelDlg::OnOpenWaitingFile)
ON_COMMAND(ID_PICTURE_NEXT, &CQuarnelDlg::OnNextPicture)
ON_COMMAND(ID_PICTURE_PREVIOUS, &CQuarnelDlg::OnPreviousPicture)
ON_COMMAND(ID_PICTURE_FIRST, &CQuarnelDlg::OnFirstPicture)
ON_COMMAND(ID_PICTURE_LAST, &CQuarnelDlg::OnLastPicture)
ON_COMMAND(ID_EDIT_COPY, &CQuarnelDlg::OnCopy)
ON_MESSAGE(WM_DROPFILES, &CQuarnelDlg::OnDropFiles)
END_MESSAGE_MAP()

CQuarnelDlg::CQuarnelDlg(CWnd* pParent)
    : CDialog(IDD_MAIN, pParent), m_hIcon(LoadIconW(AfxGetResourceHandle(), MAKEINTRESOURCEW(IDI_MAIN))),
      m_nLoadResult(kNothingLoaded)
{
    // Each load of the viewer's life has the limit the environment gave at
    // start, or the default one.
    std::uint64_t limit = 0;
    if (EnvironmentMemoryLimit(limit))
        m_document.m_loadOptions.nMemoryLimit = limit;
}

// The document releases what it owns; the icon stays with the program.
CQuarnelDlg::~CQuarnelDlg() = default;

BOOL CQuarnelDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    ::SendMessageW(m_hWnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_hIcon));
    ::SendMessageW(m_hWnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_hIcon));
    DragAcceptFiles(m_hWnd, TRUE);
    // Not opened here: the dialog is shown first, so that a picture has a
    // window to appear in and a failure a window to stand over.
    if (LPCWSTR lpszFile = StartFile())
        OpenFileSoon(lpszFile);
    return TRUE;
}

void CQuarnelDlg::OpenFileSoon(CString strPath)
{
    m_strFileToOpen = std::move(strPath);
    ::PostMessageW(m_hWnd, kOpenWaitingFile, 0, 0);
}

LRESULT CQuarnelDlg::OnOpenWaitingFile(WPARAM, LPARAM)
{
    // The box's own loop brings this message too: the file waits for the
    // box to close, else every failed hand-over would stack a box on the
    // one before.
    if (m_bMessageBoxShown)
        return 0;
    // Taken first: a file handed over while this one loads or its failure
    // is shown waits for a message of its own.
    CString strPath = std::move(m_strFileToOpen);
    m_strFileToOpen = CString();
    if (!strPath.IsEmpty())
        OpenFile(std::move(strPath));
    return 0;
}

int CQuarnelDlg::ShowMessageBox(LPCWSTR lpszText, UINT nType)
{
    m_bMessageBoxShown = true;
    const int nResult = AfxMessageBox(lpszText, nType, 0);
    m_bMessageBoxShown = false;
    if (!m_strFileToOpen.IsEmpty() && m_hWnd != nullptr)
        ::PostMessageW(m_hWnd, kOpenWaitingFile, 0, 0);
    return nResult;
}

BOOL CQuarnelDlg::PreTranslateMessage(MSG* pMsg)
{
    // The table stays with the program's resources; loading it again only
    // looks it up.
    HACCEL hAccelerators = LoadAcceleratorsW(AfxGetResourceHandle(), MAKEINTRESOURCEW(IDR_ACCELERATORS));
    if (hAccelerators != nullptr && TranslateAcceleratorW(m_hWnd, hAccelerators, pMsg))
        return TRUE;
    return CDialog::PreTranslateMessage(pMsg);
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
