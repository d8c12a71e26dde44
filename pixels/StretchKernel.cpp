/*
 * Decides which averaging kernels a stretch may try, from what the processor supports and from one
 * process-wide forced choice. That choice starts unresolved: the first query settles it from the
 * environment unless a call to force one came earlier. StretchMayTry joins both tests, and the
 * name lookup runs through the same table of names in both directions.
 */
#include "pixels/StretchKernel.h"

#include <atomic>
#include <cstdlib>

namespace pixels {

namespace {

// Both markers are negative because enumerators count up from 0, so one atomic int holds either a
// marker or a kernel.
constexpr int kNoneForced = -1;
constexpr int kFromEnvironment = -2;

std::atomic<int> g_nForced{kFromEnvironment};

int ForcedByEnvironment()
{
    const char* name = std::getenv("QUARNEL_STRETCH_KERNEL");
    // A null pointer may not become a string_view, so an unset variable reads as "", which, like a
    // misspelt name, matches no kernel and forces none.
    const std::optional<StretchKernel> kernel = KernelNamed(name != nullptr ? name : "");
    return kernel ? static_cast<int>(*kernel) : kNoneForced;
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
bool HasAvx2()
{
    static const bool bHas = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    return bHas;
}

bool HasAvx512Vbmi()
{
    static const bool bHas = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                             __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512vl") &&
                             __builtin_cpu_supports("avx512vbmi") && __builtin_cpu_supports("avx512vnni");
    return bHas;
}
#else
bool HasAvx2()
{
    return false;
}
bool HasAvx512Vbmi()
{
    return false;
}
#endif

} // namespace

std::string_view KernelName(StretchKernel kernel)
{
    switch (kernel) {
    case StretchKernel::kPlain: return "plain";
    case StretchKernel::kBatchAvx2: return "batch-avx2";
    case StretchKernel::kRowAvx512Vbmi: return "row-avx512vbmi";
    }
    return "";
}

std::optional<StretchKernel> KernelNamed(std::string_view name)
{
    for (const StretchKernel kernel : kEveryStretchKernel)
        if (KernelName(kernel) == name)
            return kernel;
    return std::nullopt;
}

bool ProcessorRuns(StretchKernel kernel)
{
    switch (kernel) {
    case StretchKernel::kPlain: return true;
    case StretchKernel::kBatchAvx2: return HasAvx2();
    case StretchKernel::kRowAvx512Vbmi: return HasAvx512Vbmi();
    }
    return false;
}

std::string_view KernelNeeds(StretchKernel kernel)
{
    switch (kernel) {
    case StretchKernel::kPlain: return "nothing";
    case StretchKernel::kBatchAvx2: return "AVX2 and FMA";
    case StretchKernel::kRowAvx512Vbmi: return "AVX-512 F, BW, DQ, VL, VBMI and VNNI";
    }
    return "";
}

void ForceStretchKernel(std::optional<StretchKernel> kernel)
{
    // Clearing stores kNoneForced, not kFromEnvironment, so the environment is not consulted again
    // afterwards.
    g_nForced = kernel ? static_cast<int>(*kernel) : kNoneForced;
}

std::optional<StretchKernel> ForcedStretchKernel()
{
    int forced = g_nForced.load();
    if (forced == kFromEnvironment) {
        static const int nFromEnvironment = ForcedByEnvironment();
        // A kernel forced meanwhile by the hook wins over the environment.
        int expected = kFromEnvironment;
        // Stores only over kFromEnvironment: if another thread has just forced kBatchAvx2 (1), the
        // exchange fails and the reload returns 1.
        g_nForced.compare_exchange_strong(expected, nFromEnvironment);
        forced = g_nForced.load();
    }
    if (forced == kNoneForced)
        return std::nullopt;
    return static_cast<StretchKernel>(forced);
}

bool StretchMayTry(StretchKernel kernel)
{
    const std::optional<StretchKernel> forced = ForcedStretchKernel();
    // With batch-avx2 forced on a processor lacking it, this is false for every kernel, kPlain
    // included.
    return ProcessorRuns(kernel) && (!forced || *forced == kernel);
}

} // namespace pixels
