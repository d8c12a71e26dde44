#include "platform/window/resources.h"

#include "platform/core/littleendian.h"

#include <cstring>
#include <new>

namespace {

using platform::ReadDword;
using platform::ReadWord;

char16_t UpperCase(char16_t c)
{
    return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - u'a' + u'A') : c;
}

// Reads a name-or-ordinal field of a resource header at offset, inside
// [0, end); moves offset behind it. False when it runs past the end.
bool ReadResourceId(const BYTE* bytes, std::size_t end, std::size_t& offset, ResourceId& id)
{
    if (end - offset < 2)
        return false;
    if (ReadWord(bytes + offset) == 0xFFFF) {
        if (end - offset < 4)
            return false;
        id.bOrdinal = true;
        id.nOrdinal = ReadWord(bytes + offset + 2);
        offset += 4;
        return true;
    }
    id.bOrdinal = false;
    id.strName.clear();
    for (;;) {
        if (end - offset < 2)
            return false;
        const WORD unit = ReadWord(bytes + offset);
        offset += 2;
        if (unit == 0)
            return true;
        id.strName.push_back(UpperCase(static_cast<char16_t>(unit)));
    }
}

constexpr std::size_t Align4(std::size_t n)
{
    return (n + 3) & ~static_cast<std::size_t>(3);
}

// Walks the entries of a .res image: each a header (data size, header size,
// type, name, then version, flags, language and characteristics) followed
// by its data, both aligned to 4 bytes. Stops at the first damaged entry.
void ParseImage(platform::ResourceImage image, HINSTANCE__& module)
{
    const BYTE* bytes = image.pBytes;
    const std::size_t size = bytes != nullptr ? image.nSize : 0;
    std::size_t offset = 0;
    while (size - offset >= 8) {
        const DWORD dataSize = ReadDword(bytes + offset);
        const DWORD headerSize = ReadDword(bytes + offset + 4);
        if (headerSize < 16 || headerSize > size - offset || dataSize > size - offset - headerSize)
            return;
        const std::size_t headerEnd = offset + headerSize;
        std::size_t field = offset + 8;
        HRSRC__ entry;
        if (!ReadResourceId(bytes, headerEnd, field, entry.type) ||
            !ReadResourceId(bytes, headerEnd, field, entry.name))
            return;
        field = Align4(field);
        // Data version (4 bytes), memory flags (2), language (2).
        if (field > headerEnd || headerEnd - field < 8)
            return;
        entry.nLanguage = ReadWord(bytes + field + 6);
        entry.pData = bytes + headerEnd;
        entry.nSize = dataSize;
        // The first entry of a .res file is an empty marker of type 0.
        if (!(entry.type.bOrdinal && entry.type.nOrdinal == 0))
            module.resources.push_back(std::move(entry));
        offset = Align4(headerEnd + dataSize);
        if (offset > size)
            return;
    }
}

HINSTANCE__& ApplicationModule()
{
    static HINSTANCE__ module;
    return module;
}

bool Matches(const ResourceId& id, LPCWSTR wanted)
{
    if (IS_INTRESOURCE(wanted))
        return id.bOrdinal && id.nOrdinal == static_cast<WORD>(reinterpret_cast<UINT_PTR>(wanted));
    // A string "#123" names the number 123, as on the device.
    if (wanted[0] == u'#') {
        unsigned value = 0;
        const WCHAR* p = wanted + 1;
        if (*p == 0)
            return false;
        for (; *p != 0; ++p) {
            if (*p < u'0' || *p > u'9')
                return false;
            value = value * 10 + static_cast<unsigned>(*p - u'0');
            if (value > 0xFFFF)
                return false;
        }
        return id.bOrdinal && id.nOrdinal == value;
    }
    if (id.bOrdinal)
        return false;
    std::size_t i = 0;
    for (; wanted[i] != 0; ++i)
        if (i >= id.strName.size() || UpperCase(wanted[i]) != id.strName[i])
            return false;
    return i == id.strName.size();
}

} // namespace

namespace platform {

ApplicationResources::ApplicationResources(ResourceImage image)
{
    HINSTANCE__& module = ApplicationModule();
    module.resources.clear();
    module.acceleratorTables.clear();
    ParseImage(image, module);
}

HMODULE CreateResourceModule(ResourceImage image)
{
    auto* module = new (std::nothrow) HINSTANCE__;
    if (module != nullptr)
        ParseImage(image, *module);
    return module;
}

void FreeResourceModule(HMODULE module)
{
    if (module != &ApplicationModule())
        delete module;
}

} // namespace platform

HMODULE GetModuleHandleW(LPCWSTR moduleName)
{
    // Only the program itself is a module here.
    return moduleName == nullptr ? &ApplicationModule() : nullptr;
}

HRSRC FindResourceW(HMODULE module, LPCWSTR name, LPCWSTR type)
{
    if (name == nullptr || type == nullptr)
        return nullptr;
    if (module == nullptr)
        module = &ApplicationModule();
    for (HRSRC__& entry : module->resources)
        if (Matches(entry.type, type) && Matches(entry.name, name))
            return &entry;
    return nullptr;
}

HGLOBAL LoadResource(HMODULE, HRSRC resource)
{
    return resource != nullptr ? resource->pData : nullptr;
}

LPVOID LockResource(HGLOBAL data)
{
    // Resources are read only; the platform hands them out as plain pointers.
    return const_cast<void*>(data);
}

DWORD SizeofResource(HMODULE, HRSRC resource)
{
    return resource != nullptr ? resource->nSize : 0;
}
