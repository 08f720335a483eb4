// Appending a line: settled while the lock is held, so that once append() returns the line is
// on disk or certainly absent, even after a power cut (see recordjournal.h for the note
// written beside the file first).
#include "recordfault.h"
#include "recordfile.h"

namespace horavia {

std::int64_t RecordFile::append(std::string_view bytes)
{
    m_stateUnknown = false;
    const std::int64_t total = count();
    if (total < 0)
        return 0; // never a guessed position
    if (bytes.empty() || bytes.size() % m_length != 0)
        return fail("append of " + std::to_string(bytes.size()) + " bytes refused"), 0;
    if (!mayWrite(total + 1, bytes.substr(0, m_length)))
        return 0;
    const std::int64_t before = total * static_cast<std::int64_t>(m_length);
    const std::filesystem::path intent = appendIntentNameFor(m_name);
    if (recordIoFails(RecordIoStep::Intent))
        return fail("write " + intent.string() + ": injected failure"), 0;
    const AppendIntent note{before, static_cast<std::int64_t>(bytes.size()), checksumOf(bytes)};
    if (std::string err = sidefile::writeInPlace(intent, m_name, encodeAppendIntent(note)); !err.empty())
        return fail(err), 0; // the file itself is untouched
    // The note stays: it now describes a line that is whole on disk (or, once taken back,
    // absent), which every open leaves as it is.
    if (writeAt(before, bytes) && flushData())
        return total + 1;
    // Taken back, so the line is certainly absent and a retry cannot post it twice.
    const std::string error = m_error;
    if (truncateTo(before) && flushData())
        return fail(error), 0;
    // The next open keeps the line if it is whole and cuts it off if not.
    m_stateUnknown = true;
    fail(error + "; it could not be taken back either, so it is not known whether the line is in " +
         m_name.string());
    return 0;
}

bool RecordFile::settleAppend()
{
    const std::filesystem::path intent = appendIntentNameFor(m_name);
    std::string bytes;
    bool exists = false;
    if (std::string err = sidefile::readWhole(intent, bytes, exists); !err.empty())
        return fail(err);
    if (!exists)
        return true;
    AppendIntent note;
    if (decodeAppendIntent(bytes, note)) {
        const std::int64_t size = byteSize();
        if (size < 0)
            return false;
        // Only a size between the two the append knew can be its own; any other means the
        // file has moved on since and the note says nothing about it.
        const std::int64_t after = note.before + note.length;
        if (size > note.before && size <= after) {
            std::string line(static_cast<std::size_t>(size - note.before), '\0');
            if (!readAt(note.before, line.data(), line.size()))
                return false;
            const bool whole = size == after && checksumOf(line) == note.checksum;
            if (!whole && !(truncateTo(note.before) && flushData()))
                return false;
        }
        // Kept: the next append writes over it in place.
        return true;
    }
    // A damaged note was never flushed whole, so its append had not begun.
    return dropAppendIntent();
}

bool RecordFile::dropAppendIntent()
{
    if (std::string err = sidefile::remove(appendIntentNameFor(m_name)); !err.empty())
        return fail(err);
    return true;
}

} // namespace horavia
