#include "app/ApplyDialogLayout.h"

#include "platform/core/gdi.h"

#include <cstdint>
#include <cstring>
#include <string>

namespace {

constexpr WORD kOrdinalMark = 0xFFFF;

bool ReadWord(const BYTE* p, const BYTE* pEnd, WORD& value)
{
    if (pEnd - p < 2)
        return false;
    std::memcpy(&value, p, sizeof value);
    return true;
}

// Steps over a name-or-ordinal field: 4 bytes for an ordinal, else the
// zero-terminated UTF-16 string. Null when the field runs past the end.
const BYTE* SkipNameOrOrdinal(const BYTE* p, const BYTE* pEnd)
{
    WORD unit = 0;
    if (!ReadWord(p, pEnd, unit))
        return nullptr;
    if (unit == kOrdinalMark)
        return pEnd - p >= 4 ? p + 4 : nullptr;
    for (;;) {
        if (!ReadWord(p, pEnd, unit))
            return nullptr;
        p += 2;
        if (unit == 0)
            return p;
    }
}

// Items begin at addresses that are multiples of 4.
const BYTE* AlignTo4(const BYTE* p, const BYTE* pEnd)
{
    const std::size_t padding = (4 - reinterpret_cast<std::uintptr_t>(p) % 4) % 4;
    return static_cast<std::size_t>(pEnd - p) >= padding ? p + padding : nullptr;
}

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
    WORD mark = 0;
    WORD windowClass = 0;
    if (!ReadWord(pClassAndTitle, pEnd, mark) || mark != kOrdinalMark ||
        !ReadWord(pClassAndTitle + 2, pEnd, windowClass))
        return;
    const BYTE* pTitle = pClassAndTitle + 4;
    const WORD nId = pItem->id;

    switch (windowClass) {
    case kClassButton:
    case kClassStatic: {
        WORD first = 0;
        if (!ReadWord(pTitle, pEnd, first))
            return;
        if (first != kOrdinalMark) {
            // The text, read up to its terminator inside the template.
            std::u16string text;
            for (const BYTE* p = pTitle;; p += 2) {
                WORD unit = 0;
                if (!ReadWord(p, pEnd, unit))
                    return;
                if (unit == 0)
                    break;
                text.push_back(static_cast<char16_t>(unit));
            }
            SetDlgItemTextW(hDlg, nId, text.c_str());
            return;
        }
        WORD nResource = 0;
        if (!ReadWord(pTitle + 2, pEnd, nResource))
            return;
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

    DLGTEMPLATE header;
    if (pEnd - pBegin < static_cast<std::ptrdiff_t>(sizeof header))
        return false;
    std::memcpy(&header, pBegin, sizeof header);

    HDWP hBatch = BeginDeferWindowPos(header.cdit);
    if (hBatch == nullptr)
        return false;

    // Menu, window class, title, and the font only when the style says so.
    const BYTE* p = SkipNameOrOrdinal(pBegin + sizeof header, pEnd);
    p = p != nullptr ? SkipNameOrOrdinal(p, pEnd) : nullptr;
    p = p != nullptr ? SkipNameOrOrdinal(p, pEnd) : nullptr;
    if (p != nullptr && (header.style & DS_SETFONT) != 0)
        p = pEnd - p >= 2 ? SkipNameOrOrdinal(p + 2, pEnd) : nullptr;

    bool bResult = p != nullptr;
    int nUnnamedItems = 0;
    for (WORD i = 0; p != nullptr && i < header.cdit; ++i) {
        p = AlignTo4(p, pEnd);
        if (p == nullptr || pEnd - p < static_cast<std::ptrdiff_t>(sizeof(DLGITEMTEMPLATE))) {
            bResult = false;
            break;
        }
        DLGITEMTEMPLATE item;
        std::memcpy(&item, p, sizeof item);
        const BYTE* pClassAndTitle = p + sizeof item;

        HWND hControl = GetDlgItem(hDlg, item.id);
        RECT rect{item.x, item.y, item.x + item.cx, item.y + item.cy};
        // A control the dialog lacks is skipped; the later items are still
        // laid out.
        const bool bFound = hControl != nullptr && MapDialogRect(hDlg, &rect);
        if (!bFound) {
            bResult = false;
        } else {
            HDWP hNext = DeferWindowPos(hBatch, hControl, nullptr, rect.left, rect.top, rect.right - rect.left,
                                        rect.bottom - rect.top, SWP_NOZORDER);
            if (hNext == nullptr)
                bResult = false;
            else
                hBatch = hNext;
            RefreshControl(hInstance, hDlg, &item, pClassAndTitle, pEnd);
        }

        // Title, then the creation data: its size counts the size field.
        const BYTE* pTitle = SkipNameOrOrdinal(pClassAndTitle, pEnd);
        const BYTE* pSize = pTitle != nullptr ? SkipNameOrOrdinal(pTitle, pEnd) : nullptr;
        WORD nCreationData = 0;
        if (pSize == nullptr || !ReadWord(pSize, pEnd, nCreationData) ||
            (nCreationData != 0 && pEnd - pSize < nCreationData)) {
            bResult = false;
            break;
        }
        p = pSize + (nCreationData != 0 ? nCreationData : 2);

        if (bFound && item.id == 0xFFFF)
            ++nUnnamedItems;
    }

    if (!EndDeferWindowPos(hBatch))
        bResult = false;
    if (nUnnamedItems >= 2)
        return false;
    return bResult;
}
