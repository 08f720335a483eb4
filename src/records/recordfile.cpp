// The platform-free half of the record file; the system calls live in recordfile_posix.cpp
// and recordfile_win32.cpp.
#include "recordfault.h"
#include "recordfile.h"

#include <algorithm>
#include <chrono>
#include <random>
#include <atomic>
#include <optional>
#include <thread>
#include <utility>

namespace horavia {
namespace {

// A new, random generation, never 0 (a journal that never held a header) nor the last one.
std::uint64_t nextGeneration(std::uint64_t last)
{
    static std::mt19937_64 random{std::random_device{}() ^
                                  static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count())};
    std::uint64_t g = 0;
    while (g == 0 || g == last)
        g = random();
    return g;
}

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
        // Whole milliseconds: a sleep for a few microseconds left returns at once on Windows,
        // which would spin through the end of the wait.
        std::this_thread::sleep_for(std::min<Clock::duration>(pause, std::chrono::ceil<milliseconds>(left)));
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
      m_stateUnknown(other.m_stateUnknown), m_journal(std::move(other.m_journal)), m_note(std::move(other.m_note)),
      m_generation(other.m_generation), m_unfinishedHeader(other.m_unfinishedHeader),
      m_unfinished(std::exchange(other.m_unfinished, Unfinished::None)), m_sideInUse(other.m_sideInUse),
      m_noteNamed(other.m_noteNamed)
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
        m_journal = std::move(other.m_journal);
        m_note = std::move(other.m_note);
        m_generation = other.m_generation;
        m_unfinishedHeader = other.m_unfinishedHeader;
        m_unfinished = std::exchange(other.m_unfinished, Unfinished::None);
        m_sideInUse = other.m_sideInUse;
        m_noteNamed = other.m_noteNamed;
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
        if (std::string err = durable::flushFolderOf(name); !err.empty()) {
            closeHandle();
            m_error = std::move(err);
            return FileStatus::Failed;
        }
    }
    const FileStatus s = lockAndRecover();
    // Another program (a virus scanner, a backup agent) holding a side file: in use, not broken.
    return s == FileStatus::Failed && m_sideInUse ? FileStatus::InUse : s;
}

bool RecordFile::flushData()
{
    if (std::string err = durable::flushFile(handle(), m_name, true); !err.empty())
        return fail(std::move(err));
    return true;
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

bool RecordFile::insertRecord(std::int64_t n, std::string_view bytes)
{
    const std::int64_t total = count();
    if (total < 0)
        return false;
    if (n < 1 || n > total + 1 || bytes.size() != m_length)
        return fail("insertion of record " + std::to_string(n) + " refused");
    // The records from n on move one place towards the end before the new one is written over
    // the first of them: the copy comes first, as its source is what the new record changes.
    const auto length = static_cast<std::int64_t>(m_length);
    std::vector<Span> spans;
    if (n <= total)
        spans.push_back({n * length, {}, (n - 1) * length, (total - n + 1) * length});
    spans.push_back({(n - 1) * length, bytes});
    return rewriteSpans(spans, (total + 1) * length);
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
    if (!mayChange() || !makeWritable(m_journal))
        return false;
    // Written down whole and flushed while the header still says there is nothing to redo.
    JournalHeader header;
    if (!writeJournal(spans, finalSize, header))
        return false;
    // A journal counts only once its name is on disk: one this open made, and one an earlier
    // open made without ever committing through it (its name may still be only in the cache).
    if (m_journal.created() || m_generation == 0) {
        if (std::string err = recordIoFails(RecordIoStep::FolderFlush)
                                  ? "flush the folder of " + m_name.string() + ": injected failure"
                                  : durable::flushFolderOf(m_journal.name());
            !err.empty())
            return fail(err);
        m_journal.nameFlushed();
    }
    // The commit: from here on the change is decided.
    header.committed = true;
    header.identity = identity();
    header.generation = nextGeneration(m_generation);
    std::string err = recordIoFails(RecordIoStep::Commit) ? "commit the journal of " + m_name.string() + ": injected failure"
                                                          : m_journal.writeAt(0, encodeJournalHeader(header), true);
    if (err.empty())
        err = m_journal.flush(true);
    if (!err.empty()) {
        // Not surely committed, nor surely not: withdrawn if possible, else completed later.
        JournalHeader withdrawn;
        withdrawn.generation = m_generation;
        if (retireJournal(withdrawn, false))
            return fail(err);
        // Whether the commit reached the disk is not known: this open completes the change before
        // any other, and the next open does if the commit is there.
        m_unfinishedHeader = header;
        m_unfinished = Unfinished::Redo;
        return fail(err + " (the change may yet be completed when " + m_name.string() + " is next opened)");
    }
    m_generation = header.generation;
    (void)recordIoFails(RecordIoStep::Apply);
    if (!applySpans(spans, finalSize)) {
        m_unfinishedHeader = header;
        m_unfinished = Unfinished::Redo;
        return fail(m_error + " (the change will be completed when " + m_name.string() + " is next opened)");
    }
    // The file is new and flushed: a journal that cannot be retired now is only redone, to the
    // same result, by the next open, as long as nothing else changes the file first.
    if (recordIoFails(RecordIoStep::Retire) || !retireJournal(header, journalBytes(spans) >= spareJournalFrom())) {
        m_unfinishedHeader = header;
        m_unfinished = Unfinished::Retire;
    }
    return true;
}

// What a rewrite left undone is done first; otherwise the next open's redo would cut off or
// overwrite what this open changes meanwhile.
bool RecordFile::mayChange()
{
    if (m_unfinished == Unfinished::None)
        return true;
    const std::string undone = "the last change to " + m_name.string() + " will be completed when it is next opened";
    const bool done = m_unfinished == Unfinished::Redo ? redoJournal(m_unfinishedHeader)
                                                        : retireJournal(m_unfinishedHeader, true);
    if (!done)
        return fail(undone + "; nothing more is changed until then (" + m_error + ")");
    m_unfinished = Unfinished::None;
    return true;
}

std::int64_t RecordFile::journalBytes(const std::vector<Span>& spans)
{
    std::int64_t bytes = 0;
    for (const Span& s : spans)
        bytes += s.from < 0 ? static_cast<std::int64_t>(s.bytes.size()) : s.length;
    return bytes;
}

bool RecordFile::writeJournal(const std::vector<Span>& spans, std::int64_t finalSize, JournalHeader& header)
{
    std::string err;
    std::int64_t at = kJournalBodyAt;
    JournalWriter writer(finalSize, spans.size(), [&](std::string_view bytes) {
        err = m_journal.writeAt(at, bytes, true);
        if (err.empty())
            m_journal.startWriteback(at, static_cast<std::int64_t>(bytes.size()));
        at += static_cast<std::int64_t>(bytes.size());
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
    bool written = !readFailed && writer.finish();
    if (!written && !readFailed)
        fail(err.empty() ? "the journal of " + m_name.string() + " was not written as announced" : err);
    header.bodyLength = writer.written();
    header.bodyChecksum = writer.checksum();
    // What a longer journal left past this one goes, unless this one is large: then its space
    // is kept for the next (see recordjournal.h).
    std::int64_t size = 0;
    if (written && header.bodyLength < spareJournalFrom() && (err = m_journal.size(size)).empty() &&
        size > kJournalBodyAt + header.bodyLength)
        err = m_journal.truncate(kJournalBodyAt + header.bodyLength);
    if (written && err.empty())
        err = m_journal.flush(true);
    if (written && !err.empty())
        written = fail(err);
    // A disk that filled up gets its space back: the header still says there is nothing to redo.
    if (!written)
        (void)m_journal.truncate(kJournalBodyAt);
    return written;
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

} // namespace horavia
