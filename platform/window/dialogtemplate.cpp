/*
 * Turns the template bytes into a DialogRecord in one forward pass: fixed header, the header's
 * variable fields, then cdit items. One cursor carries the position through the pass, so the reads
 * must keep the template's order.
 */
#include "platform/window/dialogtemplate.h"

namespace platform {

bool ReadDialogTemplate(const BYTE* bytes, std::size_t size, DialogRecord& record)
{
    if (bytes == nullptr)
        return false;
    DialogTemplateCursor cursor(bytes, bytes + size);
    DLGTEMPLATE header;
    // An extended template read as this header shows 0xFFFF0001 in style, which the test below
    // refuses.
    if (!cursor.ReadHeader(header))
        return false;
    // The extended form starts with the version 1 and the signature 0xFFFF.
    if ((header.style & 0xFFFF) == 1 && (header.style >> 16) == 0xFFFF)
        return false;
    // Earlier failures leave the caller's record untouched; later ones leave it partly filled, so
    // use it only after true.
    record = DialogRecord{};
    record.dwStyle = header.style;
    record.dwExStyle = header.dwExtendedStyle;
    record.x = header.x;
    record.y = header.y;
    record.cx = header.cx;
    record.cy = header.cy;
    TemplateName face;
    if (!cursor.ReadHeaderFields(header, &record.menu, &record.windowClass, &record.title, &record.nPointSize, &face))
        return false;
    record.bHasFont = (header.style & DS_SETFONT) != 0;
    // A face given by number has no name to look the font up by.
    record.strFaceName = face.bOrdinal ? std::u16string() : face.strText;
    record.items.reserve(header.cdit);
    for (WORD i = 0; i < header.cdit; ++i) {
        DLGITEMTEMPLATE itemHeader;
        DialogItemRecord item;
        // The || chain reads left to right and stops at the first failure; creation data is
        // skipped to reach the next item.
        if (!cursor.ReadItem(itemHeader) || !cursor.ReadName(&item.windowClass) || !cursor.ReadName(&item.title) ||
            !cursor.SkipCreationData())
            return false;
        item.dwStyle = itemHeader.style;
        item.dwExStyle = itemHeader.dwExtendedStyle;
        item.x = itemHeader.x;
        item.y = itemHeader.y;
        item.cx = itemHeader.cx;
        item.cy = itemHeader.cy;
        item.nId = itemHeader.id;
        record.items.push_back(std::move(item));
    }
    return true;
}

} // namespace platform
