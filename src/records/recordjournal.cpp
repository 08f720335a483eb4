#include "recordjournal.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>

namespace horavia {
namespace {

constexpr std::string_view kMagic = "HVJ1";
constexpr std::string_view kEnd = "HVJE";
constexpr std::size_t kHeadSize = 4 + 8 + 8;  // magic, final size, patch count
constexpr std::size_t kPatchHeadSize = 8 + 8; // offset, length
constexpr std::size_t kTrailerSize = 8 + 4;   // checksum, end mark

void putU64(std::string& out, std::uint64_t v)
{
    for (int i = 0; i < 8; ++i)
        out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

std::uint64_t getU64(const void* at)
{
    const auto* p = static_cast<const unsigned char*>(at);
    std::uint64_t v = 0;
    for (int i = 7; i >= 0; --i)
        v = (v << 8) | p[i];
    return v;
}

// Eight bytes as a little-endian number: one load where the processor is little-endian.
std::uint64_t loadWord(const void* at)
{
    if constexpr (std::endian::native == std::endian::little) {
        std::uint64_t v;
        std::memcpy(&v, at, 8);
        return v;
    } else {
        return getU64(at);
    }
}

constexpr std::uint64_t kPrime = 1099511628211ull;

} // namespace

// FNV-1a over 8-byte words (then the last bytes one by one): enough to tell a torn or stale
// journal from a whole one, and a word at a time because a deletion near the start of a
// large entry file journals most of it. Words count from the journal's first byte, however
// the bytes arrive.
void JournalChecksum::add(std::string_view bytes)
{
    std::size_t at = 0;
    if (m_pendingCount > 0) {
        while (m_pendingCount < 8 && at < bytes.size())
            m_pending[m_pendingCount++] = static_cast<unsigned char>(bytes[at++]);
        if (m_pendingCount < 8)
            return;
        m_hash = (m_hash ^ loadWord(m_pending)) * kPrime;
        m_pendingCount = 0;
    }
    std::uint64_t h = m_hash;
    for (; at + 8 <= bytes.size(); at += 8)
        h = (h ^ loadWord(bytes.data() + at)) * kPrime;
    m_hash = h;
    while (at < bytes.size())
        m_pending[m_pendingCount++] = static_cast<unsigned char>(bytes[at++]);
}

std::uint64_t JournalChecksum::value() const
{
    std::uint64_t h = m_hash;
    for (std::size_t i = 0; i < m_pendingCount; ++i)
        h = (h ^ m_pending[i]) * kPrime;
    return h;
}

std::filesystem::path journalNameFor(const std::filesystem::path& file)
{
    std::filesystem::path j = file;
    j += ".hvj";
    return j;
}

std::filesystem::path journalScratchFor(const std::filesystem::path& file)
{
    std::filesystem::path j = file;
    j += ".hvj.new";
    return j;
}

std::filesystem::path appendIntentNameFor(const std::filesystem::path& file)
{
    std::filesystem::path j = file;
    j += ".hva";
    return j;
}

std::uint64_t checksumOf(std::string_view bytes)
{
    JournalChecksum sum;
    sum.add(bytes);
    return sum.value();
}

namespace {
constexpr std::string_view kIntentMagic = "HVA1";
constexpr std::size_t kIntentSize = 4 + 8 + 8 + 8 + 8; // magic, before, length, line checksum, checksum
} // namespace

std::string encodeAppendIntent(const AppendIntent& intent)
{
    std::string out(kIntentMagic);
    putU64(out, static_cast<std::uint64_t>(intent.before));
    putU64(out, static_cast<std::uint64_t>(intent.length));
    putU64(out, intent.checksum);
    putU64(out, checksumOf(out));
    return out;
}

bool decodeAppendIntent(std::string_view bytes, AppendIntent& intent)
{
    if (bytes.size() != kIntentSize || bytes.substr(0, 4) != kIntentMagic ||
        getU64(bytes.data() + kIntentSize - 8) != checksumOf(bytes.substr(0, kIntentSize - 8)))
        return false;
    const std::uint64_t before = getU64(bytes.data() + 4);
    const std::uint64_t length = getU64(bytes.data() + 12);
    constexpr auto kMax = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    if (before > kMax || length > kMax - before)
        return false;
    intent = {static_cast<std::int64_t>(before), static_cast<std::int64_t>(length), getU64(bytes.data() + 20)};
    return true;
}

// Layout: magic, final size, patch count, then per patch offset, length, bytes; then the
// checksum of all that and an end mark. Numbers are 8 bytes, little-endian.
JournalWriter::JournalWriter(std::int64_t finalSize, std::uint64_t patchCount, Out out)
    : m_out(std::move(out)), m_patchesLeft(patchCount)
{
    m_buffer.reserve(kJournalChunk);
    std::string head(kMagic);
    putU64(head, static_cast<std::uint64_t>(finalSize));
    putU64(head, patchCount);
    put(head);
}

bool JournalWriter::put(std::string_view bytes)
{
    m_sum.add(bytes);
    if (bytes.size() >= kJournalChunk / 2) {
        // Large runs go straight out rather than through the buffer.
        m_failed = m_failed || !flush() || !m_out(bytes);
        return !m_failed;
    }
    m_buffer += bytes;
    if (m_buffer.size() >= kJournalChunk)
        m_failed = m_failed || !flush();
    return !m_failed;
}

bool JournalWriter::flush()
{
    if (m_buffer.empty())
        return true;
    const bool ok = m_out(m_buffer);
    m_buffer.clear();
    return ok;
}

bool JournalWriter::beginPatch(std::int64_t offset, std::uint64_t length)
{
    if (m_patchesLeft == 0 || m_bytesLeft != 0 || offset < 0)
        m_failed = true;
    if (m_failed)
        return false;
    --m_patchesLeft;
    m_bytesLeft = length;
    std::string head;
    putU64(head, static_cast<std::uint64_t>(offset));
    putU64(head, length);
    return put(head);
}

bool JournalWriter::add(std::string_view bytes)
{
    if (bytes.size() > m_bytesLeft)
        m_failed = true;
    if (m_failed)
        return false;
    m_bytesLeft -= bytes.size();
    return put(bytes);
}

bool JournalWriter::finish()
{
    if (m_patchesLeft != 0 || m_bytesLeft != 0)
        m_failed = true;
    if (m_failed)
        return false;
    std::string trailer;
    putU64(trailer, m_sum.value());
    trailer += kEnd;
    m_buffer += trailer; // not part of what the checksum covers
    m_failed = !flush();
    return !m_failed;
}

JournalReader::JournalReader(Put put, Begin begin) : m_put(std::move(put)), m_begin(std::move(begin)) {}

bool JournalReader::takeFixed(std::string_view& bytes, std::size_t size)
{
    const std::size_t take = std::min(size - m_fixed.size(), bytes.size());
    m_fixed.append(bytes.substr(0, take));
    bytes.remove_prefix(take);
    return m_fixed.size() == size;
}

void JournalReader::next()
{
    m_stage = m_patchesLeft > 0 ? Stage::PatchHead : Stage::Trailer;
}

bool JournalReader::fixedDone()
{
    const char* f = m_fixed.data();
    switch (m_stage) {
    case Stage::Head: {
        m_sum.add(m_fixed);
        const std::uint64_t size = getU64(f + 4);
        if (std::string_view(f, 4) != kMagic ||
            size > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            return false;
        m_finalSize = static_cast<std::int64_t>(size);
        m_patchesLeft = getU64(f + 12);
        next();
        break;
    }
    case Stage::PatchHead: {
        m_sum.add(m_fixed);
        const std::uint64_t offset = getU64(f);
        const std::uint64_t length = getU64(f + 8);
        constexpr auto kMax = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
        if (offset > kMax || length > kMax - offset)
            return false;
        m_at = static_cast<std::int64_t>(offset);
        m_bytesLeft = length;
        --m_patchesLeft;
        if (m_begin && !m_begin(m_at, length)) {
            m_refused = true;
            return false;
        }
        if (length > 0)
            m_stage = Stage::PatchBytes;
        else
            next();
        break;
    }
    case Stage::Trailer:
        if (getU64(f) != m_sum.value() || std::string_view(f + 8, 4) != kEnd)
            return false;
        m_stage = Stage::Done;
        break;
    default:
        return false;
    }
    m_fixed.clear();
    return true;
}

bool JournalReader::feed(std::string_view bytes)
{
    while (!bytes.empty() && m_stage != Stage::Bad) {
        bool ok = true;
        switch (m_stage) {
        case Stage::Head:
            ok = !takeFixed(bytes, kHeadSize) || fixedDone();
            break;
        case Stage::PatchHead:
            ok = !takeFixed(bytes, kPatchHeadSize) || fixedDone();
            break;
        case Stage::Trailer:
            ok = !takeFixed(bytes, kTrailerSize) || fixedDone();
            break;
        case Stage::PatchBytes: {
            const std::string_view piece =
                bytes.substr(0, static_cast<std::size_t>(std::min<std::uint64_t>(m_bytesLeft, bytes.size())));
            bytes.remove_prefix(piece.size());
            m_sum.add(piece);
            if (m_put && !m_put(m_at, piece)) {
                m_refused = true;
                ok = false;
            }
            m_at += static_cast<std::int64_t>(piece.size());
            m_bytesLeft -= piece.size();
            if (m_bytesLeft == 0)
                next();
            break;
        }
        default:
            ok = false; // bytes after the end
        }
        if (!ok)
            m_stage = Stage::Bad;
    }
    return m_stage != Stage::Bad;
}

std::string encodeJournal(const std::vector<RecordPatch>& patches, std::int64_t finalSize)
{
    std::string out;
    JournalWriter w(finalSize, patches.size(), [&out](std::string_view b) {
        out += b;
        return true;
    });
    for (const RecordPatch& p : patches)
        w.beginPatch(p.offset, p.bytes.size()) && w.add(p.bytes);
    w.finish();
    return out;
}

bool decodeJournal(std::string_view in, std::vector<RecordPatch>& patches, std::int64_t& finalSize)
{
    patches.clear();
    JournalReader r(
        [&patches](std::int64_t, std::string_view b) {
            patches.back().bytes += b;
            return true;
        },
        [&patches](std::int64_t offset, std::uint64_t) {
            patches.push_back({offset, {}});
            return true;
        });
    if (!r.feed(in) || !r.finish())
        return false;
    finalSize = r.finalSize();
    return true;
}

namespace sidefile {

std::string readWhole(const std::filesystem::path& name, std::string& out, bool& exists)
{
    out.clear();
    return readInChunks(name, exists, [&out](std::string_view b) {
        out += b;
        return true;
    });
}

std::string InPlaceWrite::finish()
{
    std::string err = flush();
    if (std::string closed = close(); err.empty())
        err = std::move(closed);
    return err.empty() && m_created ? flushFolderOf(m_name) : err;
}

} // namespace sidefile

} // namespace horavia
