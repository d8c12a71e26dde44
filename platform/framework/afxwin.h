// The application framework: the application object, windows and dialogs
// with static message maps, the paint context, and the lookups of the
// running program (application, main window, resource module).
#pragma once

#include "platform/core/cstring.h"
#include "platform/core/gdi.h"
#include "platform/window/winuser.h"

class CCmdTarget;

// One message map entry: the message, for WM_COMMAND the notification code
// and the range of control ids, and the thunk that calls the handler.
using AFX_THUNK = LRESULT (*)(CCmdTarget* target, WPARAM wParam, LPARAM lParam);
struct AFX_MSGMAP_ENTRY {
    UINT nMessage;
    UINT nCode;
    UINT nID;
    UINT nLastID;
    AFX_THUNK pfnThunk;
};
// A class's map and the way to its base class's map.
struct AFX_MSGMAP {
    const AFX_MSGMAP* (*pfnGetBaseMap)();
    const AFX_MSGMAP_ENTRY* lpEntries;
};

namespace afx {

template <class> struct MemberOf;
template <class C, class R, class... A> struct MemberOf<R (C::*)(A...)> {
    using type = C;
};
template <auto F> using ClassOf = typename MemberOf<decltype(F)>::type;

// The thunks turn a message's parameters into a handler's arguments.
template <auto F> LRESULT VoidThunk(CCmdTarget* target, WPARAM, LPARAM)
{
    (static_cast<ClassOf<F>*>(target)->*F)();
    return 0;
}
template <auto F> LRESULT SizeThunk(CCmdTarget* target, WPARAM wParam, LPARAM lParam)
{
    (static_cast<ClassOf<F>*>(target)->*F)(static_cast<UINT>(wParam), LOWORD(static_cast<UINT_PTR>(lParam)),
                                           HIWORD(static_cast<UINT_PTR>(lParam)));
    return 0;
}
template <auto F> LRESULT MessageThunk(CCmdTarget* target, WPARAM wParam, LPARAM lParam)
{
    return (static_cast<ClassOf<F>*>(target)->*F)(wParam, lParam);
}

} // namespace afx

#define DECLARE_MESSAGE_MAP()                                                                                          \
protected:                                                                                                             \
    static const AFX_MSGMAP* GetThisMessageMap();                                                                      \
    const AFX_MSGMAP* GetMessageMap() const override;

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                                                         \
    const AFX_MSGMAP* theClass::GetMessageMap() const                                                                  \
    {                                                                                                                  \
        return GetThisMessageMap();                                                                                    \
    }                                                                                                                  \
    const AFX_MSGMAP* theClass::GetThisMessageMap()                                                                    \
    {                                                                                                                  \
        using ThisClass [[maybe_unused]] = theClass;                                                                   \
        using TheBaseClass = baseClass;                                                                                \
        static const AFX_MSGMAP_ENTRY messageEntries[] = {

// clang-format off
#define END_MESSAGE_MAP()                                                                                              \
            {0, 0, 0, 0, nullptr}};                                                                                    \
        static const AFX_MSGMAP messageMap = {&TheBaseClass::GetThisMessageMap, &messageEntries[0]};                   \
        return &messageMap;                                                                                            \
    }
// clang-format on

#define ON_WM_SIZE() {WM_SIZE, 0, 0, 0, &afx::SizeThunk<&ThisClass::OnSize>},
#define ON_WM_PAINT() {WM_PAINT, 0, 0, 0, &afx::VoidThunk<&ThisClass::OnPaint>},
#define ON_COMMAND(id, memberFxn)                                                                                      \
    {WM_COMMAND, 0, static_cast<UINT>(id), static_cast<UINT>(id), &afx::VoidThunk<memberFxn>},
#define ON_BN_CLICKED(id, memberFxn)                                                                                   \
    {WM_COMMAND, BN_CLICKED, static_cast<UINT>(id), static_cast<UINT>(id), &afx::VoidThunk<memberFxn>},
#define ON_MESSAGE(message, memberFxn) {message, 0, 0, 0, &afx::MessageThunk<memberFxn>},

// The root of every class that receives messages.
class CCmdTarget {
public:
    CCmdTarget() = default;
    virtual ~CCmdTarget() = default;
    CCmdTarget(const CCmdTarget&) = delete;
    CCmdTarget& operator=(const CCmdTarget&) = delete;

protected:
    static const AFX_MSGMAP* GetThisMessageMap();
    virtual const AFX_MSGMAP* GetMessageMap() const;
};

class CWnd : public CCmdTarget {
public:
    CWnd() = default;
    ~CWnd() override;

    HWND m_hWnd = nullptr;

    HWND GetSafeHwnd() const { return m_hWnd; }
    // The framework object of a window; for a window without one, an object
    // that the window keeps until it is destroyed.
    static CWnd* FromHandle(HWND hWnd);

    CWnd* GetDlgItem(int nID) const;
    int GetDlgCtrlID() const;
    void GetWindowRect(LPRECT lpRect) const;
    void GetClientRect(LPRECT lpRect) const;
    void ScreenToClient(LPPOINT lpPoint) const;
    void ScreenToClient(LPRECT lpRect) const;
    void ClientToScreen(LPPOINT lpPoint) const;
    void ClientToScreen(LPRECT lpRect) const;
    void MoveWindow(int x, int y, int nWidth, int nHeight, BOOL bRepaint = TRUE);
    BOOL ShowWindow(int nCmdShow);
    BOOL IsWindowVisible() const;
    void InvalidateRect(const RECT* lpRect, BOOL bErase = TRUE);
    void Invalidate(BOOL bErase = TRUE);
    void UpdateWindow();
    void SetWindowText(LPCWSTR lpszString);
    void GetWindowText(CString& rString) const;
    void SetDlgItemText(int nID, LPCWSTR lpszString);
    HICON SetIcon(HICON hIcon, BOOL bBigIcon);
    HICON GetIcon(BOOL bBigIcon) const;
    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    virtual BOOL DestroyWindow();

    // Messages arrive here: the message maps first, from the class's own up
    // to CCmdTarget's, then the window's default handling.
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    virtual BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
    virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);

protected:
    // The default handling of the message being handled now.
    LRESULT Default();
    void OnSize(UINT nType, int cx, int cy);
    void OnPaint();

    DECLARE_MESSAGE_MAP()

private:
    struct CurrentMessage {
        UINT message = WM_NULL;
        WPARAM wParam = 0;
        LPARAM lParam = 0;
    } m_current;
};

class CDialog : public CWnd {
public:
    explicit CDialog(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
    ~CDialog() override;

    // Builds the dialog from its template, runs it modally and destroys it;
    // returns the value given to EndDialog, or -1 when it cannot be made.
    virtual INT_PTR DoModal();
    // Builds the dialog from its template and leaves it open (modeless).
    BOOL Create(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
    void EndDialog(int nResult);

    // Sizes the dialog to the screen and gives it the caption bar's OK.
    virtual BOOL OnInitDialog();

protected:
    virtual void OnOK();
    virtual void OnCancel();
    LRESULT HandleInitDialog(WPARAM wParam, LPARAM lParam);

    UINT m_nIDTemplate;
    CWnd* m_pParentWnd;

    DECLARE_MESSAGE_MAP()

private:
    HWND CreateFromTemplate(UINT nIDTemplate, CWnd* pParentWnd);
};

// A device context object; the program reaches the context through m_hDC.
class CDC {
public:
    CDC() = default;
    virtual ~CDC() = default;
    CDC(const CDC&) = delete;
    CDC& operator=(const CDC&) = delete;

    HDC m_hDC = nullptr;
    HDC GetSafeHdc() const { return m_hDC; }
    operator HDC() const { return m_hDC; }
};

// Begins painting when made and ends it when it goes: its context draws into
// the window's client area, erased first when the invalidation asked for it.
class CPaintDC : public CDC {
public:
    explicit CPaintDC(CWnd* pWnd);
    ~CPaintDC() override;

    PAINTSTRUCT m_ps{};

protected:
    HWND m_hWnd;
};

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

    CWnd* m_pMainWnd = nullptr;
    LPCWSTR m_pszAppName = nullptr;
    LPCWSTR m_pszRegistryKey = nullptr;
    HINSTANCE m_hInstance = nullptr;

    // Called by the start-up, before InitInstance.
    void SetDefaultAppName(const CString& strExecutableName);

protected:
    DECLARE_MESSAGE_MAP()

private:
    CString m_strAppName;
    CString m_strRegistryKey;
};

CWinApp* AfxGetApp();
CWnd* AfxGetMainWnd();
HINSTANCE AfxGetInstanceHandle();
HINSTANCE AfxGetResourceHandle();

// The framework's start-up: the application object's InitInstance, then its
// message loop when InitInstance asked for one. Returns the exit code.
int AfxWinMain(int argc, char** argv);
