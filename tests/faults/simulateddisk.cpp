/*
 * Keeps a model of one folder beside the real one, then rewrites the real folder to what a cache
 * might have left behind. The record layer hands each change to watch, which either refuses it or
 * lets it through and has apply copy it into the model. Contents live in m_files, and m_seen,
 * m_onDisk and m_pending refer to them by index, so a rename moves an index and no bytes. Entries
 * are not taken out of m_files, which keeps old indexes valid. leaveWhatReachedTheDisk comes last:
 * it ends the watch and leaves the model as it was.
 */
#include "simulateddisk.h"

#include <algorithm>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

namespace horavia::test {
namespace {

constexpr std::size_t kSector = 512;

std::string readBytes(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

} // namespace

bool SimulatedDisk::isPrivate(const std::string& name)
{
    // Searching backwards from position 0 can match only at the start, so this is a prefix test
    // that does not scan the whole name.
    return name.rfind(".~hv", 0) == 0;
}

SimulatedDisk::SimulatedDisk(const fs::path& folder, std::uint64_t seed) : m_folder(folder), m_random(seed)
{
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (isPrivate(name))
            continue;
        m_files.push_back(File{{readBytes(entry.path())}});
        // Both maps start with the same index: at this point what the process sees is what the
        // disk holds.
        m_onDisk[name] = m_seen[name] = static_cast<int>(m_files.size()) - 1;
    }
    setRecordIoWatch([this](const RecordIoChange& change) { return watch(change); });
}

SimulatedDisk::~SimulatedDisk()
{
    if (m_watching)
        setRecordIoWatch({});
}

std::string SimulatedDisk::nameIn(const fs::path& path) const
{
    // An empty result means the path is not directly in the folder. Another spelling of the
    // folder, such as one through a symbolic link, is settled by fs::equivalent; with the error
    // code a missing parent counts as outside and does not throw.
    const fs::path parent = path.parent_path();
    if (parent != m_folder) {
        std::error_code ec;
        if (!fs::equivalent(parent, m_folder, ec))
            return {};
    }
    return path.filename().string();
}

bool SimulatedDisk::watch(const RecordIoChange& change)
{
    // Counted before the power test: with cutBefore(3) changes 1 and 2 pass, and the third makes
    // m_changes 3 and fails, as does every later one.
    ++m_changes;
    if (powerFailed())
        return true;
    if (nameIn(change.file).empty() || (change.to && nameIn(*change.to).empty())) {
        m_outside = change.file.string();
        return false;
    }
    // Asked before the counters and apply, so a refused change leaves the picture equal to the
    // folder.
    if (m_refuse && m_refuse(change))
        return true;
    m_fileFlushes += change.kind == RecordIoChange::Kind::Flush ? 1 : 0;
    m_folderFlushes += change.kind == RecordIoChange::Kind::FolderFlush ? 1 : 0;
    apply(change);
    return false;
}

void SimulatedDisk::apply(const RecordIoChange& change)
{
    using Kind = RecordIoChange::Kind;
    const std::string name = nameIn(change.file);
    const auto seen = m_seen.find(name);
    if (change.kind == Kind::Open) {
        // Opening a name already seen changes nothing here. A new name starts as an empty file
        // whose creation waits in m_pending.
        if (seen == m_seen.end()) {
            m_files.push_back(File{{std::string()}});
            m_seen[name] = static_cast<int>(m_files.size()) - 1;
            m_pending.push_back({NameChange::Create, name, {}, m_seen[name]});
        }
    } else if (change.kind == Kind::Rename) {
        if (seen != m_seen.end()) {
            // The index is read before the erase, which invalidates the iterator. A file that had
            // the target name loses it in m_seen, but m_onDisk still leads to it until the folder
            // is flushed.
            const int file = seen->second;
            m_seen.erase(seen);
            m_seen[nameIn(*change.to)] = file;
            m_pending.push_back({NameChange::Rename, name, nameIn(*change.to), file});
        }
    } else if (change.kind == Kind::Remove) {
        if (seen != m_seen.end()) {
            m_seen.erase(seen);
            m_pending.push_back({NameChange::Remove, name, {}, -1});
        }
    } else if (change.kind == Kind::FolderFlush) {
        // Replayed in the order they were made: creating x and renaming it to y must end with y
        // alone.
        for (const NameChange& c : m_pending) {
            if (c.kind == NameChange::Create)
                m_onDisk[c.name] = c.file;
            else if (c.kind == NameChange::Rename) {
                m_onDisk.erase(c.name);
                m_onDisk[c.to] = c.file;
            } else
                m_onDisk.erase(c.name);
        }
        m_pending.clear();
    } else if (seen != m_seen.end()) {
        File& f = m_files[static_cast<std::size_t>(seen->second)];
        std::string now = f.versions.back();
        if (change.kind == Kind::Flush) {
            // The newest bytes become the only version, so nothing older can come back after a
            // cut.
            f.versions = {now};
            return;
        }
        if (change.kind == Kind::Write) {
            const std::size_t at = static_cast<std::size_t>(change.offset);
            // A write past the end fills the gap with zeros: 2 bytes at offset 6 of a 4-byte file
            // make it 8 long, with bytes 4 and 5 zero.
            if (now.size() < at + change.bytes.size())
                now.resize(at + change.bytes.size(), '\0');
            now.replace(at, change.bytes.size(), change.bytes);
        } else if (change.kind == Kind::Truncate) {
            now.resize(static_cast<std::size_t>(change.offset), '\0');
        }
        f.versions.push_back(std::move(now));
    } else {
        m_outside = "a change to " + name + ", which the process has not opened";
    }
}

std::string SimulatedDisk::blindSpot() const
{
    if (!m_outside.empty())
        return "a change outside the folder or the picture: " + m_outside;
    std::map<std::string, std::string> inFolder;
    for (const auto& entry : fs::directory_iterator(m_folder)) {
        const std::string name = entry.path().filename().string();
        if (!isPrivate(name))
            inFolder[name] = readBytes(entry.path());
    }
    // Compared with the newest versions, flushed or not, because reading the folder also goes
    // through the cache. The maps sort by name, so the order of the directory listing does not
    // matter.
    std::map<std::string, std::string> pictured;
    for (const auto& [name, file] : m_seen)
        pictured[name] = m_files[static_cast<std::size_t>(file)].versions.back();
    if (inFolder == pictured)
        return {};
    std::string out = "the folder holds";
    for (const auto& [name, bytes] : inFolder)
        out += " " + name + " (" + std::to_string(bytes.size()) + " bytes)";
    out += ", the picture";
    for (const auto& [name, bytes] : pictured)
        out += " " + name + " (" + std::to_string(bytes.size()) + " bytes)";
    return out;
}

std::string SimulatedDisk::reachedDisk(const File& f)
{
    const std::vector<std::string>& v = f.versions;
    const std::size_t newest = v.size() - 1;
    if (newest == 0)
        return v[0];
    // One draw in four keeps the old bytes, one in four the newest, and the other two go on to
    // build a torn file.
    switch (m_random() % 4) {
    case 0:
        return v[0]; // none of it reached the disk
    case 1:
        return v[newest]; // all of it did
    default:
        break;
    }
    // Torn: a size the file had, and each sector as it was at some moment.
    const std::string& sized = v[m_random() % v.size()];
    std::string out(sized.size(), '\0');
    for (std::size_t at = 0; at < out.size(); at += kSector) {
        const std::string& from = v[m_random() % v.size()];
        const std::size_t n = std::min(kSector, out.size() - at);
        // A version too short for this sector leaves zeros. With a size of 1300, the last sector
        // starts at 1024 and has 276 bytes; a version of 1100 bytes supplies 76 and the other 200
        // stay zero.
        if (at < from.size())
            out.replace(at, std::min(n, from.size() - at), from, at, std::min(n, from.size() - at));
    }
    // The draws can happen to rebuild the old or the newest bytes, and that is not counted as
    // torn.
    if (out != v[0] && out != v[newest])
        ++m_torn;
    return out;
}

void SimulatedDisk::leaveWhatReachedTheDisk()
{
    setRecordIoWatch({});
    // Keeps the destructor from clearing the watch a second time, when another disk may have set
    // its own.
    m_watching = false;
    std::map<std::string, int> names = m_onDisk;
    // Each waiting change is drawn separately, so a later one can survive an earlier one that was
    // lost. A rename therefore applies only if its old name still leads to the same file: if the
    // creation of x was lost, its rename to y has nothing to move.
    for (const NameChange& c : m_pending) {
        if (m_random() % 2 == 0) {
            ++m_lostNames;
            continue;
        }
        if (c.kind == NameChange::Create)
            names[c.name] = c.file;
        else if (c.kind == NameChange::Remove)
            names.erase(c.name);
        else if (const auto from = names.find(c.name); from != names.end() && from->second == c.file) {
            names.erase(from);
            names[c.to] = c.file;
        }
    }
    // Written over in place where the name stays: a power cut leaves a file the same file (its
    // inode, which the side files name it by), only its bytes are in question.
    for (const auto& entry : fs::directory_iterator(m_folder))
        if (!names.count(entry.path().filename().string()))
            fs::remove(entry.path());
    for (const auto& [name, file] : names)
        std::ofstream(m_folder / name, std::ios::binary | std::ios::trunc)
            << reachedDisk(m_files[static_cast<std::size_t>(file)]);
}

} // namespace horavia::test
