#include "foldertree_posix.h"

#include "treepath.h"

#include <cstdlib>
#include <filesystem>

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace horavia::uninstall {

namespace {

std::string homeFolder()
{
    if (const char* home = std::getenv("HOME"); home && *home)
        return home;
    const passwd* user = getpwuid(getuid());
    return user && user->pw_dir ? user->pw_dir : "";
}

bool sameObject(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Compared by identity, so another spelling of the same folder (a link above it, a bind mount) is
// caught too.
bool isProtected(const struct stat& folder)
{
    for (const std::string& known : wellKnownFoldersPosix()) {
        for (const std::string& path : pathAndAncestors(known, PathStyle::Posix)) {
            struct stat info;
            if (stat(path.c_str(), &info) == 0 && sameObject(info, folder))
                return true;
        }
    }
    return false;
}

std::vector<std::string> entryNames(int folder)
{
    std::vector<std::string> names;
    const int listing = dup(folder);
    if (listing < 0)
        return names;
    DIR* dir = fdopendir(listing);
    if (!dir) {
        close(listing);
        return names;
    }
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    closedir(dir);
    return names;
}

// Deletes everything inside the opened `folder`. Failures of single deletions are passed over.
void emptyFolder(int folder, const std::string& path, dev_t device, const TreeEntryHook& beforeEntry)
{
    // Like clearing a read-only attribute: the folder's own write permission lets its entries go.
    struct stat own;
    if (fstat(folder, &own) == 0 && (own.st_mode & S_IWUSR) == 0)
        fchmod(folder, own.st_mode | S_IWUSR | S_IXUSR);
    for (const std::string& name : entryNames(folder)) {
        const std::string entryPath = path + "/" + name;
        if (beforeEntry)
            beforeEntry(entryPath);
        const int child = openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (child < 0) {
            unlinkat(folder, name.c_str(), 0); // a file or a link (never what it points to)
            continue;
        }
        struct stat info;
        // Another file system mounted inside the tree is no part of the installation.
        const bool descend = fstat(child, &info) == 0 && info.st_dev == device;
        if (descend)
            emptyFolder(child, entryPath, device, beforeEntry);
        close(child);
        if (descend)
            unlinkat(folder, name.c_str(), AT_REMOVEDIR);
    }
}

} // namespace

std::vector<std::string> wellKnownFoldersPosix()
{
    std::vector<std::string> folders = {"/",          "/bin",   "/boot", "/dev",     "/etc",     "/home",
                                        "/lib",       "/lib64", "/opt",  "/proc",    "/root",    "/sbin",
                                        "/srv",       "/sys",   "/usr",  "/usr/bin", "/usr/lib", "/usr/local",
                                        "/usr/share", "/var",   "/tmp",  "/var/tmp"};
    std::error_code error;
    const std::string temp = std::filesystem::temp_directory_path(error).string();
    if (!error && !temp.empty())
        folders.push_back(temp);
    const std::string home = homeFolder();
    if (!home.empty() && home.front() == '/') {
        for (const char* below : {"", "/Desktop", "/Documents", "/.local/share/applications"})
            folders.push_back(home + below);
    }
    return folders;
}

bool deleteFolderTreePosix(const std::string& given, const TreeEntryHook& beforeEntry)
{
    const std::string path = removableTreePath(given, PathStyle::Posix);
    if (path.empty())
        return false;
    const std::size_t cut = path.find_last_of('/');
    const std::string parentPath = cut == 0 ? std::string("/") : path.substr(0, cut);
    const std::string name = path.substr(cut + 1);

    // A well-known folder may itself be a link (a Desktop kept elsewhere): neither it nor its target is touched.
    struct stat followed;
    if (stat(path.c_str(), &followed) == 0 && isProtected(followed))
        return false;
    // Folders above the one named may be links (a home folder on another disk); the named one is not followed.
    const int parent = open(parentPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parent < 0)
        return false;
    bool gone = false;
    const int folder = openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (folder < 0) {
        struct stat info;
        if (fstatat(parent, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(info.st_mode))
            gone = unlinkat(parent, name.c_str(), 0) == 0; // the link itself
    } else {
        struct stat info;
        if (fstat(folder, &info) == 0 && !isProtected(info)) { // the opened folder itself, should it differ
            emptyFolder(folder, path, info.st_dev, beforeEntry);
            gone = unlinkat(parent, name.c_str(), AT_REMOVEDIR) == 0;
        }
        close(folder);
    }
    close(parent);
    return gone;
}

} // namespace horavia::uninstall
