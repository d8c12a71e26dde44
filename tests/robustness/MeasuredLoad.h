// One load of given bytes through a temporary file, with the memory that the
// load asked for.
#pragma once

#include "psd/PsdDocument.h"
#include "tests/robustness/AllocationCounter.h"
#include "tests/support/TempFile.h"

// A damaged file is refused with no more than this: the stream buffers and
// small records, never a buffer sized by what the file claims.
constexpr std::size_t kFewMegabytes = 4u << 20;

struct MeasuredLoad {
    int nResult = 0;
    AllocationCounter::Figures memory;
};

inline MeasuredLoad LoadMeasured(CPsdDocument& document, const Bytes& bytes)
{
    TempFile file(bytes);
    const CString path = file.WidePath();
    AllocationCounter::Start();
    const int result = document.Load(path);
    return {result, AllocationCounter::Stop()};
}
