// Resource identifiers of the viewer, shared by the resource script and the code.
#pragma once

#define IDD_MAIN 102
#define IDD_MAIN_WIDE 103
#define IDI_MAIN 128

#define IDC_OPEN 1000
#define IDC_PICTURE 1001
#define IDC_PICTURE_LIMIT 1002
#define IDC_ABOUT 1003

// The keyboard's shortcuts: Ctrl+O opens, Ctrl+Q and Ctrl+W close, Ctrl+C
// copies the picture, and the picture keys step through the folder.
#define IDR_ACCELERATORS 129

#define ID_PICTURE_NEXT 32771
#define ID_PICTURE_PREVIOUS 32772
#define ID_PICTURE_FIRST 32773
#define ID_PICTURE_LAST 32774
#define ID_EDIT_COPY 0xE122
