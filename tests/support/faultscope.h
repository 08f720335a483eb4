#pragma once
// Makes chosen record-file system calls fail, or changes how long an open waits for a held
// file, for the life of a scope, however a test ends.

#include <chrono>
#include <cstdint>
#include <utility>

#include "records/recordfault.h"
#include "records/recordfile.h"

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

// Journals of `bytes` and more are kept as the next rewrite's spare for the life of a scope
// (see recordjournal.h), so that small files take that path too.
class SpareJournalScope {
public:
    explicit SpareJournalScope(std::int64_t bytes) { setSpareJournalFrom(bytes); }
    ~SpareJournalScope() { setSpareJournalFrom(-1); }
    SpareJournalScope(const SpareJournalScope&) = delete;
    SpareJournalScope& operator=(const SpareJournalScope&) = delete;
};

} // namespace horavia::test

namespace horavia::test {

// The wait of an open that finds its file held, for the life of a scope (see kOpenWait).
class OpenWaitScope {
public:
    explicit OpenWaitScope(std::chrono::milliseconds wait) : m_before(setOpenWait(wait)) {}
    ~OpenWaitScope() { setOpenWait(m_before); }
    OpenWaitScope(const OpenWaitScope&) = delete;
    OpenWaitScope& operator=(const OpenWaitScope&) = delete;

private:
    std::chrono::milliseconds m_before;
};

} // namespace horavia::test
