// The viewer's application object: it runs the main dialog modally and lets
// the process end when the dialog closes.
#pragma once

#include "platform/framework/afxwin.h"

class CQuarnelApp : public CWinApp {
public:
    CQuarnelApp() = default;

    BOOL InitInstance() override;

    DECLARE_MESSAGE_MAP()
};

extern CQuarnelApp theApp;
