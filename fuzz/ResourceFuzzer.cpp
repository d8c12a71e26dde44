// Reads arbitrary bytes as a compiled resource file (.res), then looks every
// resource it found up again the ways the program does: by number, by
// "#number" and by name in any case. Every resource's data must lie inside
// the bytes, and each lookup must find a resource of that type and name.
// Dialog templates among them are read as the window layer reads them.
#include "platform/window/dialogtemplate.h"
#include "platform/window/resources.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

void Fail(const char* what)
{
    std::fprintf(stderr, "quarnel resource fuzz: %s\n", what);
    std::abort();
}

bool SameId(const ResourceId& left, const ResourceId& right)
{
    return left.bOrdinal == right.bOrdinal &&
           (left.bOrdinal ? left.nOrdinal == right.nOrdinal : left.strName == right.strName);
}

// The ways a program may ask for this id; the texts live in spelled.
std::vector<LPCWSTR> Spellings(const ResourceId& id, std::vector<std::u16string>& spelled)
{
    spelled.clear();
    if (id.bOrdinal) {
        const std::string number = "#" + std::to_string(id.nOrdinal);
        spelled.emplace_back(number.begin(), number.end());
        // The number 0 travels as a null pointer, which names nothing.
        if (id.nOrdinal == 0)
            return {spelled[0].c_str()};
        return {MAKEINTRESOURCEW(id.nOrdinal), spelled[0].c_str()};
    }
    std::u16string lower = id.strName;
    for (char16_t& c : lower)
        c = (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c - u'A' + u'a') : c;
    spelled.push_back(id.strName);
    spelled.push_back(std::move(lower));
    return {spelled[0].c_str(), spelled[1].c_str()};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const HMODULE module = platform::CreateResourceModule({data, size});
    if (module == nullptr)
        return 0;
    std::vector<std::u16string> typeTexts;
    std::vector<std::u16string> nameTexts;
    for (const HRSRC__& entry : module->resources) {
        if (entry.pData < data || entry.nSize > size || entry.pData > data + size - entry.nSize)
            Fail("a resource's data lies outside the file");
        // A name "#123" means the number 123, so such a name is found only by
        // the number's spelling; nothing else is looked up here for it.
        if (!entry.type.bOrdinal && !entry.type.strName.empty() && entry.type.strName[0] == u'#')
            continue;
        if (!entry.name.bOrdinal && !entry.name.strName.empty() && entry.name.strName[0] == u'#')
            continue;
        for (LPCWSTR type : Spellings(entry.type, typeTexts)) {
            for (LPCWSTR name : Spellings(entry.name, nameTexts)) {
                const HRSRC found = FindResourceW(module, name, type);
                if (found == nullptr || !SameId(found->type, entry.type) || !SameId(found->name, entry.name))
                    Fail("a resource the file holds is not found by its type and name");
                if (LoadResource(module, found) != found->pData || SizeofResource(module, found) != found->nSize)
                    Fail("a resource's data is not what the lookup hands out");
            }
        }
        if (entry.type.bOrdinal && entry.type.nOrdinal == 5) {
            platform::DialogRecord record;
            platform::ReadDialogTemplate(entry.pData, entry.nSize, record);
        }
    }
    platform::FreeResourceModule(module);
    return 0;
}
