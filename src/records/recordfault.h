#pragma once
// A seam for tests: makes chosen system calls of the record file fail, as a flaky network
// share does. Nothing is set in the program itself, so the check costs one empty test.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string_view>

namespace horavia {

enum class RecordIoStep {
    SizeQuery, // how long the file is
    Read,
    Write,
    Flush,       // to disk: an appended line, a journal, a rewritten file
    Commit,      // a rewrite's journal marked committed (its header written and flushed)
    Close,
    Opened,      // an open has the file but has not yet taken its lock: a test may act or wait
                 // here, the answer is ignored
    Truncate,    // a rewrite or a failed append setting the file's final size
    Retire,      // a rewrite's journal marked retired once the file is changed
    FolderFlush, // making a new journal's or note's name durable
    Apply,       // a rewrite's journal is in place and the file is about to change: a test may
                 // act or wait here, the answer is ignored
    Intent,      // an append writing down, beside the file, what it is about to add
    Lookup,      // a side file's plain open, before any create: true makes it answer "no such
                 // file" whether or not there is one, as a stale cache of names would
};

// Asked before each step; true makes that step fail as an I/O error would.
using RecordIoFault = std::function<bool(RecordIoStep)>;

// Empty (the default) means no step fails.
void setRecordIoFault(RecordIoFault fault);

// Used by the record file code; safe from several threads at once (asks are made one at a time).
bool recordIoFails(RecordIoStep step);

// A change the record file code is about to make to the disk, told in full to a test that
// keeps its own picture of the disk: what has reached it and what still waits in the
// system's cache, as a power cut would find them.
struct RecordIoChange {
    enum class Kind {
        Open,        // `file` is opened, and created when missing
        Write,       // `bytes` at `offset`
        Truncate,    // the size becomes `offset`
        Flush,       // the file's bytes and size to disk
        Rename,      // `file` takes the name `*to`, replacing any file of that name
        Remove,      // `file` goes; none is no change
        FolderFlush, // the names in `file`'s folder to disk
    };
    Kind kind;
    const std::filesystem::path& file;
    std::int64_t offset = 0;
    std::string_view bytes = {};
    const std::filesystem::path* to = nullptr;
};

// Asked before each change; true makes it fail as an I/O error would, without touching the disk.
using RecordIoWatch = std::function<bool(const RecordIoChange&)>;

// Empty (the default) means no change is watched.
void setRecordIoWatch(RecordIoWatch watch);

// Used by the record file code.
bool recordIoChangeRefused(const RecordIoChange& change);

// From how many bytes on a rewrite's journal keeps its disk space for the next large rewrite
// (see recordjournal.h); tests lower it to take that path with small files. Negative (the
// default) means kSpareJournalFrom.
void setSpareJournalFrom(std::int64_t bytes);

// Used by the record file code.
std::int64_t spareJournalFrom();

} // namespace horavia
