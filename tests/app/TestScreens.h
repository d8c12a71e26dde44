// The screens the relayout and painting tests run on, by name: the
// handheld's, as a dialog opens on it, and one grown to a desktop window's
// size, where the pixel density and with it the dialog units are larger.
#pragma once

#include "platform/window/window.h"
#include "tests/app/LayoutTestModule.h"

#include <gtest/gtest.h>
#include <ostream>
#include <string>

struct TestScreen {
    const char* name;
    int nWidth; // 0: the screen the dialog opened on
    int nHeight;
};

inline constexpr TestScreen kHandheldScreen{"HandheldScreen", 0, 0};
inline constexpr TestScreen kGrownScreen{"Grown1000x800", 1000, 800};

inline void PrintTo(const TestScreen& screen, std::ostream* os)
{
    *os << screen.name;
}

inline std::string TestScreenName(const ::testing::TestParamInfo<TestScreen>& info)
{
    return info.param.name;
}

// Pixels that 400 dialog units across take in the dialog.
inline LONG DialogUnitsAcross(HWND dialog)
{
    return DialogUnits(dialog, 0, 0, 400, 0).right;
}

// Makes the dialog the screen, unless a framework dialog already is, and
// sizes it to the test screen. On a grown screen the dialog units must have
// grown at least two and a half times, or the case would test nothing new.
inline ::testing::AssertionResult ShowOnTestScreen(HWND dialog, const TestScreen& screen)
{
    if (screen.nWidth == 0)
        return ::testing::AssertionSuccess();
    const LONG before = DialogUnitsAcross(dialog);
    platform::BecomeScreen(dialog);
    MoveWindow(dialog, 0, 0, screen.nWidth, screen.nHeight, TRUE);
    if (GetSystemMetrics(SM_CXSCREEN) != screen.nWidth || GetSystemMetrics(SM_CYSCREEN) != screen.nHeight)
        return ::testing::AssertionFailure() << "the dialog is not the screen";
    const LONG after = DialogUnitsAcross(dialog);
    if (2 * after < 5 * before)
        return ::testing::AssertionFailure()
               << "400 dialog units grew only from " << before << " to " << after << " pixels";
    return ::testing::AssertionSuccess();
}
