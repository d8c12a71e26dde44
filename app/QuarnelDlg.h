// The viewer's one window: the Open and About buttons, the picture, and the
// layout for the screen's orientation.
#pragma once

#include "platform/core/cstring.h"
#include "platform/framework/afxwin.h"
#include "psd/PsdDocument.h"

class CQuarnelDlg : public CDialog {
public:
    explicit CQuarnelDlg(CWnd* pParent = nullptr);
    ~CQuarnelDlg() override;

    // Loads the file into the document; true when the load returned 0. A
    // failed load clears the picture and tells the user why.
    bool OpenFile(CString strPath);

    // Opens the file as OpenFile does, once the message being handled now is
    // done: the file of the command line, or one a later start hands over,
    // whose sender need not wait for a load or a failure's message box. Of
    // files that come faster than they are opened, the latest is opened.
    void OpenFileSoon(CString strPath);

    // Shows a message box over the dialog. One box at a time: a file handed
    // over while a box is up waits until it is closed.
    int ShowMessageBox(LPCWSTR lpszText, UINT nType);

    // The keyboard's shortcuts, before the key reaches a control.
    BOOL PreTranslateMessage(MSG* pMsg) override;

protected:
    BOOL OnInitDialog() override;

    void OnSize(UINT nType, int cx, int cy);
    LRESULT OnOpenWaitingFile(WPARAM wParam, LPARAM lParam);
    void OnOpen();
    void OnAbout();
    void OnPaint();
    // The folder's pictures, a dropped file, the clipboard (QuarnelDlgFolder.cpp).
    void OnNextPicture();
    void OnPreviousPicture();
    void OnFirstPicture();
    void OnLastPicture();
    void OnCopy();
    LRESULT OnDropFiles(WPARAM wParam, LPARAM lParam);
    // The caption names the file being shown, or the program alone.
    void ShowFileName(const CString& strPath);

    DECLARE_MESSAGE_MAP()

public:
    HICON m_hIcon;
    // Result code of the last load; non-zero until a picture is ready.
    int m_nLoadResult;
    CPsdDocument m_document;
    // The file OpenFileSoon was given, until its message comes; empty then.
    CString m_strFileToOpen;
    // True while ShowMessageBox's box is up.
    bool m_bMessageBoxShown = false;
    // The file last opened, whether it loaded or not: the folder's keys step
    // from it and the Open dialog starts in its folder. Empty before.
    CString m_strFile;
};
