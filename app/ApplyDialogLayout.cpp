#include "app/ApplyDialogLayout.h"

#include "platform/core/gdi.h"
#include "platform/window/templatecursor.h"

namespace {

// Takes the control's current image, loads the new one, and only when it
// loaded gives it to the control and releases the old one.
template <class Handle>
void RefreshImage(HINSTANCE hInstance, HWND hDlg, WORD nId, WORD nResource, WPARAM nType,
                  Handle (*load)(HINSTANCE, LPCWSTR), BOOL (*release)(Handle))
{
    const auto hOld = reinterpret_cast<Handle>(SendDlgItemMessageW(hDlg, nId, STM_GETIMAGE, nType, 0));
    const Handle hNew = load(hInstance, MAKEINTRESOURCEW(nResource));
    if (hNew == nullptr)
        return;
    SendDlgItemMessageW(hDlg, nId, STM_SETIMAGE, nType, reinterpret_cast<LPARAM>(hNew));
    if (hOld != nullptr)
        release(hOld);
}

BOOL DeleteBitmap(HBITMAP hBitmap)
{
    return DeleteObject(hBitmap);
}

} // namespace

void RefreshControl(HINSTANCE hInstance, HWND hDlg, const DLGITEMTEMPLATE* pItem, const BYTE* pClassAndTitle,
                    const BYTE* pEnd)
{
    platform::DialogTemplateCursor cursor(pClassAndTitle, pEnd);
    platform::TemplateName windowClass;
    platform::TemplateName title;
    if (!cursor.ReadName(&windowClass) || !windowClass.bOrdinal || !cursor.ReadName(&title))
        return;
    const WORD nId = pItem->id;

    switch (windowClass.nOrdinal) {
    case kClassButton:
    case kClassStatic: {
        if (!title.bOrdinal) {
            SetDlgItemTextW(hDlg, nId, title.strText.c_str());
            return;
        }
        const WORD nResource = title.nOrdinal;
        // An image that does not load leaves the control's old one in place.
        // The icon test comes first: a style with bits 0 to 3 all set passes both.
        if ((pItem->style & 3) == 3)
            RefreshImage<HICON>(hInstance, hDlg, nId, nResource, IMAGE_ICON, &LoadIconW, &DestroyIcon);
        else if ((pItem->style & 0xE) == 0xE)
            RefreshImage<HBITMAP>(hInstance, hDlg, nId, nResource, IMAGE_BITMAP, &LoadBitmapW, &DeleteBitmap);
        return;
    }
    case kClassListBox: {
        const LRESULT nSelection = SendDlgItemMessageW(hDlg, nId, LB_GETCURSEL, 0, 0);
        if (nSelection != LB_ERR)
            SendDlgItemMessageW(hDlg, nId, LB_SETCURSEL, static_cast<WPARAM>(nSelection), 0);
        return;
    }
    case kClassComboBox: {
        const LRESULT nSelection = SendDlgItemMessageW(hDlg, nId, CB_GETCURSEL, 0, 0);
        if (nSelection != CB_ERR)
            SendDlgItemMessageW(hDlg, nId, CB_SETCURSEL, static_cast<WPARAM>(nSelection), 0);
        return;
    }
    default: return;
    }
}

bool ApplyDialogLayout(HINSTANCE hInstance, HWND hDlg, LPCWSTR lpszTemplate)
{
    HRSRC hResource = FindResourceW(hInstance, lpszTemplate, RT_DIALOG);
    if (hResource == nullptr)
        return false;
    HGLOBAL hTemplate = LoadResource(hInstance, hResource);
    if (hTemplate == nullptr)
        return false;
    const auto* pBegin = static_cast<const BYTE*>(hTemplate);
    const BYTE* pEnd = pBegin + SizeofResource(hInstance, hResource);

    platform::DialogTemplateCursor cursor(pBegin, pEnd);
    DLGTEMPLATE header;
    if (!cursor.ReadHeader(header))
        return false;

    HDWP hBatch = BeginDeferWindowPos(header.cdit);
    if (hBatch == nullptr)
        return false;

    // Menu, window class, title, and the font only when the style says so.
    bool bResult = cursor.ReadHeaderFields(header);
    bool bAllMoved = true;
    int nUnnamedItems = 0;
    for (WORD i = 0; bResult && i < header.cdit; ++i) {
        DLGITEMTEMPLATE item;
        if (!cursor.ReadItem(item)) {
            bResult = false;
            break;
        }
        const BYTE* pClassAndTitle = cursor.Position();

        HWND hControl = GetDlgItem(hDlg, item.id);
        RECT rect{item.x, item.y, item.x + item.cx, item.y + item.cy};
        // A control the dialog lacks is skipped, and the result becomes false
        // once the walk is over; the later items are still laid out.
        const bool bFound = hControl != nullptr && MapDialogRect(hDlg, &rect);
        bool bMoved = bFound;
        if (bFound) {
            HDWP hNext = DeferWindowPos(hBatch, hControl, nullptr, rect.left, rect.top, rect.right - rect.left,
                                        rect.bottom - rect.top, SWP_NOZORDER);
            if (hNext == nullptr)
                bMoved = false;
            else
                hBatch = hNext;
            RefreshControl(hInstance, hDlg, &item, pClassAndTitle, pEnd);
        }
        bAllMoved = bAllMoved && bMoved;

        // Class, title, then the creation data.
        if (!cursor.ReadName(nullptr) || !cursor.ReadName(nullptr) || !cursor.SkipCreationData()) {
            bResult = false;
            break;
        }
        if (bFound && item.id == 0xFFFF)
            ++nUnnamedItems;
    }
    bResult = bResult && bAllMoved;

    if (!EndDeferWindowPos(hBatch))
        bResult = false;
    if (nUnnamedItems >= 2)
        return false;
    return bResult;
}
