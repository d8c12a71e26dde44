// Device context objects: the paint context of a window.
#pragma once

#include "platform/core/gdi.h"
#include "platform/window/winuser.h"

class CWnd;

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
