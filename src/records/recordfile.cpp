// The platform-free half of the record file; the system calls live in recordfile_posix.cpp
// and recordfile_win32.cpp.
#include "recordfault.h"
#include "recordfile.h"

#include <algorithm>
#include <atomic>
#include <optional>
#include <thread>
#include <utility>

namespace horavia {
namespace {

using std::chrono::milliseconds;

constexpr milliseconds kFirstPause{10};
constexpr milliseconds kLongestPause{250};

std::atomic<milliseconds::rep> g_openWait{kOpenWait.count()};
std::function<void(bool)> g_waitObserver;

// Tells the observer that a wait began, and that it ended however the wait is left.
class WaitNotice {
public:
    WaitNotice()
    {
        if (g_waitObserver)
            g_waitObserver(true);
    }
    ~WaitNotice()
    {
        if (g_waitObserver)
            g_waitObserver(false);
    }
    WaitNotice(const WaitNotice&) = delete;
    WaitNotice& operator=(const WaitNotice&) = delete;
};

} // namespace

milliseconds setOpenWait(milliseconds wait)
{
    return milliseconds(g_openWait.exchange(std::max<milliseconds::rep>(wait.count(), 0)));
}

void setOpenWaitObserver(std::function<void(bool waiting)> observer)
{
    g_waitObserver = std::move(observer);
}

FileStatus retryWhileInUse(const std::function<FileStatus()>& attempt)
{
    FileStatus status = attempt();
    const milliseconds wait(g_openWait.load());
    if (status != FileStatus::InUse || wait.count() == 0)
        return status;
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + wait;
    std::optional<WaitNotice> notice;
    for (milliseconds pause = kFirstPause; status == FileStatus::InUse; pause = std::min(2 * pause, kLongestPause)) {
        const Clock::duration left = deadline - Clock::now();
        if (left <= Clock::duration::zero())
            break;
        // The hourglass only for a wait the user could notice, not for a holder that lets go
        // within the first pause.
        if (pause > kFirstPause && !notice)
            notice.emplace();
        std::this_thread::sleep_for(std::min<Clock::duration>(pause, left));
        status = attempt();
    }
    return status;
}

RecordFile::RecordFile(std::size_t recordLength) : m_length(recordLength) {}

RecordFile::~RecordFile()
{
    close();
}

RecordFile::RecordFile(RecordFile&& other) noexcept
    : m_length(other.m_length), m_error(std::move(other.m_error)), m_name(std::move(other.m_name)),
      m_stateUnknown(other.m_stateUnknown)
{
#ifdef _WIN32
    m_handle = std::exchange(other.m_handle, nullptr);
#else
    m_fd = std::exchange(other.m_fd, -1);
#endif
}

RecordFile& RecordFile::operator=(RecordFile&& other) noexcept
{
    if (this != &other) {
        close();
        m_length = other.m_length;
        m_error = std::move(other.m_error);
        m_name = std::move(other.m_name);
        m_stateUnknown = other.m_stateUnknown;
#ifdef _WIN32
        m_handle = std::exchange(other.m_handle, nullptr);
#else
        m_fd = std::exchange(other.m_fd, -1);
#endif
    }
    return *this;
}

bool RecordFile::fail(std::string what) const
{
    m_error = std::move(what);
    return false;
}

FileStatus RecordFile::open(const std::filesystem::path& name)
{
    // Retried as a whole: on POSIX systems the lock is refused after the open, on Windows
    // (and on an SMB mount another system holds) the open itself.
    return retryWhileInUse([&] { return openOnce(name); });
}

FileStatus RecordFile::openOnce(const std::filesystem::path& name)
{
    bool created = false;
    if (const FileStatus s = openHandle(name, created); s != FileStatus::Ok)
        return s;
    // A new file is on disk only once its folder is: without this, a power cut could take
    // the file, and a line reported posted to it, with the folder's cache. Flushed before
    // the lock, so that whoever gets the file first finds it durable.
    if (created) {
        if (std::string err = sidefile::flushFolderOf(name); !err.empty()) {
            closeHandle();
            m_error = std::move(err);
            return FileStatus::Failed;
        }
    }
    return lockAndRecover();
}

std::int64_t RecordFile::sizeForRead(std::int64_t first, std::int64_t howMany, std::string& out) const
{
    const bool inRange = isOpen() && first >= 1 && howMany >= 1;
    const std::int64_t total = inRange ? count() : 0;
    const std::int64_t n = inRange ? std::min(howMany, total - first + 1) : 0;
    if (total < 0 || n < 1) {
        out.clear();
        return total < 0 ? -1 : 0;
    }
    // Resized, not cleared first: a scan reuses one buffer, and refilling it with
    // zeros on every call would cost as much as the copy itself.
    out.resize(static_cast<std::size_t>(n) * m_length);
    return n;
}

bool RecordFile::mayWrite(std::int64_t n, std::string_view bytes)
{
    if (!isOpen() || bytes.size() != m_length || n < 1)
        return fail("write of record " + std::to_string(n) + " refused");
    const std::int64_t total = count();
    if (total < 0)
        return false;
    if (n > total + 1)
        return fail("write of record " + std::to_string(n) + " refused");
    return true;
}

bool RecordFile::write(std::int64_t n, std::string_view bytes)
{
    if (!mayWrite(n, bytes))
        return false;
    const std::int64_t total = count();
    if (total < 0)
        return false;
    if (n == total + 1)
        return append(bytes) == n;
    return rewrite({RecordPatch{(n - 1) * static_cast<std::int64_t>(m_length), std::string(bytes)}},
                   std::max(byteSize(), total * static_cast<std::int64_t>(m_length)));
}

bool RecordFile::read(std::int64_t n, std::string& out) const
{
    return readRange(n, 1, out) == 1;
}

bool RecordFile::replaceContents(std::string_view bytes)
{
    std::vector<RecordPatch> patches;
    if (!bytes.empty())
        patches.push_back({0, std::string(bytes)});
    return rewrite(patches, static_cast<std::int64_t>(bytes.size()));
}

bool RecordFile::removeRecord(std::int64_t n)
{
    const std::int64_t total = count();
    if (total < 0)
        return false;
    if (n < 1 || n > total)
        return fail("removal of record " + std::to_string(n) + " refused");
    // Only the records after n move; the journal carries them, not the whole file, and
    // neither the journal nor the move holds them in memory at once.
    const auto length = static_cast<std::int64_t>(m_length);
    std::vector<Span> spans;
    if (n < total)
        spans.push_back({(n - 1) * length, {}, n * length, (total - n) * length});
    return rewriteSpans(spans, (total - 1) * length);
}

bool RecordFile::rewrite(const std::vector<RecordPatch>& patches, std::int64_t finalSize)
{
    std::vector<Span> spans;
    spans.reserve(patches.size());
    for (const RecordPatch& p : patches)
        spans.push_back({p.offset, p.bytes});
    return rewriteSpans(spans, finalSize);
}

bool RecordFile::rewriteSpans(const std::vector<Span>& spans, std::int64_t finalSize)
{
    if (!isOpen())
        return fail("rewrite: the file is not open");
    const std::filesystem::path scratch = journalScratchFor(m_name);
    const std::filesystem::path journal = journalNameFor(m_name);
    // The journal's folder flush makes this removal durable before the file changes.
    if (!dropAppendIntent())
        return false;
    // Written down whole and flushed under a scratch name; only the rename makes it count.
    bool written = writeJournal(scratch, spans, finalSize);
    std::string err;
    if (written && recordIoFails(RecordIoStep::Rename))
        err = "rename " + journal.string() + ": injected failure";
    if (written && err.empty())
        err = sidefile::rename(scratch, journal);
    if (!written || !err.empty()) {
        (void)sidefile::remove(scratch);
        return written ? fail(err) : false;
    }
    err = recordIoFails(RecordIoStep::FolderFlush) ? "flush the folder of " + m_name.string() + ": injected failure"
                                                    : sidefile::flushFolderOf(m_name);
    if (!err.empty()) {
        // Not surely durable: withdrawn, so a power cut cannot bring it back later, after
        // others have changed the file.
        if (sidefile::remove(journal).empty())
            return fail(err);
        return fail(err + " (the change will be completed when " + m_name.string() + " is next opened)");
    }
    (void)recordIoFails(RecordIoStep::Apply);
    if (!applySpans(spans, finalSize))
        return fail(m_error + " (the change will be completed when " + m_name.string() + " is next opened)");
    // The file is new and flushed: a journal that cannot be taken away now is only redone, to
    // the same result, by the next open.
    if (recordIoFails(RecordIoStep::Remove))
        return true;
    if (journalBytes(spans) >= spareJournalFrom() && sidefile::rename(journal, scratch).empty()) {
        // Kept as the next large rewrite's spare, once surely no longer the journal on disk.
        if (!recordIoFails(RecordIoStep::FolderFlush) && sidefile::flushFolderOf(m_name).empty())
            return true;
        (void)sidefile::remove(scratch);
    } else if (!sidefile::remove(journal).empty()) {
        return true;
    }
    if (!recordIoFails(RecordIoStep::FolderFlush))
        (void)sidefile::flushFolderOf(m_name);
    return true;
}

std::int64_t RecordFile::journalBytes(const std::vector<Span>& spans)
{
    std::int64_t bytes = 0;
    for (const Span& s : spans)
        bytes += s.from < 0 ? static_cast<std::int64_t>(s.bytes.size()) : s.length;
    return bytes;
}

bool RecordFile::writeJournal(const std::filesystem::path& scratch, const std::vector<Span>& spans,
                              std::int64_t finalSize)
{
    sidefile::Output out;
    // A large journal goes over the spare the last one left, if any (see recordjournal.h).
    std::string err = out.create(scratch, m_name, journalBytes(spans) >= spareJournalFrom());
    if (!err.empty())
        return fail(err);
    JournalWriter writer(finalSize, spans.size(), [&](std::string_view bytes) {
        err = out.write(bytes);
        return err.empty();
    });
    std::string chunk;
    bool readFailed = false;
    const auto journalSpan = [&](const Span& s) {
        if (s.from < 0)
            return writer.beginPatch(s.offset, s.bytes.size()) && writer.add(s.bytes);
        if (!writer.beginPatch(s.offset, static_cast<std::uint64_t>(s.length)))
            return false;
        chunk.resize(static_cast<std::size_t>(std::min<std::int64_t>(s.length, kJournalChunk)));
        for (std::int64_t done = 0; done < s.length;) {
            const auto n = static_cast<std::size_t>(std::min<std::int64_t>(s.length - done, kJournalChunk));
            readFailed = !readAt(s.from + done, chunk.data(), n);
            if (readFailed || !writer.add(std::string_view(chunk.data(), n)))
                return false;
            done += static_cast<std::int64_t>(n);
        }
        return true;
    };
    for (const Span& s : spans)
        if (!journalSpan(s))
            break;
    if (readFailed)
        return false;
    if (!writer.finish())
        return fail(err.empty() ? "the journal of " + m_name.string() + " was not written as announced" : err);
    if (err = out.finish(); !err.empty())
        return fail(err);
    return true;
}

bool RecordFile::applySpans(const std::vector<Span>& spans, std::int64_t finalSize)
{
    for (const Span& s : spans) {
        const bool done = s.from < 0 ? writeAt(s.offset, s.bytes) : copyWithin(s.from, s.offset, s.length);
        if (!done)
            return false;
    }
    return truncateTo(finalSize) && flushData();
}

// A chunk at a time. Towards the start (a deletion), front to back: each chunk is read
// before any write reaches it. Towards the end, back to front for the same reason.
bool RecordFile::copyWithin(std::int64_t from, std::int64_t to, std::int64_t length)
{
    std::string chunk(static_cast<std::size_t>(std::min<std::int64_t>(length, kJournalChunk)), '\0');
    const bool backwards = to > from;
    for (std::int64_t done = 0; done < length;) {
        const auto n = static_cast<std::int64_t>(std::min<std::int64_t>(length - done, kJournalChunk));
        const std::int64_t at = backwards ? length - done - n : done;
        if (!readAt(from + at, chunk.data(), static_cast<std::size_t>(n)) ||
            !writeAt(to + at, std::string_view(chunk.data(), static_cast<std::size_t>(n))))
            return false;
        startWriteback(to + at, n);
        done += n;
    }
    return true;
}

bool RecordFile::recover()
{
    const std::filesystem::path scratch = journalScratchFor(m_name);
    const std::filesystem::path journal = journalNameFor(m_name);
    // Never made it to its name: the file was not touched. A large one is left as the spare of
    // the next large rewrite, which writes over it.
    std::error_code ec;
    const auto scratchSize = std::filesystem::file_size(scratch, ec);
    if (ec || scratchSize < static_cast<std::uintmax_t>(spareJournalFrom()))
        if (std::string err = sidefile::remove(scratch); !err.empty())
            return fail(err);
    bool redone = false;
    if (!redoJournal(journal, redone))
        return false;
    return (redone ? dropAppendIntent() : settleAppend()) && adoptStrandedAside();
}

// A journal under its name was flushed before the rename; a damaged one means the disk did
// not keep that promise, and guessing could damage the file further. So it is read twice:
// checked whole first, then applied.
bool RecordFile::redoJournal(const std::filesystem::path& journal, bool& redone)
{
    bool exists = false;
    redone = false;
    JournalReader check;
    if (std::string err = sidefile::readInChunks(journal, exists, [&](std::string_view b) { return check.feed(b); });
        !err.empty())
        return fail(err);
    if (!exists)
        return true;
    const std::string damaged =
        journal.string() + " is damaged; " + m_name.string() + " is not used until it is looked at";
    if (!check.finish())
        return fail(damaged);
    JournalReader redo([this](std::int64_t offset, std::string_view b) { return writeAt(offset, b); });
    if (std::string err = sidefile::readInChunks(journal, exists, [&](std::string_view b) { return redo.feed(b); });
        !err.empty())
        return fail(err);
    if (!redo.finish())
        return redo.refusedByCaller() ? false : fail(damaged);
    if (!truncateTo(redo.finalSize()) || !flushData())
        return false;
    redone = true;
    // An append's note is older than the journal and no longer describes the file's end. Its
    // removal is made durable first: were the journal's removal kept by a power cut and the
    // note's lost, the next open would judge the rewritten file by the note.
    if (!dropAppendIntent())
        return false;
    if (std::string err = sidefile::flushFolderOf(m_name); !err.empty())
        return fail(err);
    if (std::string err = sidefile::remove(journal); !err.empty())
        return fail(err);
    if (std::string err = sidefile::flushFolderOf(m_name); !err.empty())
        return fail(err);
    return true;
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
    bool exists = false;
    if (!sidefile::readWhole(aside, bytes, exists).empty() || !exists || bytes.empty())
        return true; // still held by an old version's replacer, or nothing to take back
    if (!replaceContents(bytes))
        return false;
    (void)sidefile::remove(aside);
    return true;
}

} // namespace horavia
