#include "recordfault.h"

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
