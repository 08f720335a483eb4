/*
 * Keeps a copy of an entry record in a second file beside the entry file before deleting it, lists
 * those copies, and puts one back at its old place. Each change touches two files, so a phase is
 * stored with the copy first: a deletion appends it as Deleting, removes the record, then rewrites
 * the copy as Kept; a put-back rewrites it as PuttingBack, inserts the record, then removes the
 * copy. Deleting, listing and putting back first run settleKeptLines, which reads the entry file
 * to decide how a half-done change ended. The entry file is opened before the deleted-lines file,
 * and records count from 1 in both.
 */
#include "deletedlines.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <tuple>

#include "records/recordjournal.h"

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace horavia {
namespace {

constexpr char kMagic[4] = {'H', 'V', 'D', 'L'};
// decodeKeptLine refuses a record with another version, so changing this number makes the copies
// already stored unreadable, and listKeptLines then only counts them.
constexpr std::uint16_t kVersion = 1;
constexpr std::size_t kLine = EntryRecord::kLength;

// Where the fields lie in a record.
namespace at {
constexpr std::size_t Magic = 0;
constexpr std::size_t Version = 4;
constexpr std::size_t Phase = 6;
constexpr std::size_t Date = 8;  // yyyymmdd
constexpr std::size_t Time = 12; // hhmmss
constexpr std::size_t RecordNumber = 16;
constexpr std::size_t PutBackAt = 24;
constexpr std::size_t Flags = 32; // 1: a record before, 2: a record after
constexpr std::size_t MachineLength = 34;
constexpr std::size_t Machine = 36;
constexpr std::size_t Line = 128;
constexpr std::size_t Before = Line + kLine;
constexpr std::size_t Follower = Before + kLine;
constexpr std::size_t Checksum = kKeptLineLength - 8;
} // namespace at
// The machine name must end before the line, and the last neighbour before the checksum; a wider
// name or a longer entry record stops the build here instead of overlapping fields.
static_assert(at::Machine + kMachineWidth <= at::Line);
static_assert(at::Follower + kLine <= at::Checksum);

// Writes lowest byte first on whatever machine this runs: a 16-bit 0x0102 is stored as 02 01.
// Going through the unsigned type keeps the shifts well defined for negative values.
template <typename T> void put(std::string& out, std::size_t offset, T value)
{
    using U = std::make_unsigned_t<T>;
    auto u = static_cast<U>(value);
    for (std::size_t k = 0; k < sizeof u; ++k)
        out[offset + k] = static_cast<char>((u >> (8 * k)) & 0xff);
}

template <typename T> T get(std::string_view in, std::size_t offset)
{
    return storedLittleEndian<T>(in.data() + offset);
}

// A name cut to the width without splitting a character.
std::string cutUtf8(std::string text, std::size_t width)
{
    // With a width of 4, "abcé" (5 bytes, é taking two) starts with the cut at 4, which is the
    // second byte of é; the loop steps back to 3 and "abc" remains.
    if (text.size() <= width)
        return text;
    std::size_t cut = width;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xc0) == 0x80)
        --cut;
    text.resize(cut);
    return text;
}

bool isPending(KeptPhase phase)
{
    return phase == KeptPhase::Deleting || phase == KeptPhase::PuttingBack;
}

// Record n of the entry file, or nothing outside 1..count.
std::optional<std::string> recordAt(const RecordFile& entry, std::int64_t n, std::int64_t count, bool& failed)
{
    // Asking for n - 1 at the first record or n + 1 at the last gives nothing, which is how a
    // missing neighbour is recorded. A failed read also gives nothing, so callers must look at the
    // flag as well; it is only ever set here, so one flag can cover several reads.
    if (n < 1 || n > count)
        return std::nullopt;
    std::string bytes;
    if (!entry.read(n, bytes)) {
        failed = true;
        return std::nullopt;
    }
    return bytes;
}

// Two absent records match, so being first or last in the file counts as part of a line's place.
bool matches(const std::optional<std::string>& found, const std::optional<std::string>& wanted)
{
    return found.has_value() == wanted.has_value() && (!found || sameLine(*found, *wanted));
}

// Whether a half-done deletion or put-back left the line in the entry file (see the table in
// the header).
bool lineInEntryFile(const KeptLine& kept, const RecordFile& entry, std::int64_t count, bool& failed)
{
    if (kept.phase == KeptPhase::PuttingBack) {
        const auto there = recordAt(entry, kept.putBackAt, count, failed);
        return there && sameLine(*there, kept.line);
    }
    // The neighbours are compared because a duplicate could pass for the line. If records 5 and 6
    // are alike and 5 has been removed, record 5 still looks like the line, but record 6 is now
    // the old 7 and has to equal the kept follower. The result means nothing when the failed flag
    // was set.
    const std::int64_t n = kept.recordNumber;
    const auto line = recordAt(entry, n, count, failed);
    if (!line || !sameLine(*line, kept.line))
        return false;
    return matches(recordAt(entry, n - 1, count, failed), kept.before) &&
           matches(recordAt(entry, n + 1, count, failed), kept.follower);
}

// Every record of the deleted-lines file, read in one go.
bool readKept(const RecordFile& deleted, std::string& bytes, std::string& error)
{
    const std::int64_t total = deleted.count();
    // Getting fewer records than counted is a failure too, so nobody works on part of the file.
    if (total < 0 || (total > 0 && deleted.readRange(1, total, bytes) != total)) {
        error = deleted.lastError();
        return false;
    }
    // The range is not read for an empty file, so the buffer must be emptied by hand.
    // settleKeptLines reuses it: after removing the last record, the old bytes would otherwise
    // show the same half-done line again.
    if (total == 0)
        bytes.clear();
    return true;
}

// The view points into the buffer and lasts only until that buffer is next read into or changed.
// Here k counts from 0, while the file's record numbers count from 1.
std::string_view keptRecord(const std::string& bytes, std::size_t k)
{
    return std::string_view(bytes).substr(k * kKeptLineLength, kKeptLineLength);
}

// Settles every half-done kept line against the entry file as it now is; both files are held.
bool settleKeptLines(const RecordFile& entry, RecordFile& deleted, std::string& error)
{
    const std::int64_t count = entry.count();
    if (count < 0) {
        error = entry.lastError();
        return false;
    }
    // Half-done ones are rare (a stop between two files' changes): the file is read again after each.
    std::string bytes;
    // Each round settles the first half-done line, either removing it or making it Kept, so the
    // number left falls by one and the loop ends. Reading again is needed because a removal shifts
    // the numbers of later records.
    for (;;) {
        if (!readKept(deleted, bytes, error))
            return false;
        std::int64_t slot = 0;
        KeptLine kept;
        // The search stops as soon as a slot is set, so the decoded line still belongs to that
        // slot afterwards. Records that cannot be decoded are passed over and stay in the file.
        for (std::size_t k = 0; slot == 0 && k < bytes.size() / kKeptLineLength; ++k)
            if (decodeKeptLine(keptRecord(bytes, k), kept) && isPending(kept.phase))
                slot = static_cast<std::int64_t>(k) + 1;
        if (slot == 0)
            return true;
        bool failed = false;
        const bool inFile = lineInEntryFile(kept, entry, count, failed);
        // This must come before the copy is touched: after a failed read the answer may be wrong,
        // and acting on it could drop the only copy.
        if (failed) {
            error = entry.lastError();
            return false;
        }
        // In the entry file: the kept copy goes. Out of it: the line stays kept.
        kept.phase = KeptPhase::Kept;
        kept.putBackAt = 0;
        if (!(inFile ? deleted.removeRecord(slot) : deleted.write(slot, encodeKeptLine(kept)))) {
            error = deleted.lastError();
            return false;
        }
    }
}

// The entry file, then its deleted-lines file, opened and held, settled.
struct HeldPair {
    RecordFile entry{EntryRecord::kLength};
    RecordFile deleted{kKeptLineLength};
    FileStatus status = FileStatus::Ok;
    std::string error;
    fs::path file; // which of the two could not be opened

    // When the second file cannot be opened, the first is let go at once. When only settling
    // fails, both stay open and the file path stays empty, so users of the pair call close()
    // whatever the status.
    explicit HeldPair(const fs::path& entryFile)
    {
        status = entry.open(entryFile);
        if (status != FileStatus::Ok) {
            error = entry.lastError();
            file = entryFile;
            return;
        }
        status = deleted.open(deletedLinesFileFor(entryFile));
        if (status != FileStatus::Ok) {
            error = deleted.lastError();
            file = deletedLinesFileFor(entryFile);
            entry.close();
            return;
        }
        if (!settleKeptLines(entry, deleted, error))
            status = FileStatus::Failed;
    }
    // Both let go; false (with the reason) when a close reports a failure.
    bool close()
    {
        // Both closes are carried out even if the first fails, and an error already noted is not
        // overwritten, so the earliest reason is the one reported.
        const bool keptClosed = deleted.close();
        if (!keptClosed && error.empty())
            error = deleted.lastError();
        const bool entryClosed = entry.close();
        if (!entryClosed && error.empty())
            error = entry.lastError();
        return keptClosed && entryClosed;
    }
};

} // namespace

// The result lies in the entry file's own folder: "hours.hvt" and "hours.HVT" both give
// "hours-deleted.dat". Another extension is kept in the name, so "hours.old" gives
// "hours.old-deleted.dat". Setting bit 0x20 turns an ASCII capital into its small letter.
fs::path deletedLinesFileFor(const fs::path& entryFile)
{
    const fs::path name = entryFile.filename();
    const std::u8string ext = name.extension().u8string();
    // Files copied from other machines may carry an upper-case extension.
    const bool entryExtension = ext.size() == 4 && ext[0] == u8'.' && (ext[1] | 0x20) == u8'h' &&
                                (ext[2] | 0x20) == u8'v' && (ext[3] | 0x20) == u8't';
    fs::path kept = entryExtension ? name.stem() : name;
    kept += "-deleted.dat";
    return entryFile.parent_path() / kept;
}

std::string thisMachineName()
{
#ifdef _WIN32
    wchar_t name[MAX_COMPUTERNAME_LENGTH + 1] = {};
    DWORD size = MAX_COMPUTERNAME_LENGTH + 1;
    if (!GetComputerNameW(name, &size))
        return "unknown";
    const std::u8string utf8 = fs::path(std::wstring(name, size)).u8string();
    return std::string(utf8.begin(), utf8.end());
#else
    std::array<char, 256> name{};
    // One byte less than the array is offered, so the last zero stays and the name is terminated
    // even if the system cuts it short.
    if (gethostname(name.data(), name.size() - 1) != 0)
        return "unknown";
    return std::string(name.data());
#endif
}

DeletionStamp stampNow(const Clock& clock)
{
    return {clock.now(), thisMachineName()};
}

// The record starts as zeros and unused room stays zero, so equal kept lines give identical bytes.
// putBackKeptLine depends on this when it looks for a line by its whole record.
std::string encodeKeptLine(const KeptLine& kept)
{
    std::string out(kKeptLineLength, '\0');
    std::memcpy(out.data() + at::Magic, kMagic, sizeof kMagic);
    put<std::uint16_t>(out, at::Version, kVersion);
    put<std::uint16_t>(out, at::Phase, static_cast<std::uint16_t>(kept.phase));
    const Date& d = kept.deletedAt.date;
    // Decimal packing: 9 March 2024 becomes 20240309, and 14:05:07 becomes 140507.
    put<std::int32_t>(out, at::Date, d.year * 10000 + d.month * 100 + d.day);
    put<std::int32_t>(out, at::Time, kept.deletedAt.hour * 10000 + kept.deletedAt.minute * 100 + kept.deletedAt.second);
    put<std::int64_t>(out, at::RecordNumber, kept.recordNumber);
    put<std::int64_t>(out, at::PutBackAt, kept.putBackAt);
    // The flags tell an absent neighbour from one whose bytes happen to be zero.
    put<std::uint16_t>(out, at::Flags, static_cast<std::uint16_t>((kept.before ? 1 : 0) | (kept.follower ? 2 : 0)));
    const std::string machine = cutUtf8(kept.machine, kMachineWidth);
    put<std::uint16_t>(out, at::MachineLength, static_cast<std::uint16_t>(machine.size()));
    out.replace(at::Machine, machine.size(), machine);
    // The bytes are cut or zero-filled to exactly one entry length; a replacement of another
    // length would shift the fields behind it.
    const auto line = [&out](std::size_t offset, const std::string& bytes) {
        out.replace(offset, kLine, bytes.substr(0, kLine) + std::string(kLine - std::min(kLine, bytes.size()), '\0'));
    };
    line(at::Line, kept.line);
    if (kept.before)
        line(at::Before, *kept.before);
    if (kept.follower)
        line(at::Follower, *kept.follower);
    // Has to be written last, since it covers the bytes of every field before it.
    put<std::uint64_t>(out, at::Checksum, checksumOf(std::string_view(out).substr(0, at::Checksum)));
    return out;
}

// The checks come before the first assignment, so a refused record leaves the output as it was.
bool decodeKeptLine(std::string_view bytes, KeptLine& out)
{
    if (bytes.size() < kKeptLineLength || std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0 ||
        get<std::uint16_t>(bytes, at::Version) != kVersion ||
        get<std::uint64_t>(bytes, at::Checksum) != checksumOf(bytes.substr(0, at::Checksum)))
        return false;
    const auto phase = get<std::uint16_t>(bytes, at::Phase);
    const auto machineLength = get<std::uint16_t>(bytes, at::MachineLength);
    if (phase < 1 || phase > 3 || machineLength > kMachineWidth)
        return false;
    out.phase = static_cast<KeptPhase>(phase);
    const auto date = get<std::int32_t>(bytes, at::Date);
    const auto time = get<std::int32_t>(bytes, at::Time);
    // Undoes the decimal packing: 20240309 / 10000 is 2024, 20240309 / 100 % 100 is 3, and
    // 20240309 % 100 is 9.
    out.deletedAt = {Date{date / 10000, date / 100 % 100, date % 100}, time / 10000, time / 100 % 100, time % 100};
    out.recordNumber = get<std::int64_t>(bytes, at::RecordNumber);
    out.putBackAt = get<std::int64_t>(bytes, at::PutBackAt);
    out.machine = std::string(bytes.substr(at::Machine, machineLength));
    const auto flags = get<std::uint16_t>(bytes, at::Flags);
    out.line = std::string(bytes.substr(at::Line, kLine));
    out.before = flags & 1 ? std::optional<std::string>(bytes.substr(at::Before, kLine)) : std::nullopt;
    out.follower = flags & 2 ? std::optional<std::string>(bytes.substr(at::Follower, kLine)) : std::nullopt;
    return true;
}

// Compares one entry length but leaves out the two bytes of the mark, so marking or unmarking an
// entry does not make it a different line. Input shorter than an entry is never the same, not even
// as an equally short one.
bool sameLine(std::string_view a, std::string_view b)
{
    constexpr std::size_t marked = entryoffset::Marked, after = entryoffset::Marked + 2;
    return a.size() >= kLine && b.size() >= kLine && a.substr(0, marked) == b.substr(0, marked) &&
           a.substr(after, kLine - after) == b.substr(after, kLine - after);
}

// The caller passes the entry file already open. The removed flag tells whether the record left
// it; an error text alongside a status of Ok concerns only the kept copy or the closing of its
// file.
KeptRemoval removeKeepingLine(RecordFile& entry, std::int64_t n, const DeletionStamp& stamp)
{
    KeptRemoval result;
    RecordFile deleted(kKeptLineLength);
    result.status = deleted.open(deletedLinesFileFor(entry.name()));
    if (result.status != FileStatus::Ok) {
        result.error = deleted.lastError();
        return result;
    }
    const auto failed = [&](std::string error) {
        deleted.close();
        result.status = FileStatus::Failed;
        result.error = std::move(error);
        return result;
    };
    // What an earlier deletion or put-back left half done is settled while the file is as it left it.
    std::string error;
    if (!settleKeptLines(entry, deleted, error))
        return failed("the deleted-lines file " + deleted.name().string() + " could not be settled: " + error);

    const std::int64_t count = entry.count();
    bool readFailed = false;
    KeptLine kept;
    kept.phase = KeptPhase::Deleting;
    kept.deletedAt = stamp.when;
    kept.machine = stamp.machine;
    kept.recordNumber = n;
    // Line and neighbours are read after settling and before the removal, while n still names the
    // record to delete. The neighbours later serve both to settle a stop and to find the place
    // again.
    const auto line = recordAt(entry, n, count, readFailed);
    kept.before = recordAt(entry, n - 1, count, readFailed);
    kept.follower = recordAt(entry, n + 1, count, readFailed);
    if (readFailed || !line)
        return failed(readFailed ? entry.lastError() : "record " + std::to_string(n) + " is not in the file");
    kept.line = *line;

    // 1: kept before it leaves the entry file, so no moment has it nowhere.
    const std::int64_t slot = deleted.append(encodeKeptLine(kept));
    if (slot == 0)
        return failed("the line could not be kept in " + deleted.name().string() + ": " + deleted.lastError());
    // 2: out of the entry file.
    if (!entry.removeRecord(n)) {
        result.error = entry.lastError();
        if (!completedAtNextOpen(result.error)) {
            // Nothing was deleted: the kept copy goes again (else the next user drops it).
            (void)deleted.removeRecord(slot);
            deleted.close();
            result.status = FileStatus::Failed;
            return result;
        }
        // Decided, and completed by the next open: the line stays kept; the next user settles it.
        deleted.close();
        result.status = FileStatus::Failed;
        return result;
    }
    // From here on the deletion stands, so later trouble only fills the error text and the status
    // stays Ok.
    result.removed = true;
    // 3: kept for good.
    kept.phase = KeptPhase::Kept;
    if (!deleted.write(slot, encodeKeptLine(kept)) && !completedAtNextOpen(deleted.lastError()))
        result.error = "the deleted line is kept, but " + deleted.name().string() +
                       " reported a failure that the next deletion or put-back settles: " + deleted.lastError();
    if (!deleted.close() && result.error.empty())
        result.error = deleted.lastError();
    return result;
}

// Opening the pair settles half-done changes first, so a listing can change the deleted-lines
// file. Records that cannot be decoded are counted, not removed.
KeptEntries listKeptLines(const fs::path& entryFile)
{
    KeptEntries result;
    HeldPair held(entryFile);
    result.status = held.status;
    result.error = held.error;
    result.file = held.file;
    if (held.status == FileStatus::Ok) {
        std::string bytes;
        if (!readKept(held.deleted, bytes, result.error))
            result.status = FileStatus::Failed;
        for (std::size_t k = 0; result.status == FileStatus::Ok && k < bytes.size() / kKeptLineLength; ++k) {
            KeptLine kept;
            if (decodeKeptLine(keptRecord(bytes, k), kept))
                result.lines.push_back(std::move(kept));
            else
                ++result.unreadable;
        }
    }
    if (!held.close() && result.status == FileStatus::Ok) {
        result.status = FileStatus::Failed;
        result.error = held.error;
    }
    // Newest first; of two deleted in the same second, the one kept later.
    std::reverse(result.lines.begin(), result.lines.end());
    // Copies are appended, so reversing puts later ones first and the stable sort keeps that order
    // among equal times. With A and B at 10:00 and C at 09:00, the reversal gives C, B, A and the
    // sort B, A, C.
    std::stable_sort(result.lines.begin(), result.lines.end(), [](const KeptLine& a, const KeptLine& b) {
        const auto key = [](const KeptLine& k) {
            return std::tuple(k.deletedAt.date, k.deletedAt.hour, k.deletedAt.minute, k.deletedAt.second);
        };
        return key(a) > key(b);
    });
    return result;
}

// Gives the number the line should have after insertion. No value with an empty error means the
// place is unsure; no value with an error means a read failed.
std::optional<std::int64_t> putBackPlace(const KeptLine& kept, const RecordFile& entry, std::string& error)
{
    const std::int64_t count = entry.count();
    if (count < 0) {
        error = entry.lastError();
        return std::nullopt;
    }
    bool failed = false;
    // Position p fits when record p - 1 is the old record before and record p the old follower,
    // which the insertion would push to p + 1. One past the last record is allowed, for a line
    // that stood at the end.
    const auto fits = [&](std::int64_t p) {
        return p >= 1 && p <= count + 1 && matches(recordAt(entry, p - 1, count, failed), kept.before) &&
               matches(recordAt(entry, p, count, failed), kept.follower);
    };
    // A failed read looks like a missing neighbour and could make a position seem to fit, so the
    // flag is checked before the position is given out.
    const auto answer = [&](std::optional<std::int64_t> p) -> std::optional<std::int64_t> {
        if (failed) {
            error = entry.lastError();
            return std::nullopt;
        }
        return p;
    };
    if (fits(kept.recordNumber))
        return answer(kept.recordNumber);
    // With no record on one side, only the start or the end can be its place.
    if (!kept.before || !kept.follower) {
        // A line with neither neighbour was alone in its file; it gets position 1, which fits only
        // while the file is empty.
        const std::int64_t p = kept.before ? count + 1 : 1;
        return answer(fits(p) ? std::optional<std::int64_t>(p) : std::nullopt);
    }
    // Between its two neighbours, when they stand together at exactly one place.
    std::optional<std::int64_t> found;
    int places = 0;
    std::string block, previous;
    constexpr std::int64_t kBlock = 1024;
    // A second place already makes the answer unsure, so the scan stops there. The previous record
    // is carried from block to block, so neighbours at 1024 and 1025 are found although they are
    // read separately.
    for (std::int64_t first = 1; first <= count && places < 2; first += kBlock) {
        const std::int64_t got = entry.readRange(first, kBlock, block);
        if (got < 0) {
            error = entry.lastError();
            return std::nullopt;
        }
        for (std::int64_t i = 0; i < got; ++i) {
            const std::string_view record = std::string_view(block).substr(static_cast<std::size_t>(i) * kLine, kLine);
            if (!previous.empty() && sameLine(previous, *kept.before) && sameLine(record, *kept.follower)) {
                // This is the follower's number: with the neighbours now at 41 and 42, the line
                // goes in as 42.
                found = first + i;
                ++places;
            }
            previous.assign(record);
        }
        if (got < kBlock)
            break;
    }
    return places == 1 ? found : std::nullopt;
}

PutBackResult putBackKeptLine(const fs::path& entryFile, const KeptLine& kept, bool endIfUnsure)
{
    PutBackResult result;
    HeldPair held(entryFile);
    // Every way out goes through here so that both files are closed. A failed close is reported
    // only after a successful put-back without a message of its own; otherwise the first reason
    // stands.
    const auto finish = [&](PutBackStatus status, std::string error = {}) {
        result.status = status;
        result.error = std::move(error);
        if (!held.close() && result.error.empty() && status == PutBackStatus::PutBack)
            result.error = held.error;
        return result;
    };
    if (held.status != FileStatus::Ok) {
        result.file = held.file;
        return finish(held.status == FileStatus::InUse ? PutBackStatus::InUse : PutBackStatus::Failed, held.error);
    }

    // The kept line as listed, still kept: found by its whole record, wherever it now stands.
    KeptLine listed = kept;
    listed.phase = KeptPhase::Kept;
    listed.putBackAt = 0;
    const std::string wanted = encodeKeptLine(listed);
    std::string bytes, error;
    if (!readKept(held.deleted, bytes, error))
        return finish(PutBackStatus::Failed, error);
    std::int64_t slot = 0;
    for (std::size_t k = 0; slot == 0 && k < bytes.size() / kKeptLineLength; ++k)
        if (keptRecord(bytes, k) == wanted)
            slot = static_cast<std::int64_t>(k) + 1;
    if (slot == 0)
        return finish(PutBackStatus::Gone);

    // An empty place alone does not tell a failed read from an unsure one, so the error is tested
    // first; otherwise a read failure could send the line to the end of the file.
    std::optional<std::int64_t> place = putBackPlace(kept, held.entry, error);
    if (!error.empty())
        return finish(PutBackStatus::Failed, error);
    if (!place) {
        if (!endIfUnsure)
            return finish(PutBackStatus::PlaceUnsure);
        place = held.entry.count() + 1;
    }
    result.at = *place;

    // 1: the place written down with the kept line, so a stop after the insertion is told.
    KeptLine putting = listed;
    putting.phase = KeptPhase::PuttingBack;
    putting.putBackAt = *place;
    if (!held.deleted.write(slot, encodeKeptLine(putting)))
        // Even a change completed later is settled back to Kept: the line is not in the entry file.
        return finish(PutBackStatus::Failed, held.deleted.lastError());
    // 2: into the entry file.
    if (!held.entry.insertRecord(*place, kept.line)) {
        const std::string entryError = held.entry.lastError();
        // Not decided: it stays kept as it was (else the next user settles it so).
        if (!completedAtNextOpen(entryError))
            (void)held.deleted.write(slot, wanted);
        return finish(PutBackStatus::Failed, entryError);
    }
    // 3: kept no longer.
    std::string after;
    // The entry is already back, so a failure here is only a message. The copy still says
    // PuttingBack, and the next settling finds the line at the stored place and removes the copy.
    if (!held.deleted.removeRecord(slot) && !completedAtNextOpen(held.deleted.lastError()))
        after = "the entry is back, but " + held.deleted.name().string() +
                " reported a failure that the next deletion or put-back settles: " + held.deleted.lastError();
    return finish(PutBackStatus::PutBack, after);
}

} // namespace horavia
