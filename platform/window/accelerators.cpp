// Accelerator tables: read from the module's RT_ACCELERATOR resources, and
// the keys of a message loop turned into the commands they stand for.
#include "platform/core/littleendian.h"
#include "platform/window/resources.h"

namespace {

// A compiled table is an array of 8-byte entries: flags, key, command and a
// padding word; the last entry's flags carry 0x80.
constexpr std::size_t kEntrySize = 8;
constexpr WORD kLastEntry = 0x80;
constexpr BYTE kModifierFlags = FSHIFT | FCONTROL | FALT;

std::unique_ptr<HACCEL__> ReadAcceleratorTable(const HRSRC__& resource)
{
    auto table = std::make_unique<HACCEL__>();
    table->pSource = &resource;
    for (std::size_t offset = 0; resource.nSize - offset >= kEntrySize; offset += kEntrySize) {
        const BYTE* entry = resource.pData + offset;
        const WORD flags = platform::ReadWord(entry);
        table->entries.push_back(AcceleratorEntry{static_cast<BYTE>(flags & 0x7F), platform::ReadWord(entry + 2),
                                                  platform::ReadWord(entry + 4)});
        if ((flags & kLastEntry) != 0)
            break;
    }
    return table;
}

BYTE HeldModifiers()
{
    BYTE held = 0;
    if (GetKeyState(VK_SHIFT) < 0)
        held |= FSHIFT;
    if (GetKeyState(VK_CONTROL) < 0)
        held |= FCONTROL;
    if (GetKeyState(VK_MENU) < 0)
        held |= FALT;
    return held;
}

} // namespace

HACCEL LoadAcceleratorsW(HINSTANCE instance, LPCWSTR name)
{
    HMODULE module = instance != nullptr ? instance : GetModuleHandleW(nullptr);
    HRSRC resource = FindResourceW(module, name, RT_ACCELERATOR);
    if (resource == nullptr)
        return nullptr;
    for (const std::unique_ptr<HACCEL__>& table : module->acceleratorTables)
        if (table->pSource == resource)
            return table.get();
    std::unique_ptr<HACCEL__> table = ReadAcceleratorTable(*resource);
    if (table->entries.empty())
        return nullptr;
    module->acceleratorTables.push_back(std::move(table));
    return module->acceleratorTables.back().get();
}

int TranslateAcceleratorW(HWND window, HACCEL table, LPMSG message)
{
    if (!IsWindow(window) || table == nullptr || message == nullptr)
        return 0;
    // Virtual keys come as key-down messages, character entries as the
    // characters the keys typed.
    const bool bKeyDown = message->message == WM_KEYDOWN || message->message == WM_SYSKEYDOWN;
    const bool bCharacter = message->message == WM_CHAR || message->message == WM_SYSCHAR;
    if (!bKeyDown && !bCharacter)
        return 0;
    const BYTE held = HeldModifiers();
    for (const AcceleratorEntry& entry : table->entries) {
        const bool bVirtual = (entry.fVirt & FVIRTKEY) != 0;
        if (bVirtual != bKeyDown || entry.key != message->wParam)
            continue;
        // A virtual key wants exactly its Shift, Ctrl and Alt; a character
        // already says Shift and Ctrl, and only Alt is asked for.
        const BYTE wanted = bVirtual ? kModifierFlags : FALT;
        if ((entry.fVirt & wanted) != (held & wanted))
            continue;
        SendMessageW(window, WM_COMMAND, MAKEWPARAM(entry.cmd, 1), 0);
        return 1;
    }
    return 0;
}
