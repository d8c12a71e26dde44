#include "tools/output/TemporaryFiles.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

// A slot is free, taken by a thread that is filling in the name, or armed:
// only an armed slot's name is complete, so only that one is removed.
enum SlotState : int { kFree = 0, kTaken = 1, kArmed = 2 };

// Plain static arrays: the handler may only read memory and call unlinkat.
std::atomic<int> g_slotStates[kMaxTemporaryFiles];
int g_slotFolders[kMaxTemporaryFiles];
char g_slotNames[kMaxTemporaryFiles][NAME_MAX + 1];

static_assert(std::atomic<int>::is_always_lock_free, "the signal handler reads the slot states");

// The signals whose default action ends the process and that a handler
// may catch; the real-time ones are added at run time.
constexpr int kEndingSignals[] = {
    SIGHUP,    SIGINT,  SIGQUIT, SIGILL,  SIGTRAP, SIGABRT,   SIGBUS,  SIGFPE, SIGUSR1, SIGSEGV, SIGUSR2,
    SIGPIPE,   SIGALRM, SIGTERM, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO,  SIGPWR,  SIGSYS,
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
};

extern "C" void RemoveTemporaryFilesAndExit(int signalNumber)
{
    const int savedErrno = errno;
    for (std::size_t i = 0; i < kMaxTemporaryFiles; ++i) {
        if (g_slotStates[i].load(std::memory_order_acquire) == kArmed)
            ::unlinkat(g_slotFolders[i], g_slotNames[i], 0);
    }
    errno = savedErrno;
    // The handler was installed to run once and its signal is blocked while
    // it runs: raised again now, it ends the process with the default
    // action as soon as the handler returns (a fault recurs anyway).
    ::raise(signalNumber);
}

void Handle(int signalNumber, const struct sigaction& action)
{
    struct sigaction previous {};
    if (::sigaction(signalNumber, nullptr, &previous) != 0)
        return;
    const bool bDefault = (previous.sa_flags & SA_SIGINFO) == 0 && previous.sa_handler == SIG_DFL;
    if (bDefault)
        ::sigaction(signalNumber, &action, nullptr);
}

} // namespace

void InstallTemporaryFileCleanup()
{
    struct sigaction action {};
    action.sa_handler = RemoveTemporaryFilesAndExit;
    // Every other ending signal waits while the files are removed, so that
    // the removal is not cut short.
    sigemptyset(&action.sa_mask);
    for (const int signalNumber : kEndingSignals)
        sigaddset(&action.sa_mask, signalNumber);
    action.sa_flags = SA_RESETHAND;
    for (const int signalNumber : kEndingSignals)
        Handle(signalNumber, action);
    for (int signalNumber = SIGRTMIN; signalNumber <= SIGRTMAX; ++signalNumber)
        Handle(signalNumber, action);
}

int RegisterTemporaryFile(int folderFd, const char* name)
{
    const std::size_t length = std::strlen(name);
    if (length > NAME_MAX)
        return -1;
    for (std::size_t i = 0; i < kMaxTemporaryFiles; ++i) {
        int expected = kFree;
        if (!g_slotStates[i].compare_exchange_strong(expected, kTaken, std::memory_order_acquire))
            continue;
        g_slotFolders[i] = folderFd;
        std::memcpy(g_slotNames[i], name, length + 1);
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
