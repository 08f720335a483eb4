#include "recordfault.h"
#include "recordjournal.h"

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
std::int64_t& currentSpareFrom()
{
    static std::int64_t bytes = -1;
    return bytes;
}
} // namespace

void setRecordIoWatch(RecordIoWatch watch)
{
    currentWatch() = std::move(watch);
}

bool recordIoChangeRefused(const RecordIoChange& change)
{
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
    return bytes < 0 ? kSpareJournalFrom : bytes;
}

void setRecordIoFault(RecordIoFault fault)
{
    currentFault() = std::move(fault);
}

bool recordIoFails(RecordIoStep step)
{
    const RecordIoFault& fault = currentFault();
    return fault && fault(step);
}

} // namespace horavia
