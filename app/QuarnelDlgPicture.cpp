// Open, About and painting of the main dialog.
#include "app/LoadFailureText.h"
#include "app/PictureFit.h"
#include "app/PictureFolder.h"
#include "app/QuarnelDlg.h"
#include "app/resource.h"
#include "platform/framework/afxdlgs.h"

namespace {

constexpr DWORD kOpenFlags = OFN_FILEMUSTEXIST | OFN_HIDEREADONLY;
constexpr LPCWSTR kPsdFilter = u"PhotoShop Files (*.psd)|*.psd|All Files (*.*)|*.*||";

constexpr LPCWSTR kAboutText = u"\tQuarnel\n"
                               u"\n"
                               u"\tDecember 2026\n"
                               u"\t\tby\n"
                               u"\tthe Quarnel developers";

} // namespace

void CQuarnelDlg::OnOpen()
{
    CFileDialog dialog(TRUE, u"psd", u"*.psd", kOpenFlags, kPsdFilter, this);
    // In the shown file's folder; before any, the process's current one.
    const CString strFolder = FolderOf(m_strFile);
    if (!strFolder.IsEmpty())
        dialog.m_ofn.lpstrInitialDir = strFolder;
    if (dialog.DoModal() != IDOK)
        return;
    OpenFile(dialog.GetPathName());
}

bool CQuarnelDlg::OpenFile(CString strPath)
{
    m_strFile = strPath;
    ShowFileName(strPath);
    {
        // The load runs to its end inside the click; the pointer says so.
        CWaitCursor wait;
        m_nLoadResult = m_document.Load(strPath);
    }
    // Erased either way: nothing of a larger earlier picture is left, and
    // after a failure no earlier picture stands as if it were the new file.
    InvalidateRect(nullptr, TRUE);
    if (m_nLoadResult == 0)
        return true;
    UpdateWindow();
    ShowMessageBox(LoadFailureText(strPath, m_nLoadResult, m_document.m_loadFailure), MB_OK | MB_ICONEXCLAMATION);
    return false;
}

void CQuarnelDlg::OnAbout()
{
    ShowMessageBox(kAboutText, MB_OK);
}

void CQuarnelDlg::OnPaint()
{
    CPaintDC dc(this);
    if (m_nLoadResult != 0)
        return;

    CWnd* pPicture = GetDlgItem(IDC_PICTURE);
    CWnd* pLimit = GetDlgItem(IDC_PICTURE_LIMIT);
    if (pPicture == nullptr || pLimit == nullptr)
        return;
    RECT rcPicture{};
    RECT rcLimit{};
    pPicture->GetWindowRect(&rcPicture);
    ScreenToClient(&rcPicture);
    pLimit->GetWindowRect(&rcLimit);
    ScreenToClient(&rcLimit);

    const std::int32_t w = m_document.m_header.nWidth;
    const std::int32_t h = m_document.m_header.nHeight;

    // The document keeps a plain picture; a bitmap sharing its pixels is
    // made for the paint's context and released after it.
    HDC hMemory = CreateCompatibleDC(dc);
    const pixels::Picture* picture = m_document.TakeBitmap();
    HBITMAP hBitmap = picture != nullptr ? platform::BitmapOf(*picture) : nullptr;
    if (hBitmap != nullptr)
        SelectObject(hMemory, hBitmap);

    // Stretched anew from the full-size bitmap at every repaint: no scaled
    // copy is kept. A document that reports success always holds a bitmap
    // of the picture's size; without one, or without pixels, nothing is
    // drawn.
    PictureFit fit;
    if (hMemory != nullptr && hBitmap != nullptr && FitPicture(w, h, rcLimit.right, rcLimit.bottom, fit))
        StretchBlt(dc, rcPicture.left, rcPicture.top, fit.nWidth, fit.nHeight, hMemory, 0, 0, w, h, SRCCOPY);

    // The context goes without selecting the bitmap out, which leaves it
    // free; the picture stays the document's.
    if (hMemory != nullptr)
        DeleteDC(hMemory);
    if (hBitmap != nullptr)
        DeleteObject(hBitmap);
}
