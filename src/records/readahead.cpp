#include "readahead.h"

#include <system_error>

namespace horavia {

BlockReadAhead::BlockReadAhead(const RecordFile& file, std::int64_t total, std::int64_t block)
    : m_file(file), m_total(total > 0 ? total : 0), m_block(block > 0 ? block : 1),
      m_blocks((m_total + m_block - 1) / m_block)
{
    if (m_blocks < 2)
        return; // nothing to overlap
    try {
        m_thread = std::thread([this] { run(); });
    } catch (const std::system_error&) {
        // No thread to be had: each block is read when it is asked for.
    }
}

BlockReadAhead::~BlockReadAhead()
{
    if (!m_thread.joinable())
        return;
    {
        const std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

bool BlockReadAhead::readBlock(std::int64_t k, Slot& slot) const
{
    const std::int64_t first = k * m_block + 1;
    const std::int64_t want = std::min(m_block, m_total - first + 1);
    return m_file.readRange(first, want, slot.bytes) == want;
}

void BlockReadAhead::run()
{
    for (std::int64_t k = 0; k < m_blocks; ++k) {
        Slot& slot = m_slots[k % 2];
        {
            std::unique_lock lock(m_mutex);
            m_changed.wait(lock, [&] { return m_stop || !slot.full; });
            if (m_stop)
                return;
        }
        // The slot is empty, so the caller keeps off it until it is marked full.
        const bool good = readBlock(k, slot);
        {
            const std::lock_guard lock(m_mutex);
            slot.good = good;
            slot.full = true;
        }
        m_changed.notify_all();
        if (!good)
            return; // a failed read ends the scan; nothing after it is read
    }
}

bool BlockReadAhead::next(std::string_view& bytes)
{
    if (m_failed || m_handed >= m_blocks)
        return false;
    Slot& slot = m_slots[m_handed % 2];
    if (!m_thread.joinable()) {
        slot.good = readBlock(m_handed, slot);
    } else {
        std::unique_lock lock(m_mutex);
        // The block handed out before is done with: its slot may be read into again.
        if (m_handed > 0)
            m_slots[(m_handed - 1) % 2].full = false;
        m_changed.notify_all();
        m_changed.wait(lock, [&] { return slot.full; });
    }
    if (!slot.good) {
        m_failed = true;
        return false;
    }
    ++m_handed;
    bytes = slot.bytes;
    return true;
}

} // namespace horavia
