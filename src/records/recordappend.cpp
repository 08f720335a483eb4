// Appending a line: settled while the lock is held, so that once append() returns the line is
// on disk or certainly absent, even after a power cut (see recordjournal.h for the note
// written beside the file first). extendEach settles the appends of several files together.
#include "recordfault.h"
#include "recordfile.h"

#include <algorithm>
#include <system_error>
#include <thread>

namespace horavia {
namespace {

// Runs the jobs at once, the first on this thread and each other on a thread of its own: a
// disk takes several flushes given together in about the time of one. A job other than the
// first only makes system calls on handles of its own; the fault seam is asked on this
// thread, before.
void runTogether(const std::vector<std::function<void()>>& jobs)
{
    std::vector<std::thread> helpers;
    helpers.reserve(jobs.size());
    for (std::size_t i = 1; i < jobs.size(); ++i) {
        try {
            helpers.emplace_back(jobs[i]);
        } catch (const std::system_error&) {
            jobs[i](); // no thread to be had: in turn
        }
    }
    if (!jobs.empty())
        jobs[0]();
    for (std::thread& helper : helpers)
        helper.join();
}

// A folder in which extendEach made names (files or notes) that must reach the disk.
struct NewNames {
    std::filesystem::path folder;
    std::filesystem::path member; // a file in it, to name it by
    bool flushed = false;
    std::string error; // why the flush failed
};

std::size_t folderOf(std::vector<NewNames>& folders, const std::filesystem::path& file)
{
    const std::filesystem::path folder = file.parent_path();
    const auto found = std::find_if(folders.begin(), folders.end(), [&](const NewNames& f) { return f.folder == folder; });
    if (found != folders.end())
        return static_cast<std::size_t>(found - folders.begin());
    folders.push_back({folder, file, false, {}});
    return folders.size() - 1;
}

void flushOnce(NewNames& folder)
{
    if (!folder.flushed)
        folder.error = sidefile::flushFolderOf(folder.member);
    folder.flushed = true;
}

constexpr std::size_t kNone = ~std::size_t{0};

} // namespace

std::int64_t RecordFile::append(std::string_view bytes)
{
    m_stateUnknown = false;
    AppendStep step;
    sidefile::InPlaceWrite note;
    if (!writeAppendNote(bytes, step, note))
        return 0;
    // A new note counts only once its name is on disk too.
    if (std::string err = note.finish(); !err.empty())
        return fail(std::move(err)), 0; // the file itself is untouched
    return writeAppended(bytes, step);
}

void RecordFile::extendEach(std::vector<Extension>& files, const ExtensionDecision& decide)
{
    const std::size_t n = files.size();
    std::vector<NewNames> folders;
    std::vector<std::size_t> fileFolder(n, kNone);
    for (std::size_t i = 0; i < n; ++i) {
        bool created = false;
        files[i].first = 0;
        files[i].status = files[i].file->openHandle(files[i].name, created);
        if (created)
            fileFolder[i] = folderOf(folders, files[i].name);
    }
    for (Extension& e : files)
        if (e.status == FileStatus::Ok)
            e.status = e.file->lockAndRecover();
    // A new file that someone else got first may be posted to at once: its folder is flushed
    // now, as open() would have flushed it before anyone could get the file.
    for (std::size_t i = 0; i < n; ++i)
        if (fileFolder[i] != kNone && files[i].status != FileStatus::Ok)
            flushOnce(folders[fileFolder[i]]);

    // What each file is to gain, and its note written down.
    std::vector<std::string> bytes(n);
    std::vector<AppendStep> steps(n);
    std::vector<sidefile::InPlaceWrite> notes(n);
    std::vector<std::size_t> noteFolder(n, kNone);
    std::vector<char> going(n, 0);
    for (std::size_t i = 0; i < n; ++i) {
        if (files[i].status != FileStatus::Ok)
            continue;
        std::optional<std::string> decided = decide(i);
        if (!decided) {
            files[i].status = FileStatus::Failed;
            continue;
        }
        bytes[i] = std::move(*decided);
        RecordFile& file = *files[i].file;
        file.m_stateUnknown = false;
        if (bytes[i].empty())
            continue;
        going[i] = file.writeAppendNote(bytes[i], steps[i], notes[i]);
        if (!going[i])
            files[i].status = FileStatus::Failed;
        else if (notes[i].created())
            noteFolder[i] = folderOf(folders, appendIntentNameFor(file.m_name));
    }

    // Before any file grows: the new names and every note flushed, at once.
    std::vector<std::string> noteError(n);
    std::vector<std::function<void()>> jobs;
    if (std::any_of(folders.begin(), folders.end(), [](const NewNames& f) { return !f.flushed; }))
        jobs.emplace_back([&folders] { // first, so on this thread: it asks the seam
            for (NewNames& folder : folders)
                flushOnce(folder);
        });
    for (std::size_t i = 0; i < n; ++i)
        if (going[i])
            jobs.emplace_back([&notes, &noteError, i] { noteError[i] = notes[i].flush(); });
    runTogether(jobs);
    for (std::size_t i = 0; i < n; ++i) {
        std::string err;
        if (going[i]) {
            err = std::move(noteError[i]);
            if (std::string closed = notes[i].close(); err.empty())
                err = std::move(closed);
            if (err.empty() && noteFolder[i] != kNone)
                err = folders[noteFolder[i]].error;
        }
        // A new file whose name may not be on disk takes nothing.
        if (err.empty() && fileFolder[i] != kNone && files[i].status == FileStatus::Ok)
            err = folders[fileFolder[i]].error;
        if (!err.empty()) {
            files[i].file->fail(std::move(err)); // the file itself is untouched
            files[i].status = FileStatus::Failed;
            going[i] = 0;
        }
    }

    // Each file's records written, then flushed at once; a file that fails is cut back.
    std::vector<char> written(n, 0), synced(n, 0);
    jobs.clear();
    for (std::size_t i = 0; i < n; ++i) {
        if (!going[i])
            continue;
        RecordFile& file = *files[i].file;
        written[i] = file.writeAt(steps[i].before, bytes[i]) && file.askFlush();
        if (written[i])
            jobs.emplace_back([&file, &synced, i] { synced[i] = file.syncData(); });
    }
    runTogether(jobs);
    for (std::size_t i = 0; i < n; ++i) {
        if (!going[i])
            continue;
        if (written[i] && synced[i]) {
            files[i].first = steps[i].total + 1;
        } else {
            files[i].file->takeBackAppend(steps[i]);
            files[i].status = FileStatus::Failed;
        }
    }
    // A write error a network share reports only at close fails the file too.
    for (Extension& e : files)
        if (e.file->isOpen() && !e.file->close() && e.status == FileStatus::Ok)
            e.status = FileStatus::Failed;
}

bool RecordFile::writeAppendNote(std::string_view bytes, AppendStep& step, sidefile::InPlaceWrite& note)
{
    const std::int64_t total = count();
    if (total < 0)
        return false; // never a guessed position
    if (bytes.empty() || bytes.size() % m_length != 0)
        return fail("append of " + std::to_string(bytes.size()) + " bytes refused");
    if (!mayWrite(total + 1, bytes.substr(0, m_length)))
        return false;
    step.total = total;
    step.before = total * static_cast<std::int64_t>(m_length);
    const std::filesystem::path intent = appendIntentNameFor(m_name);
    if (recordIoFails(RecordIoStep::Intent))
        return fail("write " + intent.string() + ": injected failure");
    const AppendIntent written{step.before, static_cast<std::int64_t>(bytes.size()), checksumOf(bytes)};
    if (std::string err = note.write(intent, m_name, encodeAppendIntent(written)); !err.empty())
        return fail(std::move(err)); // the file itself is untouched
    return true;
}

std::int64_t RecordFile::writeAppended(std::string_view bytes, const AppendStep& step)
{
    // The note stays: it now describes a line that is whole on disk (or, once taken back,
    // absent), which every open leaves as it is.
    if (writeAt(step.before, bytes) && flushData())
        return step.total + 1;
    return takeBackAppend(step);
}

std::int64_t RecordFile::takeBackAppend(const AppendStep& step)
{
    // Taken back, so the line is certainly absent and a retry cannot post it twice.
    const std::string error = m_error;
    if (truncateTo(step.before) && flushData())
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
