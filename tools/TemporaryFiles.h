// The temporary files that output files are written to before they are
// renamed, kept where a SIGINT or SIGTERM handler can remove them before
// the process ends, so that an interrupted run leaves no half-written file.
#pragma once

#include <cstddef>

// Most temporary files registered at once: one per job of a batch.
constexpr std::size_t kMaxTemporaryFiles = 256;

// Installs the handlers for SIGINT and SIGTERM: they remove every
// registered file, then end the process by the same signal. For programs,
// once, before any file is registered; tests that run the command
// in-process leave it out.
void InstallTemporaryFileCleanup();

// Registers a temporary file, before it is created; returns its slot, or -1 when the
// path is too long or every slot is taken (the file is then not removed
// on a signal).
int RegisterTemporaryFile(const char* path);
// Forgets the file of a slot; call it once the file is renamed or removed.
void UnregisterTemporaryFile(int slot);
