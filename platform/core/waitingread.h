// Streams whose reads wait a bounded time. A file can be regular and still
// have reads that wait for data (a tracing pipe, some files of virtual file
// systems): such a read must not hold the reader for ever.
#pragma once

#include <chrono>
#include <cstdio>

namespace platform {

// How long a read of a file opened by _wfopen may go without a byte before
// it fails.
constexpr std::chrono::milliseconds kReadStallLimit{5000};

// A read-only stream on fd, which it takes over and closes with itself. The
// descriptor is made non-blocking, and each read runs on a thread of its
// own (a hung user-space file system keeps a read in the kernel whatever
// the flags): a read that gets no data waits for it up to stallLimit, then
// fails with errno ETIMEDOUT, and so does every later read of the stream.
// Null, with fd closed and errno set, when no stream can be made.
FILE* OpenWaitingReadStream(int fd, std::chrono::milliseconds stallLimit);

// True when the open file lies on a file system of disks, memory or network
// shares, whose regular files always give their data: such a file is read
// at full speed by an ordinary stream. False for the rest (virtual file
// systems, user-space file systems), whose reads may wait for ever.
bool ReadsNeverWait(int fd);

// True when a read of stream, which OpenWaitingReadStream made, failed
// because the file gave no data within the limit.
bool StreamStalled(FILE* stream);

} // namespace platform
