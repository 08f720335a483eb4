#pragma once
// A disk behind a page cache, for power-cut tests in the way SQLite's crash-test layer works.
// It watches every change the record layer makes in one folder (through the record layer's
// change seam) and keeps its own picture of that folder: what has surely reached the disk
// and what still waits in the cache. A file's bytes and size reach the disk at its flush; a
// creation, rename or removal only at the flush of its folder.
//
// At a chosen change the power fails: that change and every later one fail as an I/O error
// would, so the process sees nothing more reach the disk. What the disk then holds is
// decided by a seeded random choice, as an unlucky cache would leave it: each change of a
// name not yet made durable by a folder flush is kept or lost; each file still waiting for
// its flush keeps its old bytes, gets its new ones, or is torn, each 512-byte sector holding
// the bytes it had at some moment since the last flush (the writes reached the disk in part,
// in any order) and the size being one the file had meanwhile.
//
// Files the record layer never touches (a restore's private staged copies) are not data: they
// are left out of the picture and of what the disk holds.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "records/recordfault.h"

namespace horavia::test {

class SimulatedDisk {
public:
    // The files now in `folder` are taken as on disk; watching starts.
    SimulatedDisk(const std::filesystem::path& folder, std::uint64_t seed);
    // Watching stops.
    ~SimulatedDisk();
    SimulatedDisk(const SimulatedDisk&) = delete;
    SimulatedDisk& operator=(const SimulatedDisk&) = delete;

    // The power fails just before the n-th change from the start (1-based); 0: it never fails.
    void cutBefore(long n) { m_cutAt = n; }
    // Changes for which this says true fail as an I/O error would, and leave the disk as it was.
    void refuse(std::function<bool(const RecordIoChange&)> which) { m_refuse = std::move(which); }
    // Changes asked for so far, refused ones included.
    long changes() const { return m_changes; }
    // Flushes of files and of the folder let through to the system so far.
    long fileFlushes() const { return m_fileFlushes; }
    long folderFlushes() const { return m_folderFlushes; }
    bool powerFailed() const { return m_cutAt > 0 && m_changes >= m_cutAt; }

    // Empty when the folder holds what this picture says the process sees; otherwise what
    // differs, which means a change was made outside the seam and the simulation is blind to it.
    std::string blindSpot() const;

    // Stops watching and puts in the folder what reached the disk: the folder is emptied and
    // filled with the files the disk holds.
    void leaveWhatReachedTheDisk();

    // How many files were left torn (neither the bytes of their last flush nor their newest),
    // and how many name changes were lost, by leaveWhatReachedTheDisk.
    int tornFiles() const { return m_torn; }
    int lostNameChanges() const { return m_lostNames; }

    // A restore's private staged copy: never data.
    static bool isPrivate(const std::string& name);

private:
    struct File {
        // versions[0] is on disk; the others are what the process saw after each unflushed change.
        std::vector<std::string> versions;
    };
    struct NameChange {
        enum Kind { Create, Rename, Remove } kind;
        std::string name;
        std::string to;
        int file = -1;
    };

    bool watch(const RecordIoChange& change);
    void apply(const RecordIoChange& change);
    std::string nameIn(const std::filesystem::path& path) const;
    std::string reachedDisk(const File& f);

    std::filesystem::path m_folder;
    std::mt19937_64 m_random;
    std::vector<File> m_files;
    std::map<std::string, int> m_onDisk; // names on disk
    std::map<std::string, int> m_seen;   // names the process sees
    std::vector<NameChange> m_pending;   // name changes since the last folder flush
    std::function<bool(const RecordIoChange&)> m_refuse;
    long m_cutAt = 0;
    long m_changes = 0;
    long m_fileFlushes = 0;
    long m_folderFlushes = 0;
    int m_torn = 0;
    int m_lostNames = 0;
    bool m_watching = true;
    std::string m_outside; // a change outside the folder
};

} // namespace horavia::test
