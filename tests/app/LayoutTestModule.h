// The resources of LayoutTest.rc as a module, and a dialog built from its
// template 200 without a framework object: what the relayout tests lay out.
#pragma once

#include "platform/window/resources.h"
#include "platform/window/widgets.h"
#include "platform/window/window.h"
#include "tests/app/QtApplication.h"

#include <cstring>
#include <gtest/gtest.h>
#include <vector>

extern const platform::ResourceImage kLayoutTestResources;

inline HMODULE LayoutTestModule()
{
    static HMODULE module = platform::CreateResourceModule(kLayoutTestResources);
    return module;
}

inline std::vector<BYTE> TemplateBytes(HMODULE module, UINT id)
{
    HRSRC resource = FindResourceW(module, MAKEINTRESOURCEW(id), RT_DIALOG);
    if (resource == nullptr)
        return {};
    const auto* bytes = static_cast<const BYTE*>(LoadResource(module, resource));
    return std::vector<BYTE>(bytes, bytes + SizeofResource(module, resource));
}

inline HWND CreateLayoutTestDialog()
{
    TestApplication();
    HMODULE module = LayoutTestModule();
    const std::vector<BYTE> bytes = TemplateBytes(module, 200);
    return platform::CreateDialogFromTemplate(module, bytes.data(), bytes.size(), nullptr, nullptr, 0);
}

// A control's rectangle in its dialog's client coordinates.
inline RECT ControlRect(HWND dialog, int id)
{
    RECT rect{};
    GetWindowRect(GetDlgItem(dialog, id), &rect);
    POINT topLeft{rect.left, rect.top};
    POINT bottomRight{rect.right, rect.bottom};
    ScreenToClient(dialog, &topLeft);
    ScreenToClient(dialog, &bottomRight);
    return RECT{topLeft.x, topLeft.y, bottomRight.x, bottomRight.y};
}

// A rectangle of dialog units in the dialog's pixels.
inline RECT DialogUnits(HWND dialog, int x, int y, int cx, int cy)
{
    RECT rect{x, y, x + cx, y + cy};
    MapDialogRect(dialog, &rect);
    return rect;
}

inline bool operator==(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Rectangles whose edges lie at most a pixel apart.
inline ::testing::AssertionResult NearRect(const RECT& a, const RECT& b)
{
    const auto near = [](LONG x, LONG y) { return x - y <= 1 && y - x <= 1; };
    if (near(a.left, b.left) && near(a.top, b.top) && near(a.right, b.right) && near(a.bottom, b.bottom))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "{" << a.left << "," << a.top << "," << a.right << "," << a.bottom
                                         << "} is not {" << b.left << "," << b.top << "," << b.right << "," << b.bottom
                                         << "}";
}

inline std::u16string ControlText(HWND dialog, int id)
{
    WCHAR buffer[256];
    GetDlgItemTextW(dialog, id, buffer, 256);
    return buffer;
}
