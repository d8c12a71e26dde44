// The image data of a PNG: the picture's rows filtered and compressed into
// one zlib stream in chunks on the process's threads, each chunk primed
// with the 32 KiB before it and ended on a byte boundary, so that the file
// is the same whatever the number of threads; each thread writes its chunk
// as an IDAT chunk when its turn comes (pixels/Turns.h), so memory stays
// at a chunk a thread.
#pragma once

#include "imagefile/PngWriter.h"
#include "pixels/Picture.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

namespace imagefile {

// One picture's compression: its plan and all the memory it will hold.
struct PngIdatJob;

struct PngIdatJobDeleter {
    void operator()(PngIdatJob* job) const;
};
using PngIdatJobPtr = std::unique_ptr<PngIdatJob, PngIdatJobDeleter>;

// The job with all the memory it will hold, or null when memory ran out;
// nothing is written yet. The picture must outlive the job.
PngIdatJobPtr PreparePngIdat(const pixels::Picture& picture, const PngOptions& options);

// Writes the IDAT chunks; false, with error set, when the compression or a
// write fails.
bool WritePngIdat(FILE* file, PngIdatJob& job, std::string& error);

// What PreparePngIdat and WritePngIdat hold for a picture of this size; 0
// for a size of 0 or below.
std::uint64_t PngIdatBytes(std::int32_t width, std::int32_t height, const PngOptions& options);

} // namespace imagefile
