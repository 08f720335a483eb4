// Test helper: one machine's view of a shared folder. A passthrough file system (FUSE,
// low level) over a real folder that keeps the caches a network client keeps, so that two
// mounts over one folder behave like two machines on one share:
//   - names, absent names included, are remembered for a while (NFS's lookup cache; the
//     SMB clients' directory caches): a file another mount creates stays "no such file"
//     here until the negative timeout runs out, unless this mount creates or opens the name
//     with O_CREAT, which always reaches the folder, as NFS's create does;
//   - attributes are remembered too, but refetched on every open and whenever a lock is
//     taken (close-to-open consistency; a lock is a coherency point); cached file data is
//     dropped on every open and with every lock taken, and writes go straight through;
//   - a name that now leads to a removed file answers ESTALE, as an NFS file handle does,
//     so the kernel looks the path up again;
//   - locks go to the real file: every open here is one open of the real file, and a lock
//     asked through it is an open-file-description lock on that real descriptor, so locks
//     through two mounts exclude each other. A lock is let go when the process that took it
//     closes the file (or dies), before close() returns, as on a network share.
//
// Not modelled: network delays and lost replies; server-side oplocks, leases and delegations
// (an SMB client caching a whole file it holds); NFS's attribute timeouts growing with the
// file's age, or its lookups by name on open (NFSv4), where a name here leads to the file it
// named when looked up (as NFSv3's file handles do); a client that dies without the server
// noticing (its locks here go with its process at once, not after a lease runs out); more
// than the caller's own user and primary group on what it creates (no root squashing or id
// mapping as a server does).
//
//   fault_sharefs <real folder> <mount point> [entry seconds] [negative seconds] [attr seconds]
//
// Runs in the foreground until unmounted (fusermount3 -u, umount) or its parent dies.
#define FUSE_USE_VERSION 312

#include <fuse_lowlevel.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/fsuid.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

struct Inode {
    int fd = -1; // O_PATH
    ino_t ino = 0;
    dev_t dev = 0;
    std::uint64_t lookups = 0;
};

// One open of a real file (or folder).
struct Handle {
    int fd = -1;
    DIR* dir = nullptr;
    off_t dirOffset = 0;
    std::mutex mutex;
    pid_t locker = 0; // process that holds a lock taken through this open; 0 when none
};

struct Settings {
    double entry = 60;
    double negative = 60;
    double attr = 60;
};

Settings g_settings;
Inode g_root;
std::mutex g_inodesMutex;
std::map<std::pair<dev_t, ino_t>, std::unique_ptr<Inode>> g_inodes;
fuse_session* g_session = nullptr;

Inode& inodeOf(fuse_ino_t ino)
{
    return ino == FUSE_ROOT_ID ? g_root : *reinterpret_cast<Inode*>(ino);
}

Handle& handleOf(const fuse_file_info* fi)
{
    return *reinterpret_cast<Handle*>(fi->fh);
}

std::string procPath(int fd)
{
    return "/proc/self/fd/" + std::to_string(fd);
}

// A removed file or folder reached through a remembered name: a network client's file
// handle would be stale.
bool removed(const Inode& inode)
{
    struct stat st {};
    return ::fstatat(inode.fd, "", &st, AT_EMPTY_PATH | AT_SYMLINK_NOFOLLOW) == 0 && st.st_nlink == 0;
}

// The process a request comes from (the kernel names the calling thread).
pid_t processOf(fuse_req_t req)
{
    const pid_t tid = fuse_req_ctx(req)->pid;
    FILE* status = std::fopen(("/proc/" + std::to_string(tid) + "/status").c_str(), "r");
    pid_t tgid = tid;
    if (status) {
        char line[256];
        while (std::fgets(line, sizeof line, status))
            if (std::sscanf(line, "Tgid: %d", &tgid) == 1)
                break;
        std::fclose(status);
    }
    return tgid;
}

// Files and folders are made as the asking user, as a server would.
class AsCaller {
public:
    explicit AsCaller(fuse_req_t req)
    {
        const fuse_ctx* ctx = fuse_req_ctx(req);
        m_gid = static_cast<gid_t>(::setfsgid(ctx->gid));
        m_uid = static_cast<uid_t>(::setfsuid(ctx->uid));
    }
    ~AsCaller()
    {
        ::setfsuid(m_uid);
        ::setfsgid(m_gid);
    }

private:
    uid_t m_uid;
    gid_t m_gid;
};

int lookupEntry(fuse_ino_t parent, const char* name, fuse_entry_param& e)
{
    std::memset(&e, 0, sizeof e);
    e.attr_timeout = g_settings.attr;
    e.entry_timeout = g_settings.entry;
    Inode& dir = inodeOf(parent);
    if (removed(dir))
        return ESTALE;
    const int fd = ::openat(dir.fd, name, O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return errno;
    if (::fstatat(fd, "", &e.attr, AT_EMPTY_PATH | AT_SYMLINK_NOFOLLOW) != 0) {
        const int err = errno;
        ::close(fd);
        return err;
    }
    std::lock_guard<std::mutex> lock(g_inodesMutex);
    auto& slot = g_inodes[{e.attr.st_dev, e.attr.st_ino}];
    if (slot) {
        ::close(fd);
    } else {
        slot = std::make_unique<Inode>();
        slot->fd = fd;
        slot->ino = e.attr.st_ino;
        slot->dev = e.attr.st_dev;
    }
    ++slot->lookups;
    e.ino = reinterpret_cast<fuse_ino_t>(slot.get());
    return 0;
}

void forgetOne(fuse_ino_t ino, std::uint64_t n)
{
    if (ino == FUSE_ROOT_ID)
        return;
    Inode& inode = inodeOf(ino);
    std::lock_guard<std::mutex> lock(g_inodesMutex);
    inode.lookups -= std::min(n, inode.lookups);
    if (inode.lookups == 0) {
        ::close(inode.fd);
        g_inodes.erase({inode.dev, inode.ino});
    }
}

void replyEntry(fuse_req_t req, fuse_ino_t parent, const char* name)
{
    fuse_entry_param e;
    if (const int err = lookupEntry(parent, name, e))
        fuse_reply_err(req, err);
    else
        fuse_reply_entry(req, &e);
}

void sfInit(void*, fuse_conn_info* conn)
{
    conn->want |= FUSE_CAP_POSIX_LOCKS | FUSE_CAP_FLOCK_LOCKS;
    // Writes go straight to the folder, as a network client's do once flushed.
    conn->want &= ~FUSE_CAP_WRITEBACK_CACHE;
}

void sfLookup(fuse_req_t req, fuse_ino_t parent, const char* name)
{
    fuse_entry_param e;
    const int err = lookupEntry(parent, name, e);
    if (err == ENOENT) {
        // Remembered as absent: the heart of the rig.
        std::memset(&e, 0, sizeof e);
        e.ino = 0;
        e.entry_timeout = g_settings.negative;
        fuse_reply_entry(req, &e);
    } else if (err) {
        fuse_reply_err(req, err);
    } else {
        fuse_reply_entry(req, &e);
    }
}

void sfForget(fuse_req_t req, fuse_ino_t ino, std::uint64_t n)
{
    forgetOne(ino, n);
    fuse_reply_none(req);
}

void sfForgetMulti(fuse_req_t req, std::size_t count, fuse_forget_data* forgets)
{
    for (std::size_t i = 0; i < count; ++i)
        forgetOne(forgets[i].ino, forgets[i].nlookup);
    fuse_reply_none(req);
}

void sfGetattr(fuse_req_t req, fuse_ino_t ino, fuse_file_info* fi)
{
    struct stat st {};
    int rc;
    if (fi) {
        rc = ::fstat(handleOf(fi).fd, &st);
    } else {
        rc = ::fstatat(inodeOf(ino).fd, "", &st, AT_EMPTY_PATH | AT_SYMLINK_NOFOLLOW);
        if (rc == 0 && st.st_nlink == 0 && ino != FUSE_ROOT_ID) {
            fuse_reply_err(req, ESTALE);
            return;
        }
    }
    if (rc != 0)
        fuse_reply_err(req, errno);
    else
        fuse_reply_attr(req, &st, g_settings.attr);
}

void sfSetattr(fuse_req_t req, fuse_ino_t ino, struct stat* attr, int to_set, fuse_file_info* fi)
{
    Inode& inode = inodeOf(ino);
    const std::string path = procPath(inode.fd);
    const int fd = fi ? handleOf(fi).fd : -1;
    int rc = 0;
    if (rc == 0 && (to_set & FUSE_SET_ATTR_MODE))
        rc = fd >= 0 ? ::fchmod(fd, attr->st_mode) : ::chmod(path.c_str(), attr->st_mode);
    if (rc == 0 && (to_set & (FUSE_SET_ATTR_UID | FUSE_SET_ATTR_GID))) {
        const uid_t uid = (to_set & FUSE_SET_ATTR_UID) ? attr->st_uid : static_cast<uid_t>(-1);
        const gid_t gid = (to_set & FUSE_SET_ATTR_GID) ? attr->st_gid : static_cast<gid_t>(-1);
        rc = ::fchownat(inode.fd, "", uid, gid, AT_EMPTY_PATH | AT_SYMLINK_NOFOLLOW);
    }
    if (rc == 0 && (to_set & FUSE_SET_ATTR_SIZE))
        rc = fd >= 0 ? ::ftruncate(fd, attr->st_size) : ::truncate(path.c_str(), attr->st_size);
    if (rc == 0 && (to_set & (FUSE_SET_ATTR_ATIME | FUSE_SET_ATTR_MTIME))) {
        timespec times[2] = {{0, UTIME_OMIT}, {0, UTIME_OMIT}};
        if (to_set & FUSE_SET_ATTR_ATIME_NOW)
            times[0].tv_nsec = UTIME_NOW;
        else if (to_set & FUSE_SET_ATTR_ATIME)
            times[0] = attr->st_atim;
        if (to_set & FUSE_SET_ATTR_MTIME_NOW)
            times[1].tv_nsec = UTIME_NOW;
        else if (to_set & FUSE_SET_ATTR_MTIME)
            times[1] = attr->st_mtim;
        rc = fd >= 0 ? ::futimens(fd, times) : ::utimensat(AT_FDCWD, path.c_str(), times, 0);
    }
    if (rc != 0) {
        fuse_reply_err(req, errno);
        return;
    }
    sfGetattr(req, ino, fi);
}

void sfReadlink(fuse_req_t req, fuse_ino_t ino)
{
    char buf[PATH_MAX + 1];
    const ssize_t n = ::readlinkat(inodeOf(ino).fd, "", buf, PATH_MAX);
    if (n < 0) {
        fuse_reply_err(req, errno);
        return;
    }
    buf[n] = '\0';
    fuse_reply_readlink(req, buf);
}

void sfMkdir(fuse_req_t req, fuse_ino_t parent, const char* name, mode_t mode)
{
    {
        AsCaller as(req);
        if (::mkdirat(inodeOf(parent).fd, name, mode) != 0) {
            fuse_reply_err(req, errno);
            return;
        }
    }
    replyEntry(req, parent, name);
}

void sfSymlink(fuse_req_t req, const char* target, fuse_ino_t parent, const char* name)
{
    {
        AsCaller as(req);
        if (::symlinkat(target, inodeOf(parent).fd, name) != 0) {
            fuse_reply_err(req, errno);
            return;
        }
    }
    replyEntry(req, parent, name);
}

void sfLink(fuse_req_t req, fuse_ino_t ino, fuse_ino_t parent, const char* name)
{
    if (::linkat(AT_FDCWD, procPath(inodeOf(ino).fd).c_str(), inodeOf(parent).fd, name, AT_SYMLINK_FOLLOW) != 0) {
        fuse_reply_err(req, errno);
        return;
    }
    replyEntry(req, parent, name);
}

void sfUnlink(fuse_req_t req, fuse_ino_t parent, const char* name)
{
    fuse_reply_err(req, ::unlinkat(inodeOf(parent).fd, name, 0) == 0 ? 0 : errno);
}

void sfRmdir(fuse_req_t req, fuse_ino_t parent, const char* name)
{
    fuse_reply_err(req, ::unlinkat(inodeOf(parent).fd, name, AT_REMOVEDIR) == 0 ? 0 : errno);
}

void sfRename(fuse_req_t req, fuse_ino_t parent, const char* name, fuse_ino_t newparent, const char* newname,
              unsigned int flags)
{
    const int rc = ::renameat2(inodeOf(parent).fd, name, inodeOf(newparent).fd, newname, flags);
    fuse_reply_err(req, rc == 0 ? 0 : errno);
}

// Opening revalidates what this mount remembers of the file: its attributes here, its
// cached data by the kernel (no keep_cache), as an NFS client does on open.
void openFile(fuse_req_t req, fuse_ino_t ino, fuse_file_info* fi)
{
    Inode& inode = inodeOf(ino);
    if (removed(inode)) {
        fuse_reply_err(req, ESTALE);
        return;
    }
    // O_NOFOLLOW is the kernel's to apply (it refuses a link before asking us); kept here it
    // would refuse the /proc/self/fd link the file is reopened through.
    const int flags = fi->flags & ~(O_CREAT | O_EXCL | O_NOCTTY | O_DIRECT | O_TRUNC | O_NOFOLLOW);
    const int fd = ::open(procPath(inode.fd).c_str(), flags | O_CLOEXEC);
    if (fd < 0) {
        fuse_reply_err(req, errno);
        return;
    }
    if ((fi->flags & O_TRUNC) && ::ftruncate(fd, 0) != 0) {
        const int err = errno;
        ::close(fd);
        fuse_reply_err(req, err);
        return;
    }
    auto* h = new Handle;
    h->fd = fd;
    fi->fh = reinterpret_cast<std::uint64_t>(h);
    fi->keep_cache = 0;
    fi->direct_io = 0;
    (void)fuse_lowlevel_notify_inval_inode(g_session, ino, -1, 0);
    if (fuse_reply_open(req, fi) == -ENOENT) { // the opener was interrupted
        ::close(fd);
        delete h;
    }
}

void sfOpen(fuse_req_t req, fuse_ino_t ino, fuse_file_info* fi)
{
    openFile(req, ino, fi);
}

void sfCreate(fuse_req_t req, fuse_ino_t parent, const char* name, mode_t mode, fuse_file_info* fi)
{
    int fd;
    {
        AsCaller as(req);
        fd = ::openat(inodeOf(parent).fd, name, (fi->flags | O_CREAT | O_CLOEXEC) & ~(O_NOCTTY | O_DIRECT), mode);
    }
    if (fd < 0) {
        fuse_reply_err(req, errno);
        return;
    }
    fuse_entry_param e;
    if (const int err = lookupEntry(parent, name, e)) {
        ::close(fd);
        fuse_reply_err(req, err);
        return;
    }
    auto* h = new Handle;
    h->fd = fd;
    fi->fh = reinterpret_cast<std::uint64_t>(h);
    fi->keep_cache = 0;
    fi->direct_io = 0;
    if (fuse_reply_create(req, &e, fi) == -ENOENT) {
        ::close(fd);
        delete h;
        forgetOne(e.ino, 1);
    }
}

void sfRead(fuse_req_t req, fuse_ino_t, std::size_t size, off_t off, fuse_file_info* fi)
{
    std::vector<char> buf(size);
    const ssize_t n = ::pread(handleOf(fi).fd, buf.data(), size, off);
    if (n < 0)
        fuse_reply_err(req, errno);
    else
        fuse_reply_buf(req, buf.data(), static_cast<std::size_t>(n));
}

void sfWrite(fuse_req_t req, fuse_ino_t, const char* buf, std::size_t size, off_t off, fuse_file_info* fi)
{
    const ssize_t n = ::pwrite(handleOf(fi).fd, buf, size, off);
    if (n < 0)
        fuse_reply_err(req, errno);
    else
        fuse_reply_write(req, static_cast<std::size_t>(n));
}

// Called on every close() of the file. The kernel lets an open-file-description lock go only
// with its last release, which it sends without waiting; a network client lets it go before
// close() returns. So the lock goes here when the process that took it closes the file (a
// child that inherited the descriptor and closes its copy on exec leaves it alone).
void sfFlush(fuse_req_t req, fuse_ino_t, fuse_file_info* fi)
{
    Handle& h = handleOf(fi);
    {
        std::lock_guard<std::mutex> lock(h.mutex);
        if (h.locker != 0 && h.locker == processOf(req)) {
            struct flock unlock {};
            unlock.l_type = F_UNLCK;
            unlock.l_whence = SEEK_SET;
            (void)::fcntl(h.fd, F_OFD_SETLK, &unlock);
            h.locker = 0;
        }
    }
    fuse_reply_err(req, 0);
}

void sfRelease(fuse_req_t req, fuse_ino_t, fuse_file_info* fi)
{
    Handle* h = &handleOf(fi);
    ::close(h->fd);
    delete h;
    fuse_reply_err(req, 0);
}

void sfFsync(fuse_req_t req, fuse_ino_t, int datasync, fuse_file_info* fi)
{
    const int fd = handleOf(fi).fd;
    fuse_reply_err(req, (datasync ? ::fdatasync(fd) : ::fsync(fd)) == 0 ? 0 : errno);
}

void sfOpendir(fuse_req_t req, fuse_ino_t ino, fuse_file_info* fi)
{
    Inode& inode = inodeOf(ino);
    if (ino != FUSE_ROOT_ID && removed(inode)) {
        fuse_reply_err(req, ESTALE);
        return;
    }
    const int fd = ::openat(inode.fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        fuse_reply_err(req, errno);
        return;
    }
    auto* h = new Handle;
    h->fd = fd;
    fi->fh = reinterpret_cast<std::uint64_t>(h);
    if (fuse_reply_open(req, fi) == -ENOENT) {
        ::close(fd);
        delete h;
    }
}

void sfReaddir(fuse_req_t req, fuse_ino_t, std::size_t size, off_t off, fuse_file_info* fi)
{
    Handle& h = handleOf(fi);
    std::lock_guard<std::mutex> lock(h.mutex);
    if (!h.dir) {
        const int fd = ::dup(h.fd);
        h.dir = fd >= 0 ? ::fdopendir(fd) : nullptr;
        if (!h.dir) {
            fuse_reply_err(req, errno);
            return;
        }
    }
    if (off != h.dirOffset) {
        ::seekdir(h.dir, off);
        h.dirOffset = off;
    }
    std::vector<char> buf(size);
    std::size_t used = 0;
    for (;;) {
        errno = 0;
        dirent* d = ::readdir(h.dir);
        if (!d)
            break;
        struct stat st {};
        st.st_ino = d->d_ino;
        st.st_mode = static_cast<mode_t>(d->d_type) << 12;
        const off_t next = ::telldir(h.dir);
        const std::size_t n = fuse_add_direntry(req, buf.data() + used, size - used, d->d_name, &st, next);
        if (n > size - used) {
            ::seekdir(h.dir, h.dirOffset);
            break;
        }
        used += n;
        h.dirOffset = next;
    }
    fuse_reply_buf(req, buf.data(), used);
}

void sfReleasedir(fuse_req_t req, fuse_ino_t, fuse_file_info* fi)
{
    Handle* h = &handleOf(fi);
    if (h->dir)
        ::closedir(h->dir);
    ::close(h->fd);
    delete h;
    fuse_reply_err(req, 0);
}

void sfFsyncdir(fuse_req_t req, fuse_ino_t, int datasync, fuse_file_info* fi)
{
    const int fd = handleOf(fi).fd;
    fuse_reply_err(req, (datasync ? ::fdatasync(fd) : ::fsync(fd)) == 0 ? 0 : errno);
}

void sfStatfs(fuse_req_t req, fuse_ino_t ino)
{
    struct statvfs sv {};
    if (::fstatvfs(inodeOf(ino).fd, &sv) != 0)
        fuse_reply_err(req, errno);
    else
        fuse_reply_statfs(req, &sv);
}

void sfGetlk(fuse_req_t req, fuse_ino_t, fuse_file_info* fi, struct flock* lock)
{
    lock->l_pid = 0;
    if (::fcntl(handleOf(fi).fd, F_OFD_GETLK, lock) != 0) {
        fuse_reply_err(req, errno);
        return;
    }
    fuse_reply_lock(req, lock);
}

// Taking a lock is a coherency point, as on NFS: what this mount remembers of the file,
// attributes and data, is dropped once the lock is held.
void sfSetlk(fuse_req_t req, fuse_ino_t ino, fuse_file_info* fi, struct flock* lock, int sleep)
{
    Handle& h = handleOf(fi);
    lock->l_pid = 0;
    if (::fcntl(h.fd, sleep ? F_OFD_SETLKW : F_OFD_SETLK, lock) != 0) {
        fuse_reply_err(req, errno == EACCES ? EAGAIN : errno);
        return;
    }
    {
        std::lock_guard<std::mutex> guard(h.mutex);
        h.locker = lock->l_type == F_UNLCK ? 0 : processOf(req);
    }
    if (lock->l_type != F_UNLCK)
        (void)fuse_lowlevel_notify_inval_inode(g_session, ino, 0, 0);
    fuse_reply_err(req, 0);
}

void sfFlock(fuse_req_t req, fuse_ino_t ino, fuse_file_info* fi, int op)
{
    if (::flock(handleOf(fi).fd, op) != 0) {
        fuse_reply_err(req, errno);
        return;
    }
    if (!(op & LOCK_UN))
        (void)fuse_lowlevel_notify_inval_inode(g_session, ino, 0, 0);
    fuse_reply_err(req, 0);
}

double seconds(const char* text, double fallback)
{
    char* end = nullptr;
    const double v = text ? std::strtod(text, &end) : fallback;
    return text && end && *end == '\0' && v >= 0 ? v : fallback;
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc < 3 || argc > 6) {
        std::fprintf(stderr, "usage: %s <real folder> <mount point> [entry s] [negative s] [attr s]\n", argv[0]);
        return 1;
    }
    // Ends with the test that started it, even one that crashed: the mount goes with it.
    const pid_t parent = ::getppid();
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (::getppid() != parent)
        return 1;
    g_settings.entry = seconds(argc > 3 ? argv[3] : nullptr, g_settings.entry);
    g_settings.negative = seconds(argc > 4 ? argv[4] : nullptr, g_settings.negative);
    g_settings.attr = seconds(argc > 5 ? argv[5] : nullptr, g_settings.attr);
    g_root.fd = ::open(argv[1], O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (g_root.fd < 0) {
        std::perror(argv[1]);
        return 1;
    }
    ::umask(0);

    fuse_lowlevel_ops ops {};
    ops.init = sfInit;
    ops.lookup = sfLookup;
    ops.forget = sfForget;
    ops.forget_multi = sfForgetMulti;
    ops.getattr = sfGetattr;
    ops.setattr = sfSetattr;
    ops.readlink = sfReadlink;
    ops.mkdir = sfMkdir;
    ops.symlink = sfSymlink;
    ops.link = sfLink;
    ops.unlink = sfUnlink;
    ops.rmdir = sfRmdir;
    ops.rename = sfRename;
    ops.open = sfOpen;
    ops.create = sfCreate;
    ops.read = sfRead;
    ops.write = sfWrite;
    ops.flush = sfFlush;
    ops.release = sfRelease;
    ops.fsync = sfFsync;
    ops.opendir = sfOpendir;
    ops.readdir = sfReaddir;
    ops.releasedir = sfReleasedir;
    ops.fsyncdir = sfFsyncdir;
    ops.statfs = sfStatfs;
    ops.getlk = sfGetlk;
    ops.setlk = sfSetlk;
    ops.flock = sfFlock;

    // Root may let every account through (the kernel checks the modes), as a share does.
    std::string options = "fsname=sharefs,subtype=sharefs,default_permissions";
    if (::geteuid() == 0)
        options += ",allow_other";
    std::vector<char*> args = {argv[0], const_cast<char*>("-o"), options.data()};
    fuse_args fargs = FUSE_ARGS_INIT(static_cast<int>(args.size()), args.data());
    g_session = fuse_session_new(&fargs, &ops, sizeof ops, nullptr);
    if (!g_session)
        return 1;
    if (fuse_set_signal_handlers(g_session) != 0 || fuse_session_mount(g_session, argv[2]) != 0) {
        fuse_session_destroy(g_session);
        return 1;
    }
    fuse_loop_config* config = fuse_loop_cfg_create();
    fuse_loop_cfg_set_max_threads(config, 32);
    const int rc = fuse_session_loop_mt(g_session, config);
    fuse_loop_cfg_destroy(config);
    fuse_session_unmount(g_session);
    fuse_remove_signal_handlers(g_session);
    fuse_session_destroy(g_session);
    return rc == 0 ? 0 : 1;
}
