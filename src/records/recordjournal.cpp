/*
 * Turns pending changes to a file into checksummed bytes and back: a journal of patches, a header
 * that marks a journal committed or retired, and a short note describing an append. JournalWriter
 * streams patches out through a callback, JournalReader takes the same bytes back in pieces of
 * whatever size, and both keep a running JournalChecksum over them. A writer needs beginPatch,
 * then add until the announced length is used up, for each patch, and finish at the end. No file
 * is opened here; bytes and callbacks come from the caller.
 */
#include "recordjournal.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>

namespace horavia {
namespace {

constexpr std::string_view kMagic = "HVJ1";
constexpr std::string_view kEnd = "HVJE";
// A journal with one patch of 3 bytes takes 20 + 16 + 3 + 12 = 51 bytes.
constexpr std::size_t kHeadSize = 4 + 8 + 8;  // magic, final size, patch count
constexpr std::size_t kPatchHeadSize = 8 + 8; // offset, length
constexpr std::size_t kTrailerSize = 8 + 4;   // checksum, end mark

void putU64(std::string& out, std::uint64_t v)
{
    // Lowest byte first, whatever the processor: 258 is stored as 02 01 and six zero bytes.
    for (int i = 0; i < 8; ++i)
        out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

std::uint64_t getU64(const void* at)
{
    // Unsigned, because a plain char of 0x80 or more could be sign-extended and spoil the higher
    // bits.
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
        // Copied rather than read through a cast pointer, since a word may start at an unaligned
        // address.
        std::memcpy(&v, at, 8);
        return v;
    } else {
        return getU64(at);
    }
}

// The 64-bit FNV prime. Changing it would make every checksum already on disk mismatch.
constexpr std::uint64_t kPrime = 1099511628211ull;

} // namespace

// FNV-1a over 8-byte words (then the last bytes one by one): enough to tell a torn or stale
// journal from a whole one, and a word at a time because a deletion near the start of a
// large entry file journals most of it. Words count from the journal's first byte, however
// the bytes arrive.
void JournalChecksum::add(std::string_view bytes)
{
    std::size_t at = 0;
    // Completes the word left over from the last call. After 5 bytes and then 6, three of the six
    // fill the word, it is hashed, and the other three wait in m_pending.
    if (m_pendingCount > 0) {
        while (m_pendingCount < 8 && at < bytes.size())
            m_pending[m_pendingCount++] = static_cast<unsigned char>(bytes[at++]);
        // Still short of a word, so all the bytes were used up and the hash must not move yet.
        if (m_pendingCount < 8)
            return;
        m_hash = (m_hash ^ loadWord(m_pending)) * kPrime;
        m_pendingCount = 0;
    }
    std::uint64_t h = m_hash;
    for (; at + 8 <= bytes.size(); at += 8)
        h = (h ^ loadWord(bytes.data() + at)) * kPrime;
    m_hash = h;
    // At most 7 bytes remain here, so m_pending cannot overflow.
    while (at < bytes.size())
        m_pending[m_pendingCount++] = static_cast<unsigned char>(bytes[at++]);
}

std::uint64_t JournalChecksum::value() const
{
    // Works on a copy, so the sum can be read midway and more bytes added afterwards.
    std::uint64_t h = m_hash;
    for (std::size_t i = 0; i < m_pendingCount; ++i)
        h = (h ^ m_pending[i]) * kPrime;
    return h;
}

std::filesystem::path journalNameFor(const std::filesystem::path& file)
{
    std::filesystem::path j = file;
    // Appended to the whole name, extension included: "a.dat" gives "a.dat.hvj", so it does not
    // clash with the journal of "a.txt".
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
// magic, before, length, line checksum, context checksum, system, identity, generation, checksum
constexpr std::string_view kIntentMagic2 = "HVA2";
constexpr std::size_t kIntentSize2 = 4 + 8 + 8 + 8 + 8 + 4 + 8 + 8 + 8;
constexpr std::string_view kHeaderMagic = "HVJ2";
// magic, state, system, identity, generation, body length, body checksum, checksum, padding
constexpr std::size_t kHeaderUsed = 4 + 4 + 4 + 8 + 8 + 8 + 8 + 8;
constexpr std::uint32_t kCommitted = 0x434F4D54; // "TMOC": not a value zeros or a retired header could hold
constexpr std::uint32_t kRetired = 0x52455452;

void putU32(std::string& out, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

std::uint32_t getU32(const char* at)
{
    const auto* p = reinterpret_cast<const unsigned char*>(at);
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}
} // namespace

std::string encodeAppendIntent(const AppendIntent& intent)
{
    std::string out(kIntentMagic2);
    putU64(out, static_cast<std::uint64_t>(intent.before));
    putU64(out, static_cast<std::uint64_t>(intent.length));
    putU64(out, intent.checksum);
    putU64(out, intent.context);
    putU32(out, intent.identity.system);
    putU64(out, intent.identity.id);
    putU64(out, intent.generation);
    // The checksum is computed before putU64 appends it, so it covers the 56 bytes written so far
    // and not itself.
    putU64(out, checksumOf(out));
    return out;
}

// Accepts both layouts, told apart by length and magic (36 bytes for the earlier one, 64 for the
// present one). On false, intent is left as it was.
bool decodeAppendIntent(std::string_view bytes, AppendIntent& intent)
{
    const bool earlier = bytes.size() == kIntentSize && bytes.substr(0, 4) == kIntentMagic;
    const std::size_t size = earlier ? kIntentSize : kIntentSize2;
    // The length is compared first; the reads after it rely on that to stay inside bytes.
    if (bytes.size() != size || (!earlier && bytes.substr(0, 4) != kIntentMagic2) ||
        getU64(bytes.data() + size - 8) != checksumOf(bytes.substr(0, size - 8)))
        return false;
    const std::uint64_t before = getU64(bytes.data() + 4);
    const std::uint64_t length = getU64(bytes.data() + 12);
    constexpr auto kMax = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    // Written as a subtraction because before + length could wrap. It ensures that the end of the
    // append fits a signed 64-bit offset.
    if (before > kMax || length > kMax - before)
        return false;
    intent = AppendIntent{};
    intent.before = static_cast<std::int64_t>(before);
    intent.length = static_cast<std::int64_t>(length);
    intent.checksum = getU64(bytes.data() + 20);
    intent.earlierVersion = earlier;
    // The earlier layout has none of these fields; they keep the defaults set above.
    if (!earlier) {
        intent.context = getU64(bytes.data() + 28);
        intent.identity = {getU32(bytes.data() + 36), getU64(bytes.data() + 40)};
        intent.generation = getU64(bytes.data() + 48);
    }
    return true;
}

std::string encodeJournalHeader(const JournalHeader& header)
{
    std::string out(kHeaderMagic);
    putU32(out, header.committed ? kCommitted : kRetired);
    putU32(out, header.identity.system);
    putU64(out, header.identity.id);
    putU64(out, header.generation);
    putU64(out, static_cast<std::uint64_t>(header.bodyLength));
    putU64(out, header.bodyChecksum);
    putU64(out, checksumOf(out));
    // Padding comes after the checksum, which covers only the first 44 bytes; the decoder does not
    // look at the padding.
    out.resize(kJournalHeaderSize, '\0');
    return out;
}

JournalStart decodeJournalHeader(std::string_view first, JournalHeader& header)
{
    header = {};
    // Recognised by its magic alone: in that layout the journal starts at the first byte and
    // carries its checksum at the end, so JournalReader has to judge it.
    if (first.size() >= 4 && first.substr(0, 4) == kMagic)
        return JournalStart::EarlierVersion;
    if (first.size() < kHeaderUsed || first.substr(0, 4) != kHeaderMagic ||
        getU64(first.data() + kHeaderUsed - 8) != checksumOf(first.substr(0, kHeaderUsed - 8)))
        return JournalStart::Nothing;
    const std::uint32_t state = getU32(first.data() + 4);
    const std::uint64_t length = getU64(first.data() + 28);
    // The limit on the length leaves room to add kJournalBodyAt without overflow.
    if ((state != kCommitted && state != kRetired) ||
        length > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max() - kJournalBodyAt))
        return JournalStart::Nothing;
    header.committed = state == kCommitted;
    header.identity = {getU32(first.data() + 8), getU64(first.data() + 12)};
    header.generation = getU64(first.data() + 20);
    header.bodyLength = static_cast<std::int64_t>(length);
    header.bodyChecksum = getU64(first.data() + 36);
    return JournalStart::Header;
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
    // A failure here cannot be returned, but it stays in m_failed and makes the later calls return
    // false.
    put(head);
}

bool JournalWriter::put(std::string_view bytes)
{
    m_sum.add(bytes);
    m_written += static_cast<std::int64_t>(bytes.size());
    // The buffer is flushed before the large run, otherwise earlier bytes would land after it.
    // Once m_failed is set, the output callback is not called again.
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
    // The previous patch must have received exactly its announced length. A length of 0 is allowed
    // and needs no add.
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
    // More bytes than announced would be read back as the next patch head, so the writer fails for
    // good instead.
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
    // Taken before the trailer exists; going through put would add the trailer to the sum.
    putU64(trailer, m_sum.value());
    trailer += kEnd;
    m_written += static_cast<std::int64_t>(trailer.size());
    m_buffer += trailer; // not part of what the checksum covers
    m_failed = !flush();
    return !m_failed;
}

JournalReader::JournalReader(Put put, Begin begin) : m_put(std::move(put)), m_begin(std::move(begin)) {}

bool JournalReader::takeFixed(std::string_view& bytes, std::size_t size)
{
    // A fixed part may be split over several feeds: with 15 bytes of a 20-byte head, they wait in
    // m_fixed until the other 5 arrive.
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
        // Heads are summed as the writer summed them; the trailer is not, since it holds the sum.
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
        // Keeps offset + length within the signed range, so m_at cannot overflow as the patch's
        // bytes advance it.
        if (offset > kMax || length > kMax - offset)
            return false;
        m_at = static_cast<std::int64_t>(offset);
        m_bytesLeft = length;
        --m_patchesLeft;
        if (m_begin && !m_begin(m_at, length)) {
            // Tells a callback's refusal apart from a damaged journal; both end in Stage::Bad.
            m_refused = true;
            return false;
        }
        // An empty patch skips PatchBytes, which is left only when a piece brings m_bytesLeft down
        // to 0.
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

// True means only that nothing wrong was found so far. Patch bytes reach m_put before the
// trailer's checksum is compared, so they are proven whole only once the trailer has passed.
// Either callback may be empty, which makes the read a mere check.
bool JournalReader::feed(std::string_view bytes)
{
    while (!bytes.empty() && m_stage != Stage::Bad) {
        bool ok = true;
        switch (m_stage) {
        case Stage::Head:
            // An incomplete head is no error: the loop ends with bytes empty and the next feed
            // continues.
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
    // The announced count is the size of the vector, which finish requires to be used up exactly.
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
            // The begin callback runs before a patch's first bytes, so back() is that patch; long
            // patches may arrive in several pieces.
            patches.back().bytes += b;
            return true;
        },
        [&patches](std::int64_t offset, std::uint64_t) {
            patches.push_back({offset, {}});
            return true;
        });
    // On false, patches may hold part of the journal and must not be used; finalSize is unchanged.
    if (!r.feed(in) || !r.finish())
        return false;
    finalSize = r.finalSize();
    return true;
}

} // namespace horavia
