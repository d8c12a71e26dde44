#include "tools/TemporaryFiles.h"

#include <atomic>
#include <climits>
#include <csignal>
#include <cstring>
#include <unistd.h>

namespace {

// A slot is free, taken by a thread that is filling in the path, or armed:
// only an armed slot's path is complete, so only that one is removed.
enum SlotState : int { kFree = 0, kTaken = 1, kArmed = 2 };

// Plain static arrays: the handler may only read memory and call unlink.
std::atomic<int> g_slotStates[kMaxTemporaryFiles];
char g_slotPaths[kMaxTemporaryFiles][PATH_MAX];

static_assert(std::atomic<int>::is_always_lock_free, "the signal handler reads the slot states");

extern "C" void RemoveTemporaryFilesAndExit(int signalNumber)
{
    for (std::size_t i = 0; i < kMaxTemporaryFiles; ++i) {
        if (g_slotStates[i].load(std::memory_order_acquire) == kArmed)
            ::unlink(g_slotPaths[i]);
    }
    // The handler was installed to run once: the signal raised again now
    // ends the process with the default action when the handler returns.
    ::raise(signalNumber);
}

} // namespace

void InstallTemporaryFileCleanup()
{
    struct sigaction action {};
    action.sa_handler = RemoveTemporaryFilesAndExit;
    sigemptyset(&action.sa_mask);
    sigaddset(&action.sa_mask, SIGINT);
    sigaddset(&action.sa_mask, SIGTERM);
    action.sa_flags = SA_RESETHAND;
    for (const int signalNumber : {SIGINT, SIGTERM}) {
        // A signal the caller chose to ignore (a run under nohup) stays ignored.
        struct sigaction previous {};
        if (::sigaction(signalNumber, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN)
            continue;
        ::sigaction(signalNumber, &action, nullptr);
    }
}

int RegisterTemporaryFile(const char* path)
{
    const std::size_t length = std::strlen(path);
    if (length >= PATH_MAX)
        return -1;
    for (std::size_t i = 0; i < kMaxTemporaryFiles; ++i) {
        int expected = kFree;
        if (!g_slotStates[i].compare_exchange_strong(expected, kTaken, std::memory_order_acquire))
            continue;
        std::memcpy(g_slotPaths[i], path, length + 1);
        g_slotStates[i].store(kArmed, std::memory_order_release);
        return static_cast<int>(i);
    }
    return -1;
}

void UnregisterTemporaryFile(int slot)
{
    if (slot < 0 || static_cast<std::size_t>(slot) >= kMaxTemporaryFiles)
        return;
    g_slotStates[slot].store(kFree, std::memory_order_release);
}
