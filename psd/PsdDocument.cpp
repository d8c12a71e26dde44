#include "psd/PsdDocument.h"
// placeholder: not written yet
#include "platform/gdi.h"
CPsdDocument::CPsdDocument() = default;
CPsdDocument::~CPsdDocument() { delete[] m_colorModeData.pData; }
int CPsdDocument::Load(CString) { return -1; }
HBITMAP CPsdDocument::TakeBitmap() { m_bBitmapTaken = true; return m_hBitmap; }
