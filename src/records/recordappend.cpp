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
// disk takes several flushes given together in about the time of one. Each job makes system
// calls on handles of its own; the fault seam takes its asks one at a time.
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

// A folder in which extendEach made names (files or notes) that must reach the disk. A name
// made after the folder was flushed makes it pending again: a flush made early for one file
// does not cover a note created afterwards.
struct NewNames {
    std::filesystem::path folder;
    std::filesystem::path member; // a file in it, to name it by
    bool pending = false;
    std::string error; // why the last flush failed
};

std::size_t folderOf(std::vector<NewNames>& folders, const std::filesystem::path& file)
{
    const std::filesystem::path folder = file.parent_path();
    auto found = std::find_if(folders.begin(), folders.end(), [&](const NewNames& f) { return f.folder == folder; });
    if (found == folders.end()) {
        folders.push_back({folder, file, false, {}});
        found = folders.end() - 1;
    }
    found->pending = true;
    return static_cast<std::size_t>(found - folders.begin());
}

void flushPending(NewNames& folder)
{
    if (!folder.pending)
        return;
    folder.error = durable::flushFolderOf(folder.member);
    folder.pending = false;
}

constexpr std::size_t kNone = ~std::size_t{0};

} // namespace

std::int64_t RecordFile::append(std::string_view bytes)
{
    m_stateUnknown = false;
    AppendStep step;
    if (!writeAppendNote(bytes, step))
        return 0;
    std::string err = m_note.flush(false);
    // A new note counts only once its name is on disk too, and so does one an earlier open
    // made without ever writing through it.
    if (err.empty() && (m_note.created() || !m_noteNamed)) {
        err = durable::flushFolderOf(m_note.name());
        if (err.empty()) {
            m_note.nameFlushed();
            m_noteNamed = true;
        }
    }
    if (!err.empty())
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
    for (Extension& e : files) {
        if (e.status != FileStatus::Ok)
            continue;
        e.status = e.file->lockAndRecover();
        if (e.status == FileStatus::Failed && e.file->m_sideInUse)
            e.status = FileStatus::InUse;
    }
    // A new file that someone else got first may be posted to at once: its folder is flushed
    // now, as open() would have flushed it before anyone could get the file.
    for (std::size_t i = 0; i < n; ++i)
        if (fileFolder[i] != kNone && files[i].status != FileStatus::Ok)
            flushPending(folders[fileFolder[i]]);

    // What each file is to gain, and its note written down.
    std::vector<std::string> bytes(n);
    std::vector<AppendStep> steps(n);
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
        going[i] = file.writeAppendNote(bytes[i], steps[i]);
        if (!going[i])
            files[i].status = FileStatus::Failed;
        else if (file.m_note.created() || !file.m_noteNamed)
            noteFolder[i] = folderOf(folders, file.m_note.name());
    }

    // Before any file grows: the new names and every note flushed, at once.
    std::vector<std::string> noteError(n);
    std::vector<std::function<void()>> jobs;
    for (NewNames& folder : folders)
        if (folder.pending)
            jobs.emplace_back([&folder] { flushPending(folder); });
    for (std::size_t i = 0; i < n; ++i)
        if (going[i])
            jobs.emplace_back([&files, &noteError, i] { noteError[i] = files[i].file->m_note.flush(false); });
    runTogether(jobs);
    for (std::size_t i = 0; i < n; ++i) {
        std::string err;
        if (going[i]) {
            err = std::move(noteError[i]);
            if (err.empty() && noteFolder[i] != kNone)
                err = folders[noteFolder[i]].error;
            if (err.empty()) {
                files[i].file->m_note.nameFlushed();
                files[i].file->m_noteNamed = true;
            }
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
        written[i] = file.writeAt(steps[i].before, bytes[i]);
        if (written[i])
            jobs.emplace_back([&file, &synced, i] { synced[i] = file.flushData(); });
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

bool RecordFile::writeAppendNote(std::string_view bytes, AppendStep& step)
{
    if (!isOpen())
        return fail("append: the file is not open");
    if (!mayChange())
        return false;
    const std::int64_t total = count();
    if (total < 0)
        return false; // never a guessed position
    if (bytes.empty() || bytes.size() % m_length != 0)
        return fail("append of " + std::to_string(bytes.size()) + " bytes refused");
    if (!mayWrite(total + 1, bytes.substr(0, m_length)))
        return false;
    step.total = total;
    step.before = total * static_cast<std::int64_t>(m_length);
    if (recordIoFails(RecordIoStep::Intent))
        return fail("write " + m_note.name().string() + ": injected failure");
    if (!makeWritable(m_note))
        return false;
    // The bytes just before the line, so that a file copied back over this one is not judged by this note.
    std::string context(static_cast<std::size_t>(std::min(step.before, kIntentContext)), '\0');
    if (!readAt(step.before - static_cast<std::int64_t>(context.size()), context.data(), context.size()))
        return false;
    AppendIntent intent;
    intent.before = step.before;
    intent.length = static_cast<std::int64_t>(bytes.size());
    intent.checksum = checksumOf(bytes);
    intent.context = checksumOf(context);
    intent.identity = identity();
    intent.generation = m_generation;
    const std::string note = encodeAppendIntent(intent);
    std::int64_t size = 0;
    std::string err = m_note.size(size);
    if (err.empty() && size != static_cast<std::int64_t>(note.size()))
        err = m_note.truncate(static_cast<std::int64_t>(note.size()));
    if (err.empty())
        err = m_note.writeAt(0, note, false);
    if (!err.empty())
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

} // namespace horavia
