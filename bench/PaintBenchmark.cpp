// The viewer's whole paint of one resize frame: a large picture stretched
// into a desktop-sized window's surface, and the surface handed to Qt,
// through the same calls the viewer's paint handler makes. The window
// alternates between two sizes a pixel apart, as a window being resized
// does, so nothing painted for the last size can be reused. Target: at most
// 8 ms a frame (wall time, on one core); the CPU counter adds up all the
// threads' time.
#include "bench/FramePicture.h"
#include "platform/core/gdi.h"
#include "platform/window/window.h"

#include <benchmark/benchmark.h>
#include <cstdlib>

namespace {

constexpr int kWindowWidth = 1920;
constexpr int kWindowHeight = 1080;

// What the paint handler draws: the picture, fitted into the client area.
struct PaintJob {
    HBITMAP hPicture = nullptr;
    long nPaints = 0;
};

LRESULT PaintProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != WM_PAINT)
        return DefWindowProcW(window, message, wParam, lParam);
    auto* job = reinterpret_cast<PaintJob*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    PAINTSTRUCT paint{};
    if (job != nullptr)
        ++job->nPaints;
    HDC dc = BeginPaint(window, &paint);
    RECT client{};
    GetClientRect(window, &client);
    if (dc != nullptr && job != nullptr && job->hPicture != nullptr) {
        const LONG w = job->hPicture->nWidth;
        const LONG h = job->hPicture->nHeight;
        const bench::FittedSize fit = bench::FitIntoWindow(w, h, client.right, client.bottom);
        HDC memory = CreateCompatibleDC(dc);
        SelectObject(memory, job->hPicture);
        StretchBlt(dc, 0, 0, fit.nWidth, fit.nHeight, memory, 0, 0, w, h, SRCCOPY);
        DeleteDC(memory);
    }
    EndPaint(window, &paint);
    return 0;
}

HWND MakeWindow(PaintJob* job)
{
    HMODULE module = GetModuleHandleW(nullptr);
    HRSRC resource = FindResourceW(module, MAKEINTRESOURCEW(102), RT_DIALOG);
    if (resource == nullptr)
        return nullptr;
    const auto* bytes = static_cast<const BYTE*>(LoadResource(module, resource));
    HWND window = platform::CreateDialogFromTemplate(module, bytes, SizeofResource(module, resource), nullptr,
                                                     &PaintProc, reinterpret_cast<LPARAM>(job));
    if (window != nullptr) {
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(job));
        ShowWindow(window, SW_SHOW);
        RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    }
    return window;
}

void BenchPaint(benchmark::State& state)
{
    PaintJob job;
    job.hPicture = bench::MakeDetailPicture(static_cast<LONG>(state.range(0)), static_cast<LONG>(state.range(1)));
    HWND window = MakeWindow(&job);
    if (job.hPicture == nullptr || window == nullptr) {
        state.SkipWithError("no picture or no window");
        return;
    }
    bool smaller = false;
    for (auto _ : state) {
        MoveWindow(window, 0, 0, kWindowWidth - (smaller ? 1 : 0), kWindowHeight - (smaller ? 1 : 0), TRUE);
        smaller = !smaller;
        RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    }
    if (job.nPaints < static_cast<long>(state.iterations()))
        state.SkipWithError("the window was not painted every frame");
    DestroyWindow(window);
    DeleteObject(job.hPicture);
}

BENCHMARK(BenchPaint)
    ->ArgNames({"w", "h"})
    ->Args({4096, 4096})
    ->Args({8000, 6000})
    ->Args({1000, 750})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

} // namespace

int main(int argc, char** argv)
{
    // No display is needed: the offscreen platform paints into memory as a
    // window system's backing store would.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    platform::CWindowSystem windowSystem(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
