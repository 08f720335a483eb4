/*
 * Keeps the process-wide hooks through which tests make record file steps fail; setting a hook and
 * asking it share one mutex, so no other thread can replace a hook while it runs.
 */
#include "recordfault.h"
#include "recordjournal.h"

#include <mutex>
#include <utility>

namespace horavia {
namespace {
RecordIoFault& currentFault()
{
    static RecordIoFault fault;
    return fault;
}
RecordIoWatch& currentWatch()
{
    static RecordIoWatch watch;
    return watch;
}
// extendEach flushes several files on threads of their own, each through the seam.
std::recursive_mutex& seamMutex()
{
    // Recursive because hooks are called with it held: one that comes back through the seam on the
    // same thread would deadlock on a plain mutex.
    static std::recursive_mutex m;
    return m;
}
std::int64_t& currentSpareFrom()
{
    static std::int64_t bytes = -1;
    return bytes;
}
} // namespace

void setRecordIoWatch(RecordIoWatch watch)
{
    std::lock_guard<std::recursive_mutex> hold(seamMutex());
    currentWatch() = std::move(watch);
}

bool recordIoChangeRefused(const RecordIoChange& change)
{
    std::lock_guard<std::recursive_mutex> hold(seamMutex());
    const RecordIoWatch& watch = currentWatch();
    return watch && watch(change);
}

void setSpareJournalFrom(std::int64_t bytes)
{
    currentSpareFrom() = bytes;
}

std::int64_t spareJournalFrom()
{
    const std::int64_t bytes = currentSpareFrom();
    // Zero counts as a set limit: 0 returns 0, while -1 returns kSpareJournalFrom.
    return bytes < 0 ? kSpareJournalFrom : bytes;
}

void setRecordIoFault(RecordIoFault fault)
{
    std::lock_guard<std::recursive_mutex> hold(seamMutex());
    currentFault() = std::move(fault);
}

bool recordIoFails(RecordIoStep step)
{
    std::lock_guard<std::recursive_mutex> hold(seamMutex());
    const RecordIoFault& fault = currentFault();
    // A hook that waits here also holds up other threads' asks.
    return fault && fault(step);
}

} // namespace horavia
