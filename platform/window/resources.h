// The compiled resources a program carries: a .res image (as the resource
// compiler writes it) embedded in the executable, turned into a module whose
// resources FindResourceW and friends look up by type and name.
#pragma once

#include "platform/window/winuser.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace platform {

// The bytes of a compiled resource file.
struct ResourceImage {
    const BYTE* pBytes = nullptr;
    std::size_t nSize = 0;
};

// Defined by the build from res/Quarnel.rc: constructing one makes the image
// the running program's own resources, the module GetModuleHandleW(nullptr)
// returns.
struct ApplicationResources {
    explicit ApplicationResources(ResourceImage image);
};

// A module of its own made from an image (tests lay out templates from
// modules of their own). The image must outlive the module. A damaged image
// gives the resources read before the damage.
HMODULE CreateResourceModule(ResourceImage image);
void FreeResourceModule(HMODULE module);

} // namespace platform

// A name or a type: a 16-bit number, or an upper-case string.
struct ResourceId {
    bool bOrdinal = true;
    WORD nOrdinal = 0;
    std::u16string strName;
};

struct HRSRC__ {
    ResourceId type;
    ResourceId name;
    WORD nLanguage = 0;
    const BYTE* pData = nullptr;
    DWORD nSize = 0;
};

// An accelerator table read from its resource: each entry's flags (FVIRTKEY,
// FSHIFT, FCONTROL, FALT), key and command.
struct AcceleratorEntry {
    BYTE fVirt = 0;
    WORD key = 0;
    WORD cmd = 0;
};
struct HACCEL__ {
    const HRSRC__* pSource = nullptr;
    std::vector<AcceleratorEntry> entries;
};

struct HINSTANCE__ {
    std::vector<HRSRC__> resources;
    // The accelerator tables loaded so far, one per resource.
    std::vector<std::unique_ptr<HACCEL__>> acceleratorTables;
};
