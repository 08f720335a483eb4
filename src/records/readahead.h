#pragma once
// A large file's records read in blocks, in order, on a thread of its own one block ahead of
// the caller, so that copying a block out of the system's cache overlaps the work on the
// block before. For a scan whose work per record is about what the read costs (the F10
// list rebuild, the On Screen report), that is most of the read's time taken off.

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "recordfile.h"

namespace horavia {

// Lines a block for the scans read ahead: a few megabytes of entry lines, so that the two
// threads hand over rarely. On a busy machine each handover can wait for a thread to be
// scheduled, and blocks of a thousand lines then made a scan slower than no read-ahead.
inline constexpr std::int64_t kReadAheadRecords = 16'384;

class BlockReadAhead {
public:
    // Records 1 to `total` of the open `file`, `block` records at a time. The file is read
    // by the thread alone until this object is gone: the caller must not use it meanwhile.
    BlockReadAhead(const RecordFile& file, std::int64_t total, std::int64_t block);
    ~BlockReadAhead();
    BlockReadAhead(const BlockReadAhead&) = delete;
    BlockReadAhead& operator=(const BlockReadAhead&) = delete;

    // The next block's bytes, valid until the next call; false at the end and after a read
    // that failed or gave fewer records than asked for (failed() then tells).
    bool next(std::string_view& bytes);
    bool failed() const { return m_failed; }

private:
    struct Slot {
        std::string bytes;
        bool full = false;
        bool good = false;
    };
    void run();
    // Reads block k into its slot; false when the read fell short.
    bool readBlock(std::int64_t k, Slot& slot) const;

    const RecordFile& m_file;
    const std::int64_t m_total;
    const std::int64_t m_block;
    const std::int64_t m_blocks;
    Slot m_slots[2];
    std::int64_t m_handed = 0; // blocks given to the caller
    bool m_failed = false;
    bool m_stop = false;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::thread m_thread;
};

} // namespace horavia
