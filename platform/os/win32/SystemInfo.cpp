/*
 * Answers questions about time, the user, the machine and standard folders through POSIX and Linux
 * calls. The functions keep no state between calls. Those returning text signal failure with an
 * empty string, and the wall clock is used only for the calendar time, while counters and ticks
 * come from the monotonic clock.
 */
#include "platform/os/win32/SystemInfo.h"

#include "platform/os/win32/Environment.h"

#include <pwd.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>
#include <fstream>

namespace Win32 {

namespace {

// Reads XDG_DOCUMENTS_DIR="$HOME/..." from the user's user-dirs.dirs.
std::string DocumentsFromUserDirs(const std::string& home) {
    std::ifstream file(UserConfigFolder() + "/user-dirs.dirs");
    std::string line;
    const std::string key = "XDG_DOCUMENTS_DIR=\"";
    while (std::getline(file, line)) {
        // Only a line that starts exactly with the key counts, so commented or indented entries
        // are passed over. The first such line settles the answer.
        if (line.compare(0, key.size(), key) != 0)
            continue;
        size_t end = line.find('"', key.size());
        if (end == std::string::npos)
            return "";
        std::string path = line.substr(key.size(), end - key.size());
        // "$HOME" is five characters, so with home /home/u the entry $HOME/Docs becomes
        // /home/u/Docs. No other variable is expanded, and a result that is not absolute is
        // dropped.
        if (path.compare(0, 5, "$HOME") == 0)
            path = home + path.substr(5);
        return path.empty() || path[0] != '/' ? "" : path;
    }
    return "";
}

bool MakeFolders(const std::string& path) {
    // Creates each prefix in turn: for /a/b first /a, then /a/b, where `slash` is npos and the
    // loop ends. The search starts at 1 to skip the root slash.
    for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        std::string part = path.substr(0, slash);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
        if (slash == std::string::npos)
            break;
    }
    struct stat info;
    // EEXIST is also reported for a plain file, so the final path is checked to be a folder.
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

SYSTEMTIME GetLocalTime() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    tm local{};
    localtime_r(&now.tv_sec, &local);
    SYSTEMTIME time;
    // The C library counts years from 1900 and months from 0, so 124 and 0 become 2024 and 1. The
    // weekday already starts at 0 for Sunday.
    time.wYear = static_cast<uint16_t>(local.tm_year + 1900);
    time.wMonth = static_cast<uint16_t>(local.tm_mon + 1);
    time.wDayOfWeek = static_cast<uint16_t>(local.tm_wday);
    time.wDay = static_cast<uint16_t>(local.tm_mday);
    time.wHour = static_cast<uint16_t>(local.tm_hour);
    time.wMinute = static_cast<uint16_t>(local.tm_min);
    time.wSecond = static_cast<uint16_t>(local.tm_sec);
    time.wMilliseconds = static_cast<uint16_t>(now.tv_nsec / 1000000);
    return time;
}

std::string GetModuleFileName() {
    char path[PATH_MAX];
    // readlink adds no terminator, so the string is built from the returned length.
    ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0)
        return "";
    return std::string(path, static_cast<size_t>(length));
}

std::string GetComputerName() {
    // The zeroed array and the length of one less keep the name terminated even if it is cut
    // short.
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0)
        return "";
    return name;
}

std::string GetDocumentsFolder() {
    std::string folder = EnvironmentText("XDG_DOCUMENTS_DIR");
    std::string home = EnvironmentText("HOME");
    // The user-dirs file and the default are tried only when the variable is unset or empty and a
    // home folder is known.
    if (folder.empty() && !home.empty()) {
        folder = DocumentsFromUserDirs(home);
        if (folder.empty())
            folder = home + "/Documents";
    }
    if (folder.empty() || folder[0] != '/' || !MakeFolders(folder))
        return "";
    return folder;
}

bool QueryPerformanceFrequency(int64_t& frequency) {
    timespec now{};
    if (clock_gettime(CLOCK_MONOTONIC, &now) != 0)
        return false;
    // Must match the unit of QueryPerformanceCounter, which counts nanoseconds: 2 s and 500 ns
    // give 2000000500.
    frequency = 1000000000;
    return true;
}

bool QueryPerformanceCounter(int64_t& counter) {
    timespec now{};
    if (clock_gettime(CLOCK_MONOTONIC, &now) != 0)
        return false;
    counter = static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
    return true;
}

uint32_t GetTickCount() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // The cast wraps after about 49.7 days. Unsigned differences survive that: from 4294967290 to
    // 4 is 10 ms.
    return static_cast<uint32_t>(static_cast<uint64_t>(now.tv_sec) * 1000 + static_cast<uint64_t>(now.tv_nsec) / 1000000);
}

void Sleep(uint32_t milliseconds) {
    // The nanosecond part must stay below one second, so 1500 ms is split into 1 s and 500000000
    // ns. After a signal, nanosleep leaves the remaining time in `wait` for the next round.
    timespec wait{static_cast<time_t>(milliseconds / 1000), static_cast<long>(milliseconds % 1000) * 1000000};
    while (nanosleep(&wait, &wait) != 0 && errno == EINTR) {
    }
}

}  // namespace Win32

namespace Win32 {

std::string GetUserName() {
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf may answer -1 for no fixed limit, hence the fallback size. The entry's strings live
    // in this buffer, so the name is returned as a copy.
    std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
    struct passwd entry;
    struct passwd* found = nullptr;
    if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found || !found->pw_name)
        return "";
    return found->pw_name;
}

bool GetRandomBytes(void* buffer, size_t count) {
    // Bytes are gathered here first, because getrandom may deliver them in pieces or fail midway,
    // and the caller's buffer must change only on full success. A count of 0 succeeds without
    // touching it.
    std::vector<unsigned char> bytes(count);
    size_t filled = 0;
    while (filled < count) {
        const ssize_t got = ::getrandom(bytes.data() + filled, count - filled, 0);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        filled += static_cast<size_t>(got);
    }
    if (count)
        std::memcpy(buffer, bytes.data(), count);
    return true;
}

}  // namespace Win32
