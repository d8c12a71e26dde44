/*
 * Brackets a window's painting: BeginPaint on construction, EndPaint on destruction, both with the
 * handle stored at construction.
 */
#include "platform/framework/paintdc.h"

#include "platform/framework/wnd.h"

// CPaintDC

CPaintDC::CPaintDC(CWnd* pWnd) : m_hWnd(pWnd != nullptr ? pWnd->m_hWnd : nullptr)
{
    m_hDC = BeginPaint(m_hWnd, &m_ps);
}

CPaintDC::~CPaintDC()
{
    EndPaint(m_hWnd, &m_ps);
}
