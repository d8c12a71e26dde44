// Window positions, deferred moves and the handheld's screen.
#include "platform/window/window.h"
#include "platform/window/window_p.h"

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <vector>

using platform::IsLive;
using platform::Screen;
using platform::ScreenDensity;

namespace {

// Empty until first asked for: its size comes from the dialog font.
QSize g_handheldScreen;
// The screen window's size and density; without a screen window the screen
// is the handheld's, as the next one opens.
QSize g_screenSize;
platform::Density g_density;
HWND g_screenWindow = nullptr;

// The program draws for a denser screen itself only when it says so, as on
// the device; the answer is read once from its resources.
bool ProgramIsHighResolutionAware()
{
    static const bool aware = platform::IsHighResolutionAware(GetModuleHandleW(nullptr));
    return aware;
}

// The desktop may not make the window smaller than the handheld's screen
// turned the way the window is now. Only the smaller of the handheld's two
// sides bounds the other way, so the user can still turn the screen: a
// portrait window widened past its height becomes landscape, and then its
// height may shrink to the landscape screen's.
void HoldMinimumSize(HWND screen)
{
    // Without a desktop there is no one to hear it, and Qt says so every time.
    const QString desktop = QGuiApplication::platformName();
    if (desktop == QLatin1String("offscreen") || desktop == QLatin1String("minimal"))
        return;
    QWindow* window = screen->pWidget->windowHandle();
    const QSize minimum = platform::HandheldScreenTurnedLike(screen->pWidget->size(), platform::HandheldScreen());
    if (window != nullptr && window->minimumSize() != minimum)
        window->setMinimumSize(minimum);
}

// The screen took the window's size: its density follows, and the window
// with it, before the window hears of its new size.
void FollowWindow(HWND screen)
{
    g_screenSize = screen->pWidget->size();
    g_density = ProgramIsHighResolutionAware() ? platform::ScreenDensityFor(g_screenSize, platform::HandheldScreen())
                                               : platform::Density{};
    platform::FollowScreenDensity(screen, g_density);
    HoldMinimumSize(screen);
}

} // namespace

namespace platform {

// The handheld's portrait screen, 240 x 320 pixels at its dialog font's
// base units of 6 x 13, that is 160 x 197 dialog units, measured here in
// this desktop's dialog font, so that the program's templates fit as they
// do on the device.
QSize HandheldScreen()
{
    if (!g_handheldScreen.isValid()) {
        if (QGuiApplication::instance() == nullptr)
            return QSize(240, 320);
        const LONG units = DialogBaseUnitsAt(Density{});
        g_handheldScreen = QSize(MulDiv(160, LOWORD(static_cast<UINT_PTR>(units)), 4),
                                 MulDiv(197, HIWORD(static_cast<UINT_PTR>(units)), 8));
    }
    return g_handheldScreen;
}

QSize Screen()
{
    return g_screenWindow != nullptr ? g_screenSize : HandheldScreen();
}

QSize HandheldScreenTurnedLike(QSize screen, QSize handheldPortrait)
{
    return screen.width() >= screen.height() ? handheldPortrait.transposed() : handheldPortrait;
}

Density ScreenDensityFor(QSize screen, QSize handheldPortrait)
{
    if (handheldPortrait.width() <= 0 || handheldPortrait.height() <= 0 || screen.width() <= 0 || screen.height() <= 0)
        return Density{};
    const double width = screen.width(), height = screen.height();
    const double handheldWidth = handheldPortrait.width(), handheldHeight = handheldPortrait.height();
    Density density;
    if (screen.height() > screen.width()) {
        // Portrait: the handheld's screen stretched to the window both ways.
        density = Density{width / handheldWidth, height / handheldHeight};
    } else {
        // Landscape: the handheld's portrait screen is 160 units across and
        // 197 down. The window's height is kLandscapeUnitsHigh units down;
        // across, the 160 units fill the width unless a unit would then be
        // wider than kWidestUnit units down.
        const double pixelsPerUnitDown = handheldHeight / 197.0;
        const double pixelsPerUnitAcross = handheldWidth / 160.0;
        density.fY = height / (kLandscapeUnitsHigh * pixelsPerUnitDown);
        density.fX =
            std::min(width / handheldWidth, kWidestUnit * density.fY * pixelsPerUnitDown / pixelsPerUnitAcross);
    }
    return Density{std::max(1.0, density.fX), std::max(1.0, density.fY)};
}

Density ScreenDensity()
{
    return g_screenWindow != nullptr ? g_density : Density{};
}

int AtDensity(double length, double factor)
{
    const double scaled = length * factor;
    return static_cast<int>(scaled < 0 ? -std::floor(-scaled + 0.5) : std::floor(scaled + 0.5));
}

bool IsHighResolutionAware(HMODULE module)
{
    HRSRC marker = FindResourceW(module, u"HI_RES_AWARE", u"CEUX");
    if (marker == nullptr || SizeofResource(module, marker) < sizeof(WORD))
        return false;
    const auto* bytes = static_cast<const BYTE*>(LoadResource(module, marker));
    return bytes != nullptr && (bytes[0] | bytes[1] << 8) != 0;
}

HWND& ScreenWindow()
{
    return g_screenWindow;
}

void NotifyClientSize(HWND window)
{
    if (window->kind != WindowKind::Dialog)
        return;
    if (window == g_screenWindow)
        FollowWindow(window);
    const QSize size = window->pWidget->size();
    if (size == window->lastNotifiedSize)
        return;
    window->lastNotifiedSize = size;
    // A surface painted for the old size is not what the new one shows.
    window->bSurfaceFresh = false;
    SendMessageW(window, WM_SIZE, SIZE_RESTORED,
                 MAKELPARAM(static_cast<WORD>(size.width()), static_cast<WORD>(size.height())));
}

void BecomeScreen(HWND dialog)
{
    if (!IsLive(dialog) || dialog->kind != WindowKind::Dialog || GetParent(dialog) != nullptr ||
        g_screenWindow != nullptr)
        return;
    g_screenWindow = dialog;
    // The desktop hears of the minimum size through the native window.
    dialog->pWidget->winId();
    FollowWindow(dialog);
}

} // namespace platform

BOOL SetWindowPos(HWND window, HWND, int x, int y, int cx, int cy, UINT flags)
{
    if (!IsLive(window) || cx < 0 || cy < 0)
        return FALSE;
    QWidget* widget = window->pWidget;
    // A place the program gives is the one to follow the screen from.
    window->bHasHandheldPlace = false;
    // The screen window stays where the desktop put it: moving it is turning
    // or resizing the handheld's screen, never moving it.
    const bool move = (flags & SWP_NOMOVE) == 0 && window != g_screenWindow;
    const bool size = (flags & SWP_NOSIZE) == 0;
    if (move && size)
        widget->setGeometry(x, y, cx, cy);
    else if (move)
        widget->move(x, y);
    else if (size)
        widget->resize(cx, cy);
    platform::NotifyClientSize(window);
    return TRUE;
}

BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL)
{
    return SetWindowPos(window, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

BOOL GetWindowRect(HWND window, LPRECT rect)
{
    if (!IsLive(window) || rect == nullptr)
        return FALSE;
    const QPoint origin = window->pWidget->mapToGlobal(QPoint(0, 0));
    const QSize size = window->pWidget->size();
    *rect = RECT{origin.x(), origin.y(), origin.x() + size.width(), origin.y() + size.height()};
    return TRUE;
}

BOOL GetClientRect(HWND window, LPRECT rect)
{
    if (!IsLive(window) || rect == nullptr)
        return FALSE;
    *rect = RECT{0, 0, window->pWidget->width(), window->pWidget->height()};
    return TRUE;
}

BOOL ScreenToClient(HWND window, LPPOINT point)
{
    if (!IsLive(window) || point == nullptr)
        return FALSE;
    const QPoint local = window->pWidget->mapFromGlobal(QPoint(point->x, point->y));
    *point = POINT{local.x(), local.y()};
    return TRUE;
}

BOOL ClientToScreen(HWND window, LPPOINT point)
{
    if (!IsLive(window) || point == nullptr)
        return FALSE;
    const QPoint global = window->pWidget->mapToGlobal(QPoint(point->x, point->y));
    *point = POINT{global.x(), global.y()};
    return TRUE;
}

// Deferred positioning.
struct HDWP__ {
    struct Move {
        HWND window;
        int x, y, cx, cy;
        UINT flags;
    };
    std::vector<Move> moves;
};

HDWP BeginDeferWindowPos(int numWindows)
{
    if (numWindows < 0)
        return nullptr;
    auto* batch = new HDWP__;
    batch->moves.reserve(static_cast<std::size_t>(numWindows));
    return batch;
}

HDWP DeferWindowPos(HDWP batch, HWND window, HWND, int x, int y, int cx, int cy, UINT flags)
{
    constexpr UINT kKnownFlags = SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE;
    if (batch == nullptr || !IsLive(window) || (flags & ~kKnownFlags) != 0)
        return nullptr;
    batch->moves.push_back({window, x, y, std::max(0, cx), std::max(0, cy), flags});
    return batch;
}

BOOL EndDeferWindowPos(HDWP batch)
{
    if (batch == nullptr)
        return FALSE;
    BOOL applied = TRUE;
    for (const HDWP__::Move& move : batch->moves)
        if (!IsLive(move.window) || !SetWindowPos(move.window, nullptr, move.x, move.y, move.cx, move.cy, move.flags))
            applied = FALSE;
    delete batch;
    return applied;
}

int GetSystemMetrics(int index)
{
    switch (index) {
    case SM_CXSCREEN: return Screen().width();
    case SM_CYSCREEN: return Screen().height();
    // Icons grow with the density, as on a denser handheld.
    case SM_CXICON:
    case SM_CYICON: return platform::AtDensity(32, ScreenDensity().Uniform());
    case SM_CXSMICON:
    case SM_CYSMICON: return platform::AtDensity(16, ScreenDensity().Uniform());
    default: return 0;
    }
}
