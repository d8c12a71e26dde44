/*
 * Ties window objects to window handles and routes messages to their handlers. The link has two
 * halves, m_hWnd in the object and GWLP_USERDATA in the window, and both must be cleared when
 * either side goes. A window procedure fetches the object from the user data and calls WindowProc,
 * which searches the message maps through OnWndMsg and falls back to the default handling. The two
 * procedures differ in ownership: FrameworkWndProc leaves the object to its owner,
 * TemporaryWndProc deletes it with the window's last message.
 */
#include "platform/framework/wnd.h"

#include "platform/framework/afximpl_p.h"

namespace {

// The procedure of the objects FromHandle makes, which the window owns.
LRESULT TemporaryWndProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* pWnd = reinterpret_cast<CWnd*>(GetWindowLongPtrW(hWnd, GWLP_USERDATA));
    if (pWnd == nullptr)
        return DefWindowProcW(hWnd, message, wParam, lParam);
    if (message == WM_NCDESTROY) {
        // Both halves of the link are cleared before the delete, so that ~CWnd does not call
        // DestroyWindow on a window already being destroyed.
        SetWindowLongPtrW(hWnd, GWLP_USERDATA, 0);
        pWnd->m_hWnd = nullptr;
        delete pWnd;
        return 0;
    }
    return pWnd->WindowProc(message, wParam, lParam);
}

} // namespace

namespace afx {

LRESULT FrameworkWndProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* pWnd = reinterpret_cast<CWnd*>(GetWindowLongPtrW(hWnd, GWLP_USERDATA));
    // No object is attached, or ~CWnd has just detached it, so the message gets the default
    // handling.
    if (pWnd == nullptr)
        return DefWindowProcW(hWnd, message, wParam, lParam);
    if (message == WM_NCDESTROY) {
        // Only the link is cut: the object stays with its owner, and a CDialog can then be given a
        // new window.
        if (pWnd->m_hWnd == hWnd)
            pWnd->m_hWnd = nullptr;
        return 0;
    }
    // A dialog's first message comes from inside its creation.
    if (pWnd->m_hWnd == nullptr)
        pWnd->m_hWnd = hWnd;
    return pWnd->WindowProc(message, wParam, lParam);
}

} // namespace afx

using afx::FrameworkWndProc;

// CWnd

BEGIN_MESSAGE_MAP(CWnd, CCmdTarget)
END_MESSAGE_MAP()

CWnd::~CWnd()
{
    // The window is destroyed only while its user data still names this object; a window linked to
    // another object is left alone.
    if (m_hWnd != nullptr && GetWindowLongPtrW(m_hWnd, GWLP_USERDATA) == reinterpret_cast<LONG_PTR>(this)) {
        HWND window = m_hWnd;
        // Detached before the destroy call because the derived parts of the object are already
        // gone: the messages DestroyWindow sends find no object and cannot reach a handler.
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        m_hWnd = nullptr;
        ::DestroyWindow(window);
    }
}

// An object made here is deleted by TemporaryWndProc when the window goes, so callers must neither
// delete it nor keep it past the window's life.
CWnd* CWnd::FromHandle(HWND hWnd)
{
    if (!::IsWindow(hWnd))
        return nullptr;
    const auto proc = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(hWnd, GWLP_WNDPROC));
    auto* pWnd = reinterpret_cast<CWnd*>(GetWindowLongPtrW(hWnd, GWLP_USERDATA));
    // The user data is taken for an object only under one of these two procedures; a window with
    // another procedure may keep something else there.
    if ((proc == &FrameworkWndProc || proc == &TemporaryWndProc) && pWnd != nullptr)
        return pWnd;
    pWnd = new CWnd;
    pWnd->m_hWnd = hWnd;
    SetWindowLongPtrW(hWnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(pWnd));
    SetWindowLongPtrW(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&TemporaryWndProc));
    return pWnd;
}

// Null for an id without a control, since FromHandle refuses a handle that is not a window.
CWnd* CWnd::GetDlgItem(int nID) const
{
    return FromHandle(::GetDlgItem(m_hWnd, nID));
}
int CWnd::GetDlgCtrlID() const
{
    return ::GetDlgCtrlID(m_hWnd);
}
void CWnd::GetWindowRect(LPRECT lpRect) const
{
    ::GetWindowRect(m_hWnd, lpRect);
}
void CWnd::GetClientRect(LPRECT lpRect) const
{
    ::GetClientRect(m_hWnd, lpRect);
}
void CWnd::ScreenToClient(LPPOINT lpPoint) const
{
    ::ScreenToClient(m_hWnd, lpPoint);
}
void CWnd::ClientToScreen(LPPOINT lpPoint) const
{
    ::ClientToScreen(m_hWnd, lpPoint);
}

void CWnd::ScreenToClient(LPRECT lpRect) const
{
    // The corners are converted one by one and written back at the end. With the client area's
    // origin at screen (100, 50), the rectangle (110, 70, 210, 170) becomes (10, 20, 110, 120).
    POINT topLeft{lpRect->left, lpRect->top};
    POINT bottomRight{lpRect->right, lpRect->bottom};
    ::ScreenToClient(m_hWnd, &topLeft);
    ::ScreenToClient(m_hWnd, &bottomRight);
    *lpRect = RECT{topLeft.x, topLeft.y, bottomRight.x, bottomRight.y};
}

void CWnd::ClientToScreen(LPRECT lpRect) const
{
    POINT topLeft{lpRect->left, lpRect->top};
    POINT bottomRight{lpRect->right, lpRect->bottom};
    ::ClientToScreen(m_hWnd, &topLeft);
    ::ClientToScreen(m_hWnd, &bottomRight);
    *lpRect = RECT{topLeft.x, topLeft.y, bottomRight.x, bottomRight.y};
}

void CWnd::MoveWindow(int x, int y, int nWidth, int nHeight, BOOL bRepaint)
{
    ::MoveWindow(m_hWnd, x, y, nWidth, nHeight, bRepaint);
}

BOOL CWnd::ShowWindow(int nCmdShow)
{
    return ::ShowWindow(m_hWnd, nCmdShow);
}
BOOL CWnd::IsWindowVisible() const
{
    return ::IsWindowVisible(m_hWnd);
}
void CWnd::InvalidateRect(const RECT* lpRect, BOOL bErase)
{
    ::InvalidateRect(m_hWnd, lpRect, bErase);
}
void CWnd::Invalidate(BOOL bErase)
{
    ::InvalidateRect(m_hWnd, nullptr, bErase);
}
void CWnd::UpdateWindow()
{
    ::UpdateWindow(m_hWnd);
}
void CWnd::SetWindowText(LPCWSTR lpszString)
{
    ::SetWindowTextW(m_hWnd, lpszString);
}
void CWnd::SetDlgItemText(int nID, LPCWSTR lpszString)
{
    ::SetDlgItemTextW(m_hWnd, nID, lpszString);
}

void CWnd::GetWindowText(CString& rString) const
{
    const auto length = static_cast<int>(::SendMessageW(m_hWnd, WM_GETTEXTLENGTH, 0, 0));
    // One more unit than the length, for the terminating zero that GetWindowTextW writes. The
    // string is then cut to the count really copied, as the reported length may be larger than the
    // text.
    std::u16string text(static_cast<std::size_t>(length) + 1, u'\0');
    const int copied = ::GetWindowTextW(m_hWnd, text.data(), length + 1);
    text.resize(static_cast<std::size_t>(copied));
    rString = CString(std::move(text));
}

HICON CWnd::SetIcon(HICON hIcon, BOOL bBigIcon)
{
    return reinterpret_cast<HICON>(
        ::SendMessageW(m_hWnd, WM_SETICON, bBigIcon ? ICON_BIG : ICON_SMALL, reinterpret_cast<LPARAM>(hIcon)));
}

HICON CWnd::GetIcon(BOOL bBigIcon) const
{
    return reinterpret_cast<HICON>(::SendMessageW(m_hWnd, WM_GETICON, bBigIcon ? ICON_BIG : ICON_SMALL, 0));
}

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    return ::SendMessageW(m_hWnd, message, wParam, lParam);
}

// FALSE without a window. The handle is not cleared here but by the window procedure, on
// WM_NCDESTROY.
BOOL CWnd::DestroyWindow()
{
    if (m_hWnd == nullptr)
        return FALSE;
    HWND window = m_hWnd;
    return ::DestroyWindow(window);
}

BOOL CWnd::PreTranslateMessage(MSG*)
{
    return FALSE;
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Handlers can cause further messages to this same window before they return. Saving and
    // restoring the outer message keeps Default() right for the outer handler after such a nested
    // call.
    const CurrentMessage saved = m_current;
    m_current = CurrentMessage{message, wParam, lParam};
    LRESULT result = 0;
    if (!OnWndMsg(message, wParam, lParam, &result))
        result = DefWindowProc(message, wParam, lParam);
    m_current = saved;
    return result;
}

BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    // Derived maps are searched before base maps, so a class's entry overrides its base's for the
    // same message. The null base of CCmdTarget's map ends the walk.
    for (const AFX_MSGMAP* map = GetMessageMap(); map != nullptr;
         map = map->pfnGetBaseMap != nullptr ? map->pfnGetBaseMap() : nullptr) {
        // A null thunk marks the end of a table, so an entry without a handler would hide those
        // after it.
        for (const AFX_MSGMAP_ENTRY* entry = map->lpEntries; entry->pfnThunk != nullptr; ++entry) {
            if (entry->nMessage != message)
                continue;
            if (message == WM_COMMAND) {
                // The low word is the control id, the high word the notification code. An
                // accelerator for IDOK arrives as 0x00010001 with lParam 0: id 1, code turned from
                // 1 to 0, which matches ON_COMMAND(IDOK).
                const UINT id = LOWORD(wParam);
                // An accelerator's command (notification 1, no control) is a
                // plain command, code 0, which a click entry also takes.
                const UINT code = lParam == 0 && HIWORD(wParam) == 1 ? 0 : HIWORD(wParam);
                if (entry->nCode != code || id < entry->nID || id > entry->nLastID)
                    continue;
            }
            *pResult = entry->pfnThunk(this, wParam, lParam);
            return TRUE;
        }
    }
    return FALSE;
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    return ::DefWindowProcW(m_hWnd, message, wParam, lParam);
}

// Replays the parameters as they arrived, so arguments that a handler changed have no effect here.
LRESULT CWnd::Default()
{
    return DefWindowProc(m_current.message, m_current.wParam, m_current.lParam);
}
void CWnd::OnSize(UINT, int, int)
{
    Default();
}
void CWnd::OnPaint()
{
    Default();
}
