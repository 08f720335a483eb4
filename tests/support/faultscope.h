#pragma once
// Makes chosen record-file system calls fail for the life of a scope, however a test ends.

#include <utility>

#include "records/recordfault.h"

namespace horavia::test {

class FaultScope {
public:
    explicit FaultScope(RecordIoFault fault) { setRecordIoFault(std::move(fault)); }
    // Every call of one step fails.
    explicit FaultScope(RecordIoStep failing) : FaultScope([failing](RecordIoStep s) { return s == failing; }) {}
    ~FaultScope() { setRecordIoFault({}); }
    FaultScope(const FaultScope&) = delete;
    FaultScope& operator=(const FaultScope&) = delete;
};

} // namespace horavia::test
