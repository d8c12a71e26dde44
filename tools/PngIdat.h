// The image data of a PNG: the bitmap's rows filtered and compressed into
// one zlib stream in chunks on the process's threads, each chunk primed with
// the 32 KiB before it and ended on a byte boundary, so that the file is the
// same whatever the number of threads; the chunks are written as IDAT chunks
// in order as they finish, so memory stays at a few chunks.
#pragma once

#include "platform/core/gdi.h"
#include "tools/PngWriter.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

// One picture's compression, shared with the pool's helpers.
struct PngIdatJob;

// The job with all the memory it will hold, or null when memory ran out;
// nothing is written yet.
std::shared_ptr<PngIdatJob> PreparePngIdat(const GdiBitmap& bitmap, const PngOptions& options);

// Writes the IDAT chunks; false, with error set, when the compression or a
// write fails. The job's memory is given back either way.
bool WritePngIdat(FILE* file, const std::shared_ptr<PngIdatJob>& job, std::string& error);

// What PreparePngIdat holds for a picture of this size.
std::uint64_t PngIdatBytes(LONG width, LONG height, const PngOptions& options);
