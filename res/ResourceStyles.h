// Window and dialog style values and the dialog's OK command for the
// resource script. The resource compiler reads only the preprocessor, so the
// values the script uses are spelled out here; platform/window/winuser.h
// holds the same values for the code.
#pragma once

#define WS_POPUP 0x80000000L
#define WS_VISIBLE 0x10000000L
#define WS_CAPTION 0x00C00000L
#define WS_GROUP 0x00020000L
#define WS_TABSTOP 0x00010000L

#define DS_SETFONT 0x40L
#define DS_FIXEDSYS 0x0008L

#define SS_BITMAP 0x0000000EL

#define WS_EX_CLIENTEDGE 0x00000200L
#define WS_EX_APPWINDOW 0x00040000L
#define WS_EX_CAPTIONOKBTN 0x80000000L

#define IDOK 1

#define VS_VERSION_INFO 1
#define VOS_WINCE 0x00050000L
#define VFT_APP 0x00000001L
#define VFT2_UNKNOWN 0x00000000L
