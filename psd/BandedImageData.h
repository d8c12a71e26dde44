// The image data converted band by band: a band of rows of every channel is
// decoded, put together pixel by pixel and converted into the display
// bitmap while it is still in the cache, then the next band. No sample
// block of the whole picture is made, so the load holds little more than
// the bitmap, and the samples never travel to main memory and back.
#pragma once

#include "psd/PsdDocument.h"
#include "psd/SampleLayout.h"

#include <cstdint>
#include <cstdio>
#include <sys/types.h>
#include <vector>

// Whether a section of this geometry can be converted in bands: one to
// eight channels (each has a reader of its own) of one byte a sample.
bool ConvertsInBands(const SampleGeometry& geometry);

// What the bands hold besides the bitmap; the scan before them holds less.
std::uint64_t BandedWorkingBytes(const SampleGeometry& geometry, std::int32_t nWidth);

// Decodes the section whose channels start at starts (proven complete
// before: raw or run-length, bPacked) and converts it band by band into the
// document's display bitmap, which must exist. False when the stream ends
// early all the same (the file changed under the load); the bitmap then
// holds the bands converted so far.
bool ConvertInBands(CPsdDocument& document, FILE* stream, const std::vector<off_t>& starts, bool bPacked,
                    const SampleGeometry& geometry);
