/*
 * Carries out the store's operations directly on the fixed-length record files of one data folder.
 * Operations on the data first ask movedAway; those on single lists or entry files then open a
 * RecordFile local to the call, work on it and close it. Deleting and marking also ask the
 * caller's stillShown about the stored bytes before they write, and do so while the file is still
 * open. Error texts come from the RecordFile, so a failure met before the close has its text
 * copied first.
 */
#include "folderstore.h"

#include <algorithm>
#include <system_error>

#include "backup/backup.h"
#include "entryquery.h"
#include "records/readahead.h"
#include "records/records.h"
#include "serversettings.h"

namespace horavia::store {

namespace {

Status opened(FileStatus s, const RecordFile& f)
{
    if (s == FileStatus::InUse)
        return Status::inUse();
    return Status::failed(f.lastError());
}

// Takes the error text before closing, so that the close cannot replace it, and releases the file
// for the caller. `before` is the record count read earlier, or 0 when the count itself failed.
EntryChange changeFailed(RecordFile& f, std::int64_t before)
{
    EntryChange c{EntryChange::Outcome::Failed, f.lastError(), before, 0};
    f.close();
    return c;
}

EntryChange openFailed(FileStatus s, const RecordFile& f)
{
    if (s == FileStatus::InUse)
        return {EntryChange::Outcome::InUse, {}, 0, 0};
    return {EntryChange::Outcome::Failed, f.lastError(), 0, 0};
}

} // namespace

FolderStore::FolderStore(std::filesystem::path dataFolder) : m_folder(std::move(dataFolder)) {}

std::string FolderStore::describe() const
{
    return m_folder.string();
}

Status FolderStore::movedAway() const
{
    // One check a call: a machine that started before its office moved to a server must not go
    // on writing to files nobody reads any more.
    std::error_code ec;
    if (!std::filesystem::exists(m_folder / kServerSettingsFile, ec))
        return {};
    return Status::failed("The data of " + m_folder.string() +
                          " has been moved to a server. Close the program and start it again to use it.");
}

std::filesystem::path FolderStore::pathOf(const std::filesystem::path& file) const
{
    return file.is_absolute() ? file : m_folder / file;
}

Status FolderStore::readList(ListKind list, std::vector<std::string>& records)
{
    if (Status moved = movedAway(); !moved.ok())
        return moved;
    records.clear();
    RecordFile f(listRecordLength(list));
    if (const FileStatus s = f.open(pathOf(std::string(listFileName(list)))); s != FileStatus::Ok)
        return opened(s, f);
    const std::int64_t count = f.count();
    std::string bytes;
    // An empty list skips the read: with a count of 0 neither side of the test holds, and the call
    // succeeds with no records. A short read is a failure, so a list cut short is not passed off
    // as complete.
    if (count < 0 || (count > 0 && f.readRange(1, count, bytes) != count)) {
        Status failed = Status::failed(f.lastError());
        f.close();
        return failed;
    }
    const std::size_t length = f.recordLength();
    for (std::int64_t i = 0; i < count; ++i)
        records.push_back(bytes.substr(static_cast<std::size_t>(i) * length, length));
    if (!f.close())
        return Status::failed(f.lastError());
    return {};
}

Status FolderStore::appendListItem(ListKind list, const std::function<std::string(std::int64_t)>& make,
                                   std::int64_t& number)
{
    if (Status moved = movedAway(); !moved.ok())
        return moved;
    // Set before the file is opened, so a failed open or count leaves 0 and not a number from an
    // earlier call.
    number = 0;
    RecordFile f(listRecordLength(list));
    if (const FileStatus s = f.open(pathOf(std::string(listFileName(list)))); s != FileStatus::Ok)
        return opened(s, f);
    const std::int64_t count = f.count();
    if (count < 0) {
        Status failed = Status::failed(f.lastError());
        f.close();
        return failed;
    }
    // make is given the number the item is about to receive, so the record can be built around it:
    // with 12 items in the file it is called with 13.
    number = f.append(make(count + 1));
    // The item is on disk once append returns its number; a failing close cannot take it back.
    f.close();
    if (number <= 0)
        return Status::failed(f.lastError());
    return {};
}

Status FolderStore::rewriteListItem(ListKind list, std::int64_t number, std::string_view record)
{
    if (Status moved = movedAway(); !moved.ok())
        return moved;
    RecordFile f(listRecordLength(list));
    if (const FileStatus s = f.open(pathOf(std::string(listFileName(list)))); s != FileStatus::Ok)
        return opened(s, f);
    const std::int64_t count = f.count();
    // The range test comes first, so write is not reached with a number outside the file. A failed
    // count is negative, which every number from 1 up exceeds; the count >= 0 test below then
    // picks the file's own error over "no item".
    if (number < 1 || number > count || !f.write(number, record)) {
        Status failed =
            Status::failed(count >= 0 && (number < 1 || number > count) ? "no item " + std::to_string(number)
                                                                        : f.lastError());
        f.close();
        return failed;
    }
    if (!f.close())
        return Status::failed(f.lastError());
    return {};
}

Status FolderStore::countEntries(const std::filesystem::path& file, std::int64_t& count)
{
    if (Status moved = movedAway(); !moved.ok())
        return moved;
    RecordFile f(EntryRecord::kLength);
    if (const FileStatus s = f.open(pathOf(file)); s != FileStatus::Ok)
        return opened(s, f);
    count = f.count();
    const bool closed = f.close();
    if (count < 0 || !closed)
        return Status::failed(f.lastError());
    return {};
}

Status FolderStore::postEntries(const std::filesystem::path& file, std::string_view records, std::int64_t& first)
{
    if (Status moved = movedAway(); !moved.ok())
        return moved;
    first = 0;
    RecordFile f(EntryRecord::kLength);
    if (const FileStatus s = f.open(pathOf(file)); s != FileStatus::Ok)
        return opened(s, f);
    first = f.append(records);
    // Posted once append returns: a failing close cannot take the lines back.
    f.close();
    if (first <= 0)
        return Status::failed(f.lastError());
    return {};
}

Status FolderStore::scanEntries(const std::filesystem::path& file, const EntryQuery& query, const EntryVisitor& visit,
                                const CountObserver& counted)
{
    if (Status moved = movedAway(); !moved.ok())
        return moved;
    RecordFile f(EntryRecord::kLength);
    if (const FileStatus s = f.open(pathOf(file)); s != FileStatus::Ok)
        return opened(s, f);
    std::int64_t total = f.count();
    if (total < 0) {
        Status failed = Status::failed(f.lastError());
        f.close();
        return failed;
    }
    // Told before upToRecord cuts the total, so the observer hears how many records the file
    // holds, not how many will be scanned.
    if (counted)
        counted(total);
    if (query.upToRecord > 0)
        total = std::min(total, query.upToRecord);
    std::int64_t number = 0;
    bool stopped = false;
    bool readFailed = false;
    {
        // The read-ahead works on f, so it has a scope of its own and is destroyed before f is
        // closed.
        BlockReadAhead blocks(f, total, kReadAheadRecords);
        std::string_view block;
        while (!stopped && blocks.next(block)) {
            for (std::size_t off = 0; off < block.size(); off += EntryRecord::kLength) {
                const char* e = block.data() + off;
                // Counts the records the query drops as well: the number is the position in the
                // file, starting at 1, not the position among the kept ones.
                ++number;
                if (queryKeeps(query, number, e) && !visit(number, e)) {
                    stopped = true;
                    break;
                }
            }
        }
        // A scan the visitor ended early is a success, so a read failure matters only when the
        // scan was not stopped.
        readFailed = !stopped && blocks.failed();
    }
    if (readFailed) {
        Status failed = Status::failed(f.lastError().empty() ? "the entry file could not be read to its end"
                                                             : f.lastError());
        f.close();
        return failed;
    }
    if (!f.close())
        return Status::failed(f.lastError());
    return {};
}

Status FolderStore::readEntry(const std::filesystem::path& file, std::int64_t number, std::string& record)
{
    if (Status moved = movedAway(); !moved.ok())
        return moved;
    RecordFile f(EntryRecord::kLength);
    if (const FileStatus s = f.open(pathOf(file)); s != FileStatus::Ok)
        return opened(s, f);
    const bool read = f.read(number, record);
    // Copied here because the close comes before the result is judged. A read that fails without
    // an error text is reported as a missing record.
    std::string why = f.lastError();
    if (!read && why.empty())
        why = "no record " + std::to_string(number);
    const bool closed = f.close();
    if (!read)
        return Status::failed(why);
    if (!closed)
        return Status::failed(f.lastError());
    return {};
}

EntryChange FolderStore::deleteEntry(const std::filesystem::path& file, std::int64_t number,
                                     const RecordCheck& stillShown)
{
    if (Status moved = movedAway(); !moved.ok())
        return {EntryChange::Outcome::Failed, moved.error, 0, 0};
    // Held from the check until the file is rewritten: no other machine reads, appends or
    // deletes in between.
    RecordFile f(EntryRecord::kLength);
    if (const FileStatus s = f.open(pathOf(file)); s != FileStatus::Ok)
        return openFailed(s, f);
    const std::int64_t count = f.count();
    if (count < 0)
        return changeFailed(f, 0);
    std::string bytes;
    // A number outside the file is Stale, not Failed: what the caller shows no longer matches the
    // file, and it gets back the current count and the number concerned.
    if (number < 1 || number > count) {
        f.close();
        return {EntryChange::Outcome::Stale, {}, count, number};
    }
    if (!f.read(number, bytes))
        return changeFailed(f, count);
    // Only one record is checked, so its position is 0; markEntries passes the position in its
    // list instead. A refusal leaves the file unchanged.
    if (!stillShown(0, bytes.data())) {
        f.close();
        return {EntryChange::Outcome::Stale, {}, count, number};
    }
    if (!f.removeRecord(number))
        return changeFailed(f, count);
    EntryChange done{EntryChange::Outcome::Done, {}, count, 0};
    // The record is gone once the rewrite returns; a failing close is told, not undone.
    if (!f.close())
        done.error = f.lastError();
    return done;
}

EntryChange FolderStore::markEntries(const std::filesystem::path& file, const std::vector<std::int64_t>& numbers,
                                     const RecordCheck& stillShown)
{
    if (Status moved = movedAway(); !moved.ok())
        return {EntryChange::Outcome::Failed, moved.error, 0, 0};
    RecordFile f(EntryRecord::kLength);
    if (const FileStatus s = f.open(pathOf(file)); s != FileStatus::Ok)
        return openFailed(s, f);
    const std::int64_t count = f.count();
    if (count < 0)
        return changeFailed(f, 0);
    // Every listed record is checked before any is written: a half-done marking would be
    // worse than none.
    std::vector<RecordPatch> patches;
    patches.reserve(numbers.size());
    std::string bytes;
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        const std::int64_t n = numbers[i];
        // Only numbers within the file are read. One outside it goes on to the Stale answer below,
        // where the repeated range test keeps stillShown from being asked about bytes left from
        // the previous record.
        if (n >= 1 && n <= count && !f.read(n, bytes))
            return changeFailed(f, count);
        if (n < 1 || n > count || !stillShown(i, bytes.data())) {
            f.close();
            return {EntryChange::Outcome::Stale, {}, count, n};
        }
        // Record numbers start at 1 and offsets at 0: with entries of 230 bytes, record 3 begins
        // at 2 * 230 = 460, and the offset of Marked is added to that.
        const std::int64_t at = (n - 1) * static_cast<std::int64_t>(EntryRecord::kLength);
        // The length is given because the text contains a zero byte, where a conversion from a
        // plain literal would end. The two bytes are the number 1, low byte first, the value
        // queryKeeps tests for under skipMarked.
        patches.push_back({at + static_cast<std::int64_t>(entryoffset::Marked), std::string("\x01\x00", 2)});
    }
    // Only the two bytes of each Marked field change, all in one rewrite through the journal.
    const std::int64_t size = f.byteSize();
    if (size < 0 || !f.rewrite(patches, size))
        return changeFailed(f, count);
    EntryChange done{EntryChange::Outcome::Done, {}, count, 0};
    if (!f.close())
        done.error = f.lastError();
    return done;
}

RebuildOutcome FolderStore::rebuildLists()
{
    if (!movedAway().ok()) {
        RebuildOutcome moved;
        moved.entryFile = FileStatus::Failed;
        return moved;
    }
    return RebuildListFiles(m_folder);
}

ZipResult FolderStore::backup(const std::filesystem::path& archive)
{
    // The answer is a bare ZipResult, so the text from movedAway is not passed on. A moved folder
    // counts as an unreadable source here and as a failed write in restore, where the folder is
    // the target.
    if (!movedAway().ok())
        return ZipResult::SourceUnreadable;
    return BackupDataFiles(archive, m_folder);
}

ZipResult FolderStore::restore(const std::filesystem::path& archive)
{
    if (!movedAway().ok())
        return ZipResult::WriteFailed;
    return RestoreDataFiles(archive, m_folder);
}

Status FolderStore::entryFiles(std::vector<std::string>& names)
{
    if (Status moved = movedAway(); !moved.ok())
        return moved;
    names.clear();
    std::error_code ec;
    // Given ec, the iterator's constructor and increment report trouble there instead of throwing;
    // an error ends the loop and becomes a failed Status below.
    for (std::filesystem::directory_iterator it(m_folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (MatchesPattern(name, "*.hvt") && it->is_regular_file(ec))
            names.push_back(name);
    }
    if (ec)
        return Status::failed(m_folder.string() + ": " + ec.message());
    // A directory_iterator promises no order, so the names are sorted to give the same list for
    // the same files.
    std::sort(names.begin(), names.end());
    return {};
}

} // namespace horavia::store
