// Reads arbitrary bytes as a dialog template, twice: with the reader that
// builds dialogs from its records, and with a walk of the template cursor as
// the relayout does it. Both must stay inside the bytes and agree on whether
// the template is whole.
//
// The first byte moves the template 0 to 3 bytes off a multiple of 4, since
// items are aligned by their address in memory.
#include "platform/window/dialogtemplate.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

void Fail(const char* what)
{
    std::fprintf(stderr, "quarnel template fuzz: %s\n", what);
    std::abort();
}

// The relayout's walk: header, its fields, then each item's fixed part,
// class, title and creation data.
bool Walk(const std::uint8_t* begin, const std::uint8_t* end)
{
    platform::DialogTemplateCursor cursor(begin, end);
    DLGTEMPLATE header;
    if (!cursor.ReadHeader(header) || !cursor.ReadHeaderFields(header))
        return false;
    for (WORD i = 0; i < header.cdit; ++i) {
        DLGITEMTEMPLATE item;
        if (!cursor.ReadItem(item) || !cursor.ReadName(nullptr) || !cursor.ReadName(nullptr) ||
            !cursor.SkipCreationData())
            return false;
        if (cursor.Position() < begin || cursor.Position() > end)
            Fail("the cursor stepped outside the template");
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::size_t shift = data[0] & 3;
    const std::size_t length = size - 1;
    // A buffer of its own, so that the sanitizer sees any read past the end.
    const std::unique_ptr<std::uint8_t[]> buffer(new std::uint8_t[shift + length]);
    std::uint8_t* const begin = buffer.get() + shift;
    if (length > 0)
        std::memcpy(begin, data + 1, length);

    platform::DialogRecord record;
    const bool read = platform::ReadDialogTemplate(begin, length, record);
    DLGTEMPLATE header;
    if (length < sizeof header) {
        if (read)
            Fail("a template shorter than its header was read");
        return 0;
    }
    std::memcpy(&header, begin, sizeof header);
    if (read && record.items.size() != header.cdit)
        Fail("a whole template was read with another number of items than it declares");
    const bool extended = (header.style & 0xFFFF) == 1 && (header.style >> 16) == 0xFFFF;
    if (!extended && Walk(begin, begin + length) != read)
        Fail("the reader and the cursor's walk disagree on whether the template is whole");
    return 0;
}
