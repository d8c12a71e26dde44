// The desktop's ways to the next picture: the folder's keys, a file dropped
// on the window; the caption that names the file; the picture copied.
#include "app/PictureFolder.h"
#include "app/QuarnelDlg.h"
#include "platform/window/shellapi.h"

#include <vector>

namespace {

constexpr LPCWSTR kProgramName = u"Quarnel";

} // namespace

void CQuarnelDlg::ShowFileName(const CString& strPath)
{
    const CString strName = NameOf(strPath);
    ::SetWindowTextW(m_hWnd, strName.IsEmpty() ? CString(kProgramName) : strName + CString(u" \u2013 ") + kProgramName);
}

namespace {

// Opens the picture a step away in the dialog's folder, if there is one:
// past either end nothing changes.
void Step(CQuarnelDlg& dlg, PictureStep step)
{
    if (dlg.m_strFile.IsEmpty())
        return;
    const CString strNext = StepPicture(dlg.m_strFile, step);
    if (!strNext.IsEmpty() && !(strNext == dlg.m_strFile))
        dlg.OpenFile(strNext);
}

} // namespace

void CQuarnelDlg::OnNextPicture()
{
    Step(*this, PictureStep::Next);
}

void CQuarnelDlg::OnPreviousPicture()
{
    Step(*this, PictureStep::Previous);
}

void CQuarnelDlg::OnFirstPicture()
{
    Step(*this, PictureStep::First);
}

void CQuarnelDlg::OnLastPicture()
{
    Step(*this, PictureStep::Last);
}

void CQuarnelDlg::OnCopy()
{
    // Only a picture on the screen is copied; the bitmap stays the
    // document's, the clipboard takes a copy.
    if (m_nLoadResult != 0 || m_document.m_hBitmap == nullptr || !::OpenClipboard(m_hWnd))
        return;
    ::EmptyClipboard();
    if (HBITMAP hBitmap = platform::BitmapOf(*m_document.m_hBitmap)) {
        ::SetClipboardData(CF_BITMAP, hBitmap);
        DeleteObject(hBitmap);
    }
    ::CloseClipboard();
}

LRESULT CQuarnelDlg::OnDropFiles(WPARAM wParam, LPARAM)
{
    // The first of the files; opened once the drop is over, so that the
    // place it came from is not kept waiting by the load or a message box.
    auto hDrop = reinterpret_cast<HDROP>(wParam);
    const UINT nLength = DragQueryFileW(hDrop, 0, nullptr, 0);
    if (nLength > 0) {
        std::vector<WCHAR> buffer(nLength + 1);
        DragQueryFileW(hDrop, 0, buffer.data(), nLength + 1);
        OpenFileSoon(CString(buffer.data()));
    }
    DragFinish(hDrop);
    return 0;
}
