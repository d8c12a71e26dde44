// Open, About and painting of the main dialog.
#include "app/QuarnelDlg.h"

void CQuarnelDlg::OnOpen() {}

bool CQuarnelDlg::OpenFile(CString)
{
    return false;
}

void CQuarnelDlg::OnAbout() {}

void CQuarnelDlg::OnPaint()
{
    CPaintDC dc(this);
}
