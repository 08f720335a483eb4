#include "recordfault.h"

#include <utility>

namespace horavia {
namespace {
RecordIoFault& currentFault()
{
    static RecordIoFault fault;
    return fault;
}
} // namespace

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
