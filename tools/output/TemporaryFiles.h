// The temporary files that output files are written to before they are
// renamed, kept where a signal handler can remove them before the process
// ends, so that an interrupted run leaves no half-written file.
#pragma once

#include <cstddef>

// Most temporary files registered at once: one per job of a batch.
constexpr std::size_t kMaxTemporaryFiles = 256;

// Installs handlers for every signal whose default action ends the
// process (a closed terminal, a closed pipe, Ctrl+C, Ctrl+\, kill, the
// CPU and file size limits, alarms, user and real-time signals, and the
// faults): they remove every registered file, then end the process by the
// same signal. A signal that is ignored, or that someone else already
// handles (a sanitizer's fault handler), is left as it is. For programs,
// once, before any file is registered; tests that run the command
// in-process leave it out.
void InstallTemporaryFileCleanup();

// Registers a temporary file by the folder it is made in (an open
// descriptor that stays open while the file is registered) and its name
// there, before it is created; returns its slot, or -1 when the name is
// too long or every slot is taken (the file is then not removed on a
// signal).
int RegisterTemporaryFile(int folderFd, const char* name);
// Forgets the file of a slot; call it once the file is renamed or removed.
void UnregisterTemporaryFile(int slot);
