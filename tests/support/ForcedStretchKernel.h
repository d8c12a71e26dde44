// A stretch kernel forced for a test's length: the kernel forced before
// (or none) is forced again when it ends.
#pragma once

#include "pixels/StretchKernel.h"

#include <optional>

class CForcedStretchKernel {
public:
    explicit CForcedStretchKernel(std::optional<pixels::StretchKernel> kernel) : m_before(pixels::ForcedStretchKernel())
    {
        pixels::ForceStretchKernel(kernel);
    }
    ~CForcedStretchKernel() { pixels::ForceStretchKernel(m_before); }
    CForcedStretchKernel(const CForcedStretchKernel&) = delete;
    CForcedStretchKernel& operator=(const CForcedStretchKernel&) = delete;

private:
    std::optional<pixels::StretchKernel> m_before;
};
