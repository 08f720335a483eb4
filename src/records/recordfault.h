#pragma once
// A seam for tests: makes chosen system calls of the record file fail, as a flaky network
// share does. Nothing is set in the program itself, so the check costs one empty test.

#include <functional>

namespace horavia {

enum class RecordIoStep {
    SizeQuery, // how long the file is
    Read,
    Write,
    Flush,       // to disk: an appended line, a journal, a rewritten file
    Rename,      // a rewrite's journal taking its final name
    Close,
    Opened,      // an open has the file but has not yet taken its lock: a test may act or wait
                 // here, the answer is ignored
    Truncate,    // a rewrite or a failed append setting the file's final size
    Remove,      // a rewrite's journal going once the file is changed
    FolderFlush, // making the journal's arrival or removal durable
    Apply,       // a rewrite's journal is in place and the file is about to change: a test may
                 // act or wait here, the answer is ignored
};

// Asked before each step; true makes that step fail as an I/O error would.
using RecordIoFault = std::function<bool(RecordIoStep)>;

// Empty (the default) means no step fails.
void setRecordIoFault(RecordIoFault fault);

// Used by the record file code.
bool recordIoFails(RecordIoStep step);

} // namespace horavia
