// The ways a stretch averages, which of them this processor runs, and a
// choice forced on every later stretch: the tests run each kernel on its
// own with it, and a benchmark compares kernels in one build through the
// QUARNEL_STRETCH_KERNEL environment variable (plain, batch-avx2 or
// row-avx512vbmi, read at the first stretch).
#pragma once

#include <optional>
#include <string_view>

namespace pixels {

enum class StretchKernel {
    kPlain,         // any processor and pixel sizes; also the copies and nearest pixels
    kBatchAvx2,     // eight destination rows at a time (StretchBatch.h)
    kRowAvx512Vbmi, // a destination row at a time by byte permutes (StretchRowKernel.h)
};

// Every kernel, fastest first: the order in which a stretch tries them.
constexpr StretchKernel kEveryStretchKernel[] = {StretchKernel::kRowAvx512Vbmi, StretchKernel::kBatchAvx2,
                                                 StretchKernel::kPlain};

// The kernel's name as the environment variable gives it.
std::string_view KernelName(StretchKernel kernel);
// The kernel of that name; nullopt for a name of none.
std::optional<StretchKernel> KernelNamed(std::string_view name);

// Whether this processor and system run the kernel (the plain path always).
bool ProcessorRuns(StretchKernel kernel);
// What the kernel needs of the processor, for a message that it is missing.
std::string_view KernelNeeds(StretchKernel kernel);

// The kernel every later stretch is held to: it averages what it can take,
// and the plain path the rest, so that no other kernel hides its faults. A
// kernel the processor lacks leaves everything to the plain path. nullopt
// (the start, unless the environment variable names a kernel) lets each
// stretch take the fastest kernel that can take it.
void ForceStretchKernel(std::optional<StretchKernel> kernel);
std::optional<StretchKernel> ForcedStretchKernel();

// Whether a stretch may try the kernel: the one forced, or with none
// forced any the processor runs.
bool StretchMayTry(StretchKernel kernel);

} // namespace pixels
