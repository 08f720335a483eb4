// What every open does once it holds the lock: the side files opened by name and judged by
// what they hold, a stopped rewrite completed and a torn append cut off (see recordjournal.h).
#include "recordfault.h"
#include "recordfile.h"

#include <algorithm>
#include <fstream>
#include <iterator>

namespace horavia {

bool RecordFile::openSideFile(sidefile::File& file, const std::filesystem::path& name)
{
    bool inUse = false;
    if (std::string err = file.open(name, handle(), inUse); !err.empty()) {
        m_sideInUse = inUse;
        return fail(std::move(err));
    }
    return true;
}

bool RecordFile::makeWritable(sidefile::File& file)
{
    if (file.writable())
        return true;
    if (std::string err = file.replace(handle()); !err.empty())
        return fail(std::move(err));
    return true;
}

bool RecordFile::recover()
{
    m_sideInUse = false;
    m_unfinished = Unfinished::None;
    m_generation = 0;
    m_noteNamed = false;
    const std::filesystem::path base = finalName();
    if (!openSideFile(m_journal, journalNameFor(base)) || !openSideFile(m_note, appendIntentNameFor(base)))
        return false;
    // An earlier version's scratch journal or spare: never a journal, and its space is wanted back.
    (void)sidefile::remove(journalScratchFor(base));

    std::string first(kJournalHeaderSize, '\0');
    std::size_t got = 0;
    if (std::string err = m_journal.readAt(0, first.data(), first.size(), got); !err.empty())
        return fail(std::move(err));
    first.resize(got);
    JournalHeader header;
    const JournalStart start = decodeJournalHeader(first, header);
    if (start == JournalStart::Header) {
        m_generation = header.generation;
        if (header.committed) {
            if (header.identity.surelyOtherThan(identity()))
                return fail(m_journal.name().string() +
                            " holds an unfinished change of another file of this name (the file was replaced since); " +
                            m_name.string() + " is not used until it is looked at");
            if (!redoJournal(header))
                return false;
        }
    } else if (start == JournalStart::EarlierVersion) {
        if (!redoEarlierVersion())
            return false;
    }
    return settleAppend(start != JournalStart::Nothing) && adoptStrandedAside();
}

namespace {

// Feeds `length` bytes of `file` from `offset` to `reader`; false when the file ends first.
std::string feedFrom(const sidefile::File& file, std::int64_t offset, std::int64_t length, JournalReader& reader,
                     bool& whole)
{
    std::string buffer(
        static_cast<std::size_t>(length < 0 ? kJournalChunk : std::clamp<std::int64_t>(length, 1, kJournalChunk)), '\0');
    whole = true;
    for (std::int64_t at = 0; length < 0 || at < length;) {
        const auto want = static_cast<std::size_t>(length < 0 ? buffer.size()
                                                              : std::min<std::int64_t>(length - at, buffer.size()));
        std::size_t got = 0;
        if (std::string err = file.readAt(offset + at, buffer.data(), want, got); !err.empty())
            return err;
        if (got == 0) {
            whole = length < 0;
            return {};
        }
        if (!reader.feed(std::string_view(buffer.data(), got)))
            return {};
        at += static_cast<std::int64_t>(got);
    }
    return {};
}

} // namespace

// A committed journal was flushed whole before its header; a damaged one means the disk did
// not keep that promise, and guessing could damage the file further. So it is read twice:
// checked whole first, then applied.
bool RecordFile::redoJournal(const JournalHeader& header)
{
    const std::string damaged =
        m_journal.name().string() + " is damaged; " + m_name.string() + " is not used until it is looked at";
    bool whole = false;
    JournalReader check;
    if (std::string err = feedFrom(m_journal, kJournalBodyAt, header.bodyLength, check, whole); !err.empty())
        return fail(std::move(err));
    if (!whole || !check.finish() || check.checksum() != header.bodyChecksum)
        return fail(damaged);
    JournalReader redo([this](std::int64_t offset, std::string_view b) { return writeAt(offset, b); });
    if (std::string err = feedFrom(m_journal, kJournalBodyAt, header.bodyLength, redo, whole); !err.empty())
        return fail(std::move(err));
    if (!redo.finish())
        return redo.refusedByCaller() ? false : fail(damaged);
    if (!truncateTo(redo.finalSize()) || !flushData())
        return false;
    m_generation = header.generation;
    return retireJournal(header, header.bodyLength >= spareJournalFrom());
}

// An earlier version's journal took its name only once it was whole and flushed.
bool RecordFile::redoEarlierVersion()
{
    const std::string damaged =
        m_journal.name().string() + " is damaged; " + m_name.string() + " is not used until it is looked at";
    bool whole = false;
    JournalReader check;
    if (std::string err = feedFrom(m_journal, 0, -1, check, whole); !err.empty())
        return fail(std::move(err));
    if (!check.finish())
        return fail(damaged);
    JournalReader redo([this](std::int64_t offset, std::string_view b) { return writeAt(offset, b); });
    if (std::string err = feedFrom(m_journal, 0, -1, redo, whole); !err.empty())
        return fail(std::move(err));
    if (!redo.finish())
        return redo.refusedByCaller() ? false : fail(damaged);
    if (!truncateTo(redo.finalSize()) || !flushData())
        return false;
    // Its note, if any, is older than the journal: void by the new generation.
    JournalHeader done;
    done.generation = m_generation = 1;
    return retireJournal(done, false);
}

bool RecordFile::retireJournal(const JournalHeader& done, bool large)
{
    if (!m_journal.writable()) {
        // Made anew instead: empty, it holds nothing to redo.
        if (!makeWritable(m_journal))
            return false;
        m_generation = 0;
        return true;
    }
    JournalHeader retired = done;
    retired.committed = false;
    retired.identity = identity();
    std::string err = m_journal.writeAt(0, encodeJournalHeader(retired), true);
    if (err.empty())
        err = m_journal.flush(true);
    if (!err.empty())
        return fail(std::move(err));
    std::int64_t size = 0;
    if (!large && m_journal.size(size).empty() && size > kJournalBodyAt)
        (void)m_journal.truncate(kJournalBodyAt); // freed, not needed: the header says it all
    return true;
}

bool RecordFile::settleAppend(bool journalHasHeader)
{
    std::string bytes(256, '\0');
    std::size_t got = 0;
    if (std::string err = m_note.readAt(0, bytes.data(), bytes.size(), got); !err.empty())
        return fail(std::move(err));
    bytes.resize(got);
    AppendIntent note;
    const bool intact = decodeAppendIntent(bytes, note);
    // An intact note was written by an append, which saw its name to disk first.
    m_noteNamed = intact;
    // A torn note was never flushed whole, so its append had not begun; an earlier version's
    // note is older than any journal header this version wrote; a note of another generation
    // is older than the last rewrite; and one of another file says nothing about this one.
    if (!intact || (note.earlierVersion && journalHasHeader) ||
        (!note.earlierVersion && (note.generation != m_generation || note.identity.surelyOtherThan(identity()))))
        return true;
    const std::int64_t size = byteSize();
    if (size < 0)
        return false;
    // Only a size between the two the append knew can be its own; any other means the file
    // has moved on since and the note says nothing about it.
    const std::int64_t after = note.before + note.length;
    if (size <= note.before || size > after)
        return true;
    if (!note.earlierVersion) {
        // A file copied back over this one is not this file's append.
        std::string context(static_cast<std::size_t>(std::min(note.before, kIntentContext)), '\0');
        if (!readAt(note.before - static_cast<std::int64_t>(context.size()), context.data(), context.size()))
            return false;
        if (checksumOf(context) != note.context)
            return true;
    }
    std::string line(static_cast<std::size_t>(size - note.before), '\0');
    if (!readAt(note.before, line.data(), line.size()))
        return false;
    const bool whole = size == after && checksumOf(line) == note.checksum;
    return whole || (truncateTo(note.before) && flushData());
}

// Earlier versions replaced a file on Windows by renaming it aside to "<name>.replaced"
// first; one that stopped between the two renames left the whole file there and none (or,
// once someone posted, a new one) under the name. An empty file takes the aside contents
// back; a file that has lines of its own is left alone with the aside file beside it, since
// which lines belong where cannot be known, and nothing here removes the aside file unless
// its contents are safely under the name.
bool RecordFile::adoptStrandedAside()
{
    std::filesystem::path aside = m_name;
    aside += ".replaced";
    std::error_code ec;
    if (!std::filesystem::exists(aside, ec))
        return true;
    const std::int64_t size = byteSize();
    if (size != 0)
        return size > 0;
    std::string bytes;
    {
        std::ifstream in(aside, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    } // closed before it is removed
    if (bytes.empty())
        return true; // still held by an old version's replacer, or nothing to take back
    if (!replaceContents(bytes))
        return false;
    (void)sidefile::remove(aside);
    return true;
}

} // namespace horavia
