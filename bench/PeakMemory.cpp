#include "bench/PeakMemory.h"

#include "bench/HeapCounter.h"

#include <cstdio>
#include <cstring>
#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A "Vm...:" line of /proc/self/status in bytes; 0 when it cannot be read.
std::size_t StatusBytes(const char* field)
{
    FILE* status = std::fopen("/proc/self/status", "r");
    if (status == nullptr)
        return 0;
    char line[256];
    std::size_t kilobytes = 0;
    const std::size_t length = std::strlen(field);
    while (std::fgets(line, sizeof line, status) != nullptr) {
        if (std::strncmp(line, field, length) == 0 && line[length] == ':') {
            std::sscanf(line + length + 1, "%zu", &kilobytes);
            break;
        }
    }
    std::fclose(status);
    return kilobytes * 1024;
}

// Writing 5 to clear_refs sets the peak resident set back to the current one.
bool ResetPeakRss()
{
    FILE* clear = std::fopen("/proc/self/clear_refs", "w");
    if (clear == nullptr)
        return false;
    const bool written = std::fputs("5", clear) >= 0;
    return std::fclose(clear) == 0 && written;
}

PeakMemory MeasureHere(const std::function<void()>& work)
{
    PeakMemory result;
    const bool rssKnown = ResetPeakRss();
    const std::size_t rssBefore = StatusBytes("VmRSS");
    HeapCounter::ResetPeak();
    const std::size_t heapBefore = HeapCounter::LiveBytes();
    work();
    result.nHeapBytes = HeapCounter::PeakBytes() - heapBefore;
    const std::size_t rssPeak = StatusBytes("VmHWM");
    if (rssKnown && rssPeak > rssBefore)
        result.nRssBytes = rssPeak - rssBefore;
    return result;
}

} // namespace

PeakMemory MeasurePeakMemory(const std::function<void()>& work)
{
    // In a child process, whose allocator is told to map every large block
    // afresh: freed memory that the allocator kept from earlier work would
    // otherwise be reused without the resident set growing.
    int channel[2];
    if (pipe(channel) != 0)
        return MeasureHere(work);
    const pid_t child = fork();
    if (child < 0) {
        close(channel[0]);
        close(channel[1]);
        return MeasureHere(work);
    }
    if (child == 0) {
        close(channel[0]);
        mallopt(M_MMAP_THRESHOLD, 128 * 1024);
        const PeakMemory result = MeasureHere(work);
        const bool sent = write(channel[1], &result, sizeof result) == static_cast<ssize_t>(sizeof result);
        _exit(sent ? 0 : 1);
    }
    close(channel[1]);
    PeakMemory result;
    const bool received = read(channel[0], &result, sizeof result) == static_cast<ssize_t>(sizeof result);
    close(channel[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (!received)
        return MeasureHere(work);
    return result;
}
