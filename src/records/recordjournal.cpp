#include "recordjournal.h"

#include <cstring>

namespace horavia {
namespace {

constexpr std::string_view kMagic = "HVJ1";
constexpr std::string_view kEnd = "HVJE";

void putU64(std::string& out, std::uint64_t v)
{
    for (int i = 0; i < 8; ++i)
        out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

std::uint64_t getU64(std::string_view in, std::size_t at)
{
    std::uint64_t v = 0;
    for (int i = 7; i >= 0; --i)
        v = (v << 8) | static_cast<unsigned char>(in[at + static_cast<std::size_t>(i)]);
    return v;
}

// FNV-1a over 8-byte words (then the last bytes one by one): enough to tell a torn or stale
// journal from a whole one, and a word at a time because a deletion near the start of a
// large entry file journals most of it.
std::uint64_t checksum(std::string_view bytes)
{
    constexpr std::uint64_t kPrime = 1099511628211ull;
    std::uint64_t h = 1469598103934665603ull;
    std::size_t at = 0;
    for (; at + 8 <= bytes.size(); at += 8) {
        std::uint64_t word = 0;
        for (int i = 7; i >= 0; --i)
            word = (word << 8) | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
        h = (h ^ word) * kPrime;
    }
    for (; at < bytes.size(); ++at)
        h = (h ^ static_cast<unsigned char>(bytes[at])) * kPrime;
    return h;
}

} // namespace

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

// Layout: magic, final size, patch count, then per patch offset, length, bytes; then the
// checksum of all that and an end mark. Numbers are 8 bytes, little-endian.
std::string encodeJournal(const std::vector<RecordPatch>& patches, std::int64_t finalSize)
{
    std::size_t total = kMagic.size() + 16 + kEnd.size() + 8;
    for (const RecordPatch& p : patches)
        total += 16 + p.bytes.size();
    std::string out;
    out.reserve(total);
    out += kMagic;
    putU64(out, static_cast<std::uint64_t>(finalSize));
    putU64(out, patches.size());
    for (const RecordPatch& p : patches) {
        putU64(out, static_cast<std::uint64_t>(p.offset));
        putU64(out, p.bytes.size());
        out += p.bytes;
    }
    putU64(out, checksum(out));
    out += kEnd;
    return out;
}

bool decodeJournal(std::string_view in, std::vector<RecordPatch>& patches, std::int64_t& finalSize)
{
    patches.clear();
    const std::size_t head = kMagic.size() + 16;
    const std::size_t tail = 8 + kEnd.size();
    if (in.size() < head + tail || in.substr(0, kMagic.size()) != kMagic || in.substr(in.size() - kEnd.size()) != kEnd)
        return false;
    const std::string_view body = in.substr(0, in.size() - tail);
    if (getU64(in, body.size()) != checksum(body))
        return false;
    finalSize = static_cast<std::int64_t>(getU64(in, kMagic.size()));
    const std::uint64_t n = getU64(in, kMagic.size() + 8);
    std::size_t at = head;
    for (std::uint64_t i = 0; i < n; ++i) {
        if (body.size() - at < 16)
            return false;
        RecordPatch p;
        p.offset = static_cast<std::int64_t>(getU64(in, at));
        const std::uint64_t len = getU64(in, at + 8);
        at += 16;
        if (p.offset < 0 || len > body.size() - at)
            return false;
        p.bytes.assign(body.substr(at, static_cast<std::size_t>(len)));
        at += static_cast<std::size_t>(len);
        patches.push_back(std::move(p));
    }
    return at == body.size() && finalSize >= 0;
}

} // namespace horavia
