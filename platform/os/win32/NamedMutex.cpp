#include "platform/os/win32/NamedMutex.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

namespace Win32 {

namespace {

class CNamedMutex : public CHandle {
public:
    explicit CNamedMutex(int fd) : m_fd(fd) {}
    ~CNamedMutex() override { ::close(m_fd); }

private:
    int m_fd;
};

std::string LockPath(const char* name) {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && runtime[0])
        return std::string(runtime) + "/" + name + ".lock";
    return "/tmp/" + std::string(name) + "-" + std::to_string(::getuid()) + ".lock";
}

}  // namespace

HANDLE CreateNamedMutex(const char* name, bool& alreadyExists) {
    alreadyExists = false;
    if (!name || !name[0])
        return nullptr;
    int fd = ::open(LockPath(name).c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return nullptr;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
        return new CNamedMutex(fd);
    // Only a lock held elsewhere means another instance; a file system
    // without locks is as if there were no marker.
    if (errno == EWOULDBLOCK) {
        alreadyExists = true;
        return new CNamedMutex(fd);
    }
    ::close(fd);
    return nullptr;
}

}  // namespace Win32
