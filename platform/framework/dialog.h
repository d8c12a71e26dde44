// Dialogs built from a template of the program's resources, modal or
// modeless.
#pragma once

#include "platform/framework/wnd.h"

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
