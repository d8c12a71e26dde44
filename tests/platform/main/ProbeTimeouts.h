// How long the start probe's viewer waits for a start to send its request:
// short, so that tests of peers that send nothing do not wait out the
// program's own limit.
#pragma once

#include <chrono>

constexpr std::chrono::milliseconds kProbeReadTimeout{250};
