// The single-instance lock: an exclusive lock on a file in the state folder. The system drops
// the lock when the process ends, however it ends, so a crash never leaves the game locked out.
#include "platform/os/Os.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <mutex>

namespace plat {

namespace {

struct HeldLock {
    pid_t owner;
    int fd;
};

std::mutex g_locksMutex;
std::map<std::string, HeldLock> g_locks;

std::string LockFileStem(std::string_view name) {
    std::string stem;
    for (const char c : name) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_') {
            stem += c;
        }
    }
    return stem.empty() ? std::string("mutex") : stem;
}

std::string LockFilePath(std::string_view name) { return StateDirectory() + "/" + LockFileStem(name) + ".lock"; }

}  // namespace

MutexResult CreateNamedMutex(std::string_view name) {
    const std::string folder = StateDirectory();
    const std::string path = LockFilePath(name);
    const std::lock_guard<std::mutex> guard(g_locksMutex);
    const auto held = g_locks.find(path);
    // A forked child inherits the table but is another process: it must compete for the lock.
    if (held != g_locks.end() && held->second.owner == getpid()) {
        return MutexResult::Created;
    }

    CreateDirectories(folder);
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        return (errno == EACCES || errno == EPERM) ? MutexResult::AccessDenied : MutexResult::Failed;
    }
    int locked;
    do {
        locked = flock(fd, LOCK_EX | LOCK_NB);
    } while (locked != 0 && errno == EINTR);
    if (locked != 0) {
        const int error = errno;
        close(fd);
        return error == EWOULDBLOCK ? MutexResult::AlreadyExists : MutexResult::Failed;
    }
    // Kept open until the process ends: closing it would release the lock.
    g_locks[path] = HeldLock{getpid(), fd};
    return MutexResult::Created;
}

bool ReleaseNamedMutex(std::string_view name) {
    const std::lock_guard<std::mutex> guard(g_locksMutex);
    const auto held = g_locks.find(LockFilePath(name));
    if (held == g_locks.end() || held->second.owner != getpid()) return false;
    close(held->second.fd);
    g_locks.erase(held);
    return true;
}

}  // namespace plat
