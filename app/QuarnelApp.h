// The viewer's application object: it runs the main dialog modally, lets
// the process end when the dialog closes, and opens the files handed to it.
#pragma once

#include "platform/framework/afxwin.h"

class CQuarnelApp : public CWinApp {
public:
    CQuarnelApp() = default;

    BOOL InitInstance() override;
    // A file handed over while the viewer runs opens in its dialog, as with
    // the Open button, once the caller has returned. There is no document
    // object to return: always null.
    CDocument* OpenDocumentFile(LPCWSTR lpszFileName) override;

    DECLARE_MESSAGE_MAP()
};

extern CQuarnelApp theApp;
